#include "instruments/patcher/DrPatcherState.h"
#include "tests/support/DrPatcherWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace kelv
{
namespace
{
using Bytes = std::vector<std::uint8_t>;

using test::DrPatcherWriter;

constexpr std::int64_t in = 1, out = 2;

DrPatcherWriter withMainPorts()
{
    DrPatcherWriter w;
    w.patcherPort (in, 0, true, 0);
    w.patcherPort (out, 0, false, 0);
    return w;
}
} // namespace

TEST (DrPatcherReader, RejectsBrokenContainers)
{
    EXPECT_FALSE (parsePatcher (Bytes (15, 0)).has_value());
    auto five = withMainPorts();
    five.bytes[0] = 5;
    EXPECT_FALSE (parsePatcher (five.bytes).has_value());
    for (std::uint32_t version : { 3u, 4u })
    {
        DrPatcherWriter w (version);
        w.patcherPort (in, 0, true, 0);
        ASSERT_TRUE (parsePatcher (w.bytes).has_value()) << version;
        w.bytes.push_back (0);
        EXPECT_FALSE (parsePatcher (w.bytes).has_value()) << version;
    }
}

TEST (DrPatcherReader, OnlyMainPortsGiveNothingToAnalyse)
{
    const auto st = parsePatcher (withMainPorts().bytes);
    ASSERT_TRUE (st.has_value());
    EXPECT_TRUE (st->series.empty());
    EXPECT_TRUE (st->branches.empty());
    EXPECT_FALSE (st->expression.has_value());
    EXPECT_EQ (st->generator, -1);
    EXPECT_EQ (st->ports.size(), 2u);
}

TEST (DrPatcherReader, SeriesChainAndGains)
{
    for (float gain : { 1.0f, 0.5f })
    {
        auto w = withMainPorts();
        w.module ("Rurodi Limiter", 77, 10);
        w.wire (in, 10);
        w.wire (11, out, gain);
        w.position (77, 12.0f, 34.0f);
        w.position (0, 1.0f, 2.0f);
        w.position (999, 3.0f, 4.0f);
        const auto st = parsePatcher (w.bytes);
        ASSERT_TRUE (st.has_value());
        ASSERT_EQ (st->modules.size(), 1u);
        EXPECT_EQ (st->modules[0].name, "Rurodi Limiter");
        EXPECT_EQ (st->modules[0].state, (Bytes { 1, 2, 3 }));
        EXPECT_TRUE (st->modules[0].hasPosition);
        EXPECT_EQ (st->modules[0].x, 12.0f);
        EXPECT_TRUE (st->hasIoPositions);
        EXPECT_EQ (st->ioPositions, (std::array<float, 4> { 1.0f, 2.0f, 3.0f, 4.0f }));
        EXPECT_EQ (st->series, gain == 1.0f ? std::vector<std::int32_t> { 0 } : std::vector<std::int32_t> {});
        ASSERT_TRUE (st->expression.has_value());
        EXPECT_EQ (st->expression->kind, PatcherExpr::moduleLeaf);
        EXPECT_EQ (st->expression->module, 0);
        EXPECT_FLOAT_EQ (st->expression->gain, gain);
    }
}

TEST (DrPatcherReader, SplitterBranchesAndParallelExpression)
{
    auto w = withMainPorts();
    w.module ("Frequency Splitter", 5, 10, 3);
    for (int k = 0; k < 3; ++k)
    {
        w.module ("Effect", 100 + k, 20 + 10 * k);
        w.wire (11 + k, 20 + 10 * k);
        w.wire (21 + 10 * k, out);
    }
    w.wire (in, 10);
    const auto st = parsePatcher (w.bytes);
    ASSERT_TRUE (st.has_value());
    EXPECT_EQ (st->splitter, 0);
    EXPECT_TRUE (st->trunk.empty());
    ASSERT_EQ (st->branches.size(), 3u);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (st->branches[(size_t) k].bus, k);
        EXPECT_EQ (st->branches[(size_t) k].modules, (std::vector<std::int32_t> { k + 1 }));
    }
    ASSERT_TRUE (st->expression.has_value());
    ASSERT_EQ (st->expression->kind, PatcherExpr::inParallel);
    ASSERT_EQ (st->expression->children.size(), 3u);
    for (int k = 0; k < 3; ++k)
    {
        const auto& child = st->expression->children[(size_t) k];
        ASSERT_EQ (child.kind, PatcherExpr::inSeries);
        ASSERT_EQ (child.children.size(), 2u);
        EXPECT_EQ (child.children[0].module, 0);
        EXPECT_EQ (child.children[0].bus, k);
        EXPECT_EQ (child.children[1].module, k + 1);
    }
}

TEST (DrPatcherReader, TwoPathsWithoutSplitterAndTheGenerator)
{
    auto w = withMainPorts();
    w.module ("A", 1, 10);
    w.module ("B", 2, 20);
    w.wire (in, 10);
    w.wire (in, 20);
    w.wire (11, out);
    w.wire (21, out);
    const auto st = parsePatcher (w.bytes);
    ASSERT_TRUE (st.has_value());
    EXPECT_EQ (st->splitter, -1);
    ASSERT_EQ (st->branches.size(), 2u);
    ASSERT_TRUE (st->expression.has_value());
    EXPECT_EQ (st->expression->kind, PatcherExpr::inParallel);
    EXPECT_EQ (st->expression->children.size(), 2u);

    auto g = withMainPorts();
    g.module ("Quiet", 1, 10, 1, true);
    g.module ("Loud", 2, 20, 1, true);
    g.wire (11, out, 0.3f);
    g.wire (21, out, 0.8f);
    EXPECT_EQ (parsePatcher (g.bytes)->generator, 1);
}

TEST (DrPatcherReader, WideNamesAndMidiPorts)
{
    DrPatcherWriter w;
    Bytes head;
    DrPatcherWriter::put (head, (std::uint32_t) 0);
    Bytes name = DrPatcherWriter::text ("Zed", true);
    name.push_back (0);
    name.push_back (0);
    name.push_back (0x3D); // U+1F600 as a surrogate pair
    name.push_back (0xD8);
    name.push_back (0x00);
    name.push_back (0xDE);
    name.push_back (0); // a trailing NUL is dropped
    name.push_back (0);
    w.object ({ DrPatcherWriter::record (5000, head), DrPatcherWriter::record (5008, name) });
    const auto st = parsePatcher (w.bytes);
    ASSERT_TRUE (st.has_value());
    EXPECT_EQ (st->modules[0].name, std::string ("Zed") + std::string (1, 0) + "\xF0\x9F\x98\x80");

    DrPatcherPort port;
    port.type = 1;
    struct Case
    {
        std::string name;
        int type, index, expected;
    };
    for (const auto& c : { Case { "MIDI port 12", 1, 3, 12 }, Case { "Notes", 1, 3, -1 }, Case { "MIDI Port 300", 1, 3, -2 },
                           Case { "Other", 1, 7, 7 }, Case { "MIDI port 12", 2, 3, -2 }, Case { "MIDI port x", 1, 3, 0 } })
    {
        port.name = c.name;
        port.type = c.type;
        port.index = c.index;
        EXPECT_EQ (drPatcherMidiPort (port), c.expected) << c.name;
    }
}

TEST (DrPatcherReader, RandomAndTruncatedInputNeverReadsPastTheEnd)
{
    auto w = withMainPorts();
    w.module ("Frequency Splitter", 5, 10, 3);
    w.module ("Effect", 6, 20);
    w.wire (in, 10);
    w.wire (11, 20);
    w.wire (12, 20, 0.5f);
    w.wire (21, out);
    w.wire (13, 10);
    const auto good = w.bytes;
    ASSERT_TRUE (parsePatcher (good).has_value());
    for (size_t n = 0; n < good.size(); ++n)
        parsePatcher (Bytes (good.begin(), good.begin() + (std::ptrdiff_t) n));
    std::mt19937 random (45102);
    for (int round = 0; round < 4000; ++round)
    {
        auto bytes = good;
        for (int k = 0; k < 1 + (int) (random() % 8); ++k)
            bytes[random() % bytes.size()] = (std::uint8_t) random();
        if (round % 4 == 0)
            bytes.resize (random() % bytes.size());
        parsePatcher (bytes);
    }
    for (int round = 0; round < 500; ++round)
    {
        Bytes bytes (random() % 300);
        for (auto& b : bytes)
            b = (std::uint8_t) random();
        if (bytes.size() >= 4)
            bytes[0] = 3 + (std::uint8_t) (round & 1), bytes[1] = bytes[2] = bytes[3] = 0;
        parsePatcher (bytes);
    }
}
} // namespace kelv
