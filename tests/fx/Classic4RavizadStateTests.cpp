// The Ravizad's DR state and slot state: versions, curves, the parameter tail, the preset name and
// notes, the records behind the DR state, and random or truncated bytes.

#include "ClassicFxChecks.h"

#include "fx/classic4/RavizadState.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::ravizad;

namespace
{
struct RavizadBlob
{
    std::vector<std::uint8_t> bytes;

    void u32 (std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back ((std::uint8_t) ((v >> (8 * i)) & 0xFF));
    }
    void f64 (double v)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &v, 8);
        u32 ((std::uint32_t) bits);
        u32 ((std::uint32_t) (bits >> 32));
    }
    void zeros (size_t n) { bytes.insert (bytes.end(), n, 0); }
};

/** A DR Ravizad state: the version word, 13 curves (curve k has k % 3 points), the tail with
    order 9, bands 2 and unison -3, then what `extra` appends. */
std::vector<std::uint8_t> ravizadBlob (std::uint32_t versionWord, std::uint32_t firstCurvePoints = 2)
{
    RavizadBlob b;
    b.u32 (versionWord);
    for (int k = 0; k < 13; ++k)
    {
        const std::uint32_t n = k == 0 ? firstCurvePoints : (std::uint32_t) (k % 3);
        b.zeros (8);
        b.u32 (n);
        for (std::uint32_t i = 0; i < n; ++i)
        {
            b.f64 (0.25);
            b.f64 (0.1 * (k + i));
            b.zeros (8);
        }
        b.zeros (20);
    }
    const std::int32_t tail[27] = { 1500, 300, 12800, 55000, 0, 28000, 0, 55000, 1666, 1115, 0, 3500, 0, 1, 349, 100, 2000, -700, 250, 128, 1, 9, -3, 2, 0, 3, -1 };
    for (auto v : tail)
        b.u32 ((std::uint32_t) v);
    const std::uint8_t flags[8] = { 1, 0, 1, 1, 0, 1, 7, 0 };
    b.bytes.insert (b.bytes.end(), flags, flags + 8);
    return b.bytes;
}
} // namespace

TEST (Classic4RavizadState, VersionsCurvesAndTail)
{
    struct Case
    {
        std::uint32_t word;
        bool accepted;
    };
    for (const auto c : { Case { 6u << 16 | 0x1234u, true }, Case { 5, true }, Case { 8, true }, Case { 9u << 16, false }, Case { 4, false }, Case { 9, false } })
        EXPECT_EQ (parseState (ravizadBlob (c.word)).has_value(), c.accepted) << std::hex << c.word;

    const auto blob = ravizadBlob (7);
    const auto s = parseState (blob);
    ASSERT_TRUE (s.has_value());
    EXPECT_EQ (s->version, 7);
    ASSERT_EQ (s->curves[0].x.size(), 2u);
    EXPECT_DOUBLE_EQ (s->curves[0].x[1], 0.5); // running sums of dx
    EXPECT_DOUBLE_EQ (s->curves[2].y[1], 0.3);
    EXPECT_TRUE (s->curves[3].x.empty());
    EXPECT_EQ (s->wet, 1500);
    EXPECT_EQ (s->modPitch, -700);
    EXPECT_TRUE (s->holdRms);
    EXPECT_EQ (s->order, 4);
    EXPECT_EQ (s->unison, 0);
    EXPECT_EQ (s->bands, 5);
    EXPECT_TRUE (s->draft());
    EXPECT_EQ (s->carInput, -1);
    EXPECT_TRUE (s->lrEncoding);
    EXPECT_FALSE (s->minTimes);
    EXPECT_TRUE (s->fromCar);
    EXPECT_FALSE (s->fromConsonants);
    EXPECT_EQ (s->tailOffset, blob.size() - 116);
    EXPECT_TRUE (s->carrierPreset.empty());
    EXPECT_TRUE (s->carrierNotes.empty());
    EXPECT_FALSE (parseState (std::vector<std::uint8_t> (blob.begin(), blob.end() - 1)).has_value());
    EXPECT_FALSE (parseState (ravizadBlob (6, 4097)).has_value());
    EXPECT_TRUE (parseState (ravizadBlob (6, 0)).has_value());
}

TEST (Classic4RavizadState, PresetNameAndNotes)
{
    auto blob = ravizadBlob (6);
    for (int k = 0; k < 13; ++k)
        blob.push_back ((std::uint8_t) k);
    const std::string name = "Choir";
    blob.push_back ((std::uint8_t) name.size());
    blob.insert (blob.end(), name.begin(), name.end());
    auto withNotes = [&blob] (std::int32_t count, int present) {
        auto b = blob;
        for (int i = 0; i < 4; ++i)
            b.push_back ((std::uint8_t) (((std::uint32_t) count >> (8 * i)) & 0xFF));
        for (int n = 0; n < present; ++n)
            for (int i = 0; i < 4; ++i)
                b.push_back (i == 0 ? (std::uint8_t) (40 + n % 50) : 0);
        return b;
    };
    const auto many = parseState (withNotes (500, 500));
    ASSERT_TRUE (many.has_value());
    EXPECT_EQ (many->carrierPreset, name);
    EXPECT_EQ (many->curveAxis[12], 12);
    EXPECT_EQ (many->carrierNotes.size(), 128u);
    EXPECT_EQ (parseState (withNotes (3, 2))->carrierNotes, (std::vector<std::int32_t> { 40, 41 }));
    EXPECT_TRUE (parseState (withNotes (-5, 2))->carrierNotes.empty());
    auto truncatedName = blob;
    truncatedName.resize (truncatedName.size() - 2);
    EXPECT_TRUE (parseState (truncatedName)->carrierPreset.empty());
}

TEST (Classic4RavizadState, SlotStateRecords)
{
    const auto dr = ravizadBlob (6);
    EXPECT_EQ (writeSlotState (dr, {}), dr);
    const auto plain = readSlotState (dr);
    EXPECT_EQ (plain.drState, dr);
    EXPECT_TRUE (plain.vdzPreset.empty());

    SlotState only;
    only.carrierPatch = { 9, 8, 7 };
    const auto written = writeSlotState (dr, only);
    EXPECT_EQ (written.size(), dr.size() + 8 + 3 + 4 + 8);
    EXPECT_EQ (std::string (written.end() - 8, written.end()), "KVRZDATA");
    const auto back = readSlotState (written);
    EXPECT_EQ (back.drState, dr);
    EXPECT_EQ (back.carrierPatch, only.carrierPatch);
    EXPECT_TRUE (back.vdzPreset.empty());
    EXPECT_TRUE (parseState (back.drState).has_value());

    SlotState both;
    both.vdzPreset = std::vector<std::uint8_t> (600, 5);
    both.carrierPatch = { 1 };
    const auto two = readSlotState (writeSlotState (dr, both));
    EXPECT_EQ (two.vdzPreset, both.vdzPreset);
    EXPECT_EQ (two.carrierPatch, both.carrierPatch);

    // A trailer whose length points before the start leaves everything as DR state.
    auto damaged = writeSlotState (dr, only);
    const std::uint32_t huge = 0x7FFFFFFF;
    std::memcpy (damaged.data() + damaged.size() - 12, &huge, 4);
    EXPECT_EQ (readSlotState (damaged).drState, damaged);
}

TEST (Classic4RavizadState, RandomAndTruncatedBytes)
{
    const auto good = writeSlotState (ravizadBlob (6), SlotState { {}, { 1, 2, 3 }, { 4, 5 } });
    for (size_t cut = 0; cut <= good.size(); cut += 7)
    {
        const std::vector<std::uint8_t> part (good.begin(), good.begin() + (long) cut);
        const auto split = readSlotState (part);
        EXPECT_LE (split.drState.size(), part.size());
        (void) parseState (split.drState);
    }
    unsigned seed = 25;
    for (int round = 0; round < 2000; ++round)
    {
        auto bytes = randomBytes ((size_t) (round % 900), seed);
        if (bytes.size() >= 4 && round % 2 == 0)
        {
            bytes[0] = 6;
            bytes[1] = bytes[2] = bytes[3] = 0;
        }
        if (round % 3 == 0 && bytes.size() > 20)
            std::memcpy (bytes.data() + bytes.size() - 8, "KVRZDATA", 8);
        const auto split = readSlotState (bytes);
        EXPECT_LE (split.drState.size() + split.vdzPreset.size() + split.carrierPatch.size(), bytes.size());
        if (const auto s = parseState (split.drState))
        {
            EXPECT_GE (s->order, 1);
            EXPECT_LE (s->order, 4);
            EXPECT_LE (s->carrierNotes.size(), 128u);
        }
    }
}
