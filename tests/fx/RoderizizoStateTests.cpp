// The Roderizizo's DR state reader, its "KVRD" chunk, the impulse table and the DR conversion.

#include "fx/EffectKind.h"
#include "fx/drmap/DrEffectConversion.h"
#include "fx/roderizizo/RoderizizoState.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv;
using namespace kelv::roderizizo;

namespace
{
using Bytes = std::vector<std::uint8_t>;

void put (Bytes& b, std::int32_t v)
{
    for (int k = 0; k < 4; ++k)
        b.push_back ((std::uint8_t) ((std::uint32_t) v >> (8 * k)));
}

/** One module record of a record version, with words[i] = base + i. */
Bytes record (std::int32_t version, std::int32_t category, std::int32_t impulse = 0, std::int32_t base = 100)
{
    Bytes b;
    put (b, version);
    put (b, category);
    put (b, 20);     // distortion type, clamped to 17
    put (b, -3);     // oversampling, clamped to 0
    b.push_back (1); // low cut
    b.push_back (0); // off
    put (b, 5);      // filter type
    b.push_back (2); // filter flag
    put (b, impulse);
    for (int i = 0; i < 49; ++i)
        put (b, base + i);
    if (version >= 2)
        put (b, 0); // reserved
    if (version == 4)
        put (b, 3); // chorus variant
    return b;
}

Bytes state (std::int32_t version, std::vector<Bytes> records, int clipper = -1, std::vector<std::int32_t> slots = {},
             bool slotCount = false)
{
    Bytes b;
    put (b, version);
    put (b, (std::int32_t) records.size());
    for (auto& r : records)
        b.insert (b.end(), r.begin(), r.end());
    if (clipper >= 0)
        b.push_back ((std::uint8_t) clipper);
    if (slotCount)
    {
        put (b, (std::int32_t) slots.size());
        for (auto s : slots)
            put (b, s);
    }
    return b;
}
} // namespace

TEST (RoderizizoState, DrStateRules)
{
    const auto empty = parseDrState (state (5, {}));
    EXPECT_TRUE (empty.valid);
    EXPECT_TRUE (empty.clipper);
    EXPECT_EQ (empty.slots, (std::array<std::int32_t, 4> { 0, 1, 2, 3 }));

    Bytes badCount;
    put (badCount, 5);
    put (badCount, 5);
    EXPECT_FALSE (parseDrState (badCount).valid);
    badCount[4] = 0xff, badCount[5] = 0xff, badCount[6] = 0xff, badCount[7] = 0xff; // -1 read as unsigned
    EXPECT_FALSE (parseDrState (badCount).valid);
    EXPECT_FALSE (parseDrState (state (0, {})).valid);
    EXPECT_FALSE (parseDrState (state (6, {})).valid);
    EXPECT_FALSE (parseDrState (Bytes (7)).valid);

    // Record sizes: 223 bytes for version 1, 231 for version 4; one byte short invalidates all.
    EXPECT_EQ (record (1, 0).size(), 223u);
    EXPECT_EQ (record (4, 0).size(), 231u);
    const auto v1 = parseDrState (state (3, { record (1, 7) }));
    ASSERT_TRUE (v1.valid);
    ASSERT_EQ (v1.modules.size(), 1u);
    const auto& m = v1.modules[0];
    EXPECT_EQ (m.category, 3);
    EXPECT_EQ (m.distortionType, 17);
    EXPECT_EQ (m.oversampling, 0);
    EXPECT_TRUE (m.lowCut);
    EXPECT_FALSE (m.off);
    EXPECT_TRUE (m.filterFlag);
    EXPECT_EQ (m.words[48], 148);
    EXPECT_EQ (m.chorusVariant, 0);
    EXPECT_EQ (categoryName (m), "Amp/Cab");
    EXPECT_EQ (parseDrState (state (3, { record (4, 2) })).modules[0].chorusVariant, 3);
    auto cut = state (3, { record (4, 2) });
    cut.pop_back();
    EXPECT_FALSE (parseDrState (cut).valid);
    EXPECT_FALSE (parseDrState (state (3, { record (5, 0) })).valid);

    // The slot list is read from version 4 on, while words remain.
    EXPECT_EQ (parseDrState (state (3, {}, 0, { 3, 2, 1, 0 }, true)).slots, (std::array<std::int32_t, 4> { 0, 1, 2, 3 }));
    const auto v4 = parseDrState (state (4, {}, 0, { 9, 8 }, true));
    EXPECT_FALSE (v4.clipper);
    EXPECT_EQ (v4.slots, (std::array<std::int32_t, 4> { 9, 8, 2, 3 }));
}

TEST (RoderizizoState, ChunkCarriesImpulseFiles)
{
    const auto dr = state (5, { record (2, 3, 5), record (3, 3, 5), record (2, 3, 20), record (2, 0, 7) });
    const auto parsed = parseDrState (dr);
    EXPECT_EQ (usedImpulses (parsed), (std::vector<std::int32_t> { 5 })); // row 20 is a heading
    EXPECT_EQ (impulsePath (5), "Plugins\\Rurodi\\Effects\\Roderizizo\\module\\impulses\\IMP Cabinet Stereo Wide.wv");
    EXPECT_EQ (impulsePath (28), "Plugins\\Rurodi\\Effects\\Roderizizo\\module\\impulses\\IMP Cabinet Model AB.wv");
    EXPECT_EQ (impulsePath (21), "Plugins\\Rurodi\\Effects\\Roderizizo\\module\\impulses\\IMP Cabinet Mono Closest.wv");
    EXPECT_EQ (impulsePath (38), "");
    EXPECT_EQ (impulsePath (99), impulsePath (58));
    EXPECT_FLOAT_EQ (impulseTable()[31].gain, 0.2f);

    const Bytes wav { 'w', 'v', 'p', 'k', 1, 2, 3 };
    const auto chunk = writeStateChunk (dr, { { 5, wav }, { 2, { 9 } } });
    const auto read = readState (chunk);
    ASSERT_TRUE (read.valid);
    EXPECT_EQ (read.modules[0].impulseData, wav);
    EXPECT_EQ (read.modules[1].impulseData, wav); // both modules of that row get the bytes
    EXPECT_TRUE (read.modules[2].impulseData.empty());
    EXPECT_TRUE (read.modules[3].impulseData.empty()); // not an Amp/Cab module

    // A chunk ending right after the DR state has no files; one whose length passes the end is invalid.
    Bytes bare (chunk.begin(), chunk.begin() + 12 + (std::ptrdiff_t) dr.size());
    const auto noFiles = readState (bare);
    EXPECT_TRUE (noFiles.valid);
    EXPECT_TRUE (noFiles.modules[0].impulseData.empty());
    bare[8] = 0xff;
    EXPECT_FALSE (readState (bare).valid);
    // A damaged last entry is dropped and the ones before it kept.
    auto damaged = chunk;
    damaged.pop_back();
    EXPECT_TRUE (readState (damaged).valid);
    // Bytes without the magic are read as a DR state.
    EXPECT_TRUE (readState (dr).valid);
}

TEST (RoderizizoState, DrConversionKeepsTheStateAndFetchesImpulses)
{
    auto amp = record (2, 3, 12);
    amp[27 + 4 * 36] = 0x88, amp[27 + 4 * 36 + 1] = 0x13; // In 5000
    const auto dr = state (5, { amp }, 0);
    std::vector<std::string> asked;
    const DrFileReader reader = [&asked] (const std::string& path)
    {
        asked.push_back (path);
        return Bytes { 1, 2, 3 };
    };
    const auto slot = nativeSlotFromDr ("Roderizizo", dr, 120.0, reader);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::roderizizo));
    EXPECT_EQ (asked, (std::vector<std::string> { impulsePath (12) }));
    const auto back = readState (slot->state);
    ASSERT_TRUE (back.valid);
    EXPECT_EQ (back.modules[0].impulseData, (Bytes { 1, 2, 3 }));
    EXPECT_FLOAT_EQ (slot->params[0], 0.5f);
    EXPECT_EQ (slot->params[12], 0.0f); // clipper off

    const auto withoutFiles = nativeSlotFromDrState ("Roderizizo", dr, 120.0);
    ASSERT_TRUE (withoutFiles.has_value());
    EXPECT_TRUE (readState (withoutFiles->state).modules[0].impulseData.empty());
    EXPECT_NE (nativeSlotFromDrState ("Roderizizo", Bytes (5), 120.0)->kind, toInt (EffectKind::roderizizo));
}

TEST (RoderizizoState, RandomAndTruncatedBytesNeverCrash)
{
    std::mt19937 random (13);
    const auto good = writeStateChunk (state (5, { record (4, 3, 3), record (1, 1) }, 1, { 1, 0 }, true), { { 3, Bytes (50, 7) } });
    for (size_t n = 0; n <= good.size(); ++n)
        readState (Bytes (good.begin(), good.begin() + (std::ptrdiff_t) n));
    for (int round = 0; round < 2000; ++round)
    {
        auto bytes = good;
        for (int k = 0; k < 4; ++k)
            bytes[random() % bytes.size()] = (std::uint8_t) random();
        bytes.resize (random() % (bytes.size() + 40));
        const auto s = readState (bytes);
        if (s.valid)
        {
            EXPECT_LE (s.modules.size(), 4u);
            stateToParams (s);
        }
    }
}
