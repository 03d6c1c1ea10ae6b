// The saved state of the additive morphing generator: reading, its edge cases, parameter offsets
// and random, truncated and oversized bytes.
#include "instruments/morvane/MorvaneState.h"
#include "model/ChannelDef.h"
#include "presets/natives/NativeParams.h"
#include "MorvaneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelv
{
namespace
{
using namespace morvanetest;

MorvanePatch richPatch()
{
    auto p = plainPatch (0.2, 0.4, 0.6, 0.3);
    auto& zone = p.sounds[0].zones[0];
    zone.loopStart = 3;
    zone.loopEnd = 9;
    zone.loopMode = 2;
    zone.holdLoop = true;
    zone.speed = 0.25;
    zone.partialVelocitySens[5] = 0.5f;
    zone.frames[0].partialPans[7] = -0.5f;
    zone.frames[0].partialDetune[127] = 0.25f;
    zone.frames.push_back (zone.frames[0]);
    zone.frames[1].length = 40;
    p.sounds[2].zones.push_back (zone);
    p.sounds[2].zones[0].keySpan = 60;
    p.sounds[1].tremoloMode = 1.0;
    p.sounds[1].phaseSpread = 0.3;
    p.sounds[1].freePhase = true;
    p.morphPath = { { 0.1, 0.9, 50 }, { 0.8, 0.2, 25 } };
    p.morph.loopMode = 3;
    p.morph.soundMute[3] = true;
    morvane::MorvaneEnvelope env;
    env.points = { { 0.0, 10 }, { 1.0, 20 }, { 0.5, 1 } };
    env.bipolar = true;
    env.velocityToAmount = 0.75;
    p.envelopes = { env, env };
    p.matrix[0] = { 2, 32, 1.0 };
    p.matrix[11] = { 5, -5, 0.25 };
    p.params[17] = 0.125;
    p.noiseSampleName = "Breath.wav";
    p.noiseFilterType = 2.0;
    p.noiseMono = 1.0;
    return p;
}

TEST (MorvaneState, ReadsEveryFieldOfAWrittenState)
{
    const auto written = richPatch();
    size_t blockAt = 0;
    const auto state = writeState (written, {}, &blockAt);
    const auto read = parseMorvaneState (state);
    ASSERT_TRUE (read.has_value());
    const auto& zone = read->sounds[0].zones.at (0);
    EXPECT_EQ (zone.keySpan, 128);
    EXPECT_EQ (zone.loopEnd, 9u);
    EXPECT_EQ (zone.loopMode, 2u);
    EXPECT_TRUE (zone.holdLoop);
    EXPECT_DOUBLE_EQ (zone.speed, 0.25);
    EXPECT_FLOAT_EQ (zone.partialVelocitySens[5], 0.5f);
    ASSERT_EQ (zone.frames.size(), 2u);
    EXPECT_EQ (zone.frames[1].length, 40);
    EXPECT_FLOAT_EQ (zone.frames[0].partialLevels[0], 1.0f);
    EXPECT_FLOAT_EQ (zone.frames[0].partialPans[7], -0.5f);
    EXPECT_FLOAT_EQ (zone.frames[0].partialDetune[127], 0.25f);
    EXPECT_EQ (read->sounds[1].zones.size(), 0u);
    EXPECT_EQ (read->sounds[2].zones.at (0).keySpan, 60);
    EXPECT_DOUBLE_EQ (read->sounds[1].tremoloMode, 1.0);
    EXPECT_TRUE (read->sounds[1].freePhase);
    ASSERT_EQ (read->morphPath.size(), 2u);
    EXPECT_FLOAT_EQ ((float) read->morphPath[1].x, 0.8f);
    EXPECT_DOUBLE_EQ (read->morphPath[0].length, 50.0);
    EXPECT_EQ (read->morph.loopMode, 3u);
    EXPECT_TRUE (read->morph.soundMute[3]);
    EXPECT_EQ (read->morph.morphMode, 1u);
    ASSERT_EQ (read->envelopes.size(), 2u);
    EXPECT_EQ (read->envelopes[1].points.size(), 3u);
    EXPECT_TRUE (read->envelopes[0].bipolar);
    EXPECT_DOUBLE_EQ (read->envelopes[0].velocityToAmount, 0.75);
    ASSERT_EQ (read->matrix.size(), 12u);
    EXPECT_EQ (read->matrix[0].destination, 32);
    EXPECT_EQ (read->matrix[11].destination, -5);
    EXPECT_FLOAT_EQ ((float) read->params[17], 0.125f);
    EXPECT_EQ (read->noiseSampleName, "Breath.wav");
    EXPECT_EQ (morvaneNoiseSampleName (state), "Breath.wav");
    EXPECT_DOUBLE_EQ (read->noiseFilterType, 2.0);
    EXPECT_DOUBLE_EQ (read->noiseMono, 1.0);
    EXPECT_EQ (read->paramOffset, (int) blockAt + 12);
    EXPECT_TRUE (isMorvaneState (state));
}

TEST (MorvaneState, HeaderAndTagsDecideFirst)
{
    const auto good = writeState (plainPatch());
    auto longer = good;
    longer.insert (longer.end(), { 1, 2, 3, 4, 5 });
    EXPECT_TRUE (isMorvaneState (longer)) << "bytes after the payload are ignored";

    auto claimsMore = good;
    claimsMore[4] = (std::uint8_t) (claimsMore[4] + 1);
    EXPECT_FALSE (isMorvaneState (claimsMore)) << "a payload size past the blob";

    auto readingOrder = good;
    std::memcpy (readingOrder.data() + 8, "Mor0", 4);
    EXPECT_FALSE (isMorvaneState (readingOrder)) << "tags are stored reversed";

    auto wrongMagic = good;
    wrongMagic[0] = 'X';
    EXPECT_FALSE (isMorvaneState (wrongMagic));
    EXPECT_FALSE (isMorvaneState ({ 'S', 'S', 'R' }));
    EXPECT_EQ (morvaneNoiseSampleName (wrongMagic), "");
}

TEST (MorvaneState, CountsAndLengthsBelowOneBecomeOneOrEmpty)
{
    auto p = plainPatch();
    p.sounds[0].zones[0].keySpan = -5;
    p.sounds[0].zones[0].frames[0].length = 0;
    p.morphPath = { { 0.5, 0.5, -3 } };
    const auto read = parseMorvaneState (writeState (p));
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->sounds[0].zones[0].keySpan, 1);
    EXPECT_EQ (read->sounds[0].zones[0].frames[0].length, 1);
    EXPECT_DOUBLE_EQ (read->morphPath[0].length, 1.0);

    // A negative zone count gives no zones (the first sound's count lies at blob offset 32).
    auto bare = plainPatch();
    bare.sounds[0].zones.clear();
    auto state = writeState (bare);
    const std::int32_t minus = -2;
    std::memcpy (state.data() + 32, &minus, 4);
    const auto none = parseMorvaneState (state);
    ASSERT_TRUE (none.has_value());
    EXPECT_TRUE (none->sounds[0].zones.empty());
}

TEST (MorvaneState, StridesShortBlocksAndNames)
{
    auto p = richPatch();
    BlockLengths wide;
    wide.pointStride = 20;
    const auto strided = parseMorvaneState (writeState (p, wide));
    ASSERT_TRUE (strided.has_value());
    EXPECT_FLOAT_EQ ((float) strided->morphPath[1].y, 0.2f);

    p.morphPath.clear();
    BlockLengths noPoints;
    noPoints.pointStride = -7; // no points: the stride is read but not checked
    EXPECT_TRUE (isMorvaneState (writeState (p, noPoints)));
    p.morphPath = { { 0.0, 0.0, 1 } };
    EXPECT_FALSE (isMorvaneState (writeState (p, noPoints))) << "a negative stride with points";

    BlockLengths shortBlocks;
    shortBlocks.morph = 20; // fields from +20 on read as 0
    shortBlocks.zone = 36;
    const auto shortRead = parseMorvaneState (writeState (richPatch(), shortBlocks));
    ASSERT_TRUE (shortRead.has_value());
    EXPECT_EQ (shortRead->morph.morphMode, 0u);
    EXPECT_DOUBLE_EQ (shortRead->morph.soundPan[0], 0.0);
    EXPECT_EQ (shortRead->morph.loopMode, 3u);
    EXPECT_FLOAT_EQ (shortRead->sounds[0].zones[0].partialGain[0], 0.0f);

    auto named = plainPatch();
    named.noiseSampleName = std::string (1024, 'n');
    const auto full = parseMorvaneState (writeState (named));
    ASSERT_TRUE (full.has_value());
    EXPECT_EQ (full->noiseSampleName.size(), 1024u);

    auto nan = plainPatch();
    nan.params[13] = std::nan ("");
    const auto kept = parseMorvaneState (writeState (nan));
    ASSERT_TRUE (kept.has_value());
    EXPECT_TRUE (std::isnan (kept->params[13]));
}

TEST (MorvaneState, SparsePartialTables)
{
    // A frame chunk holding only the first table's flags; the first group sets partials 0 and 7.
    auto p = plainPatch();
    auto state = writeState (p);
    auto read = parseMorvaneState (state);
    ASSERT_TRUE (read.has_value());

    StateWriter frame;
    frame.i32 (10);
    frame.f32 (1.0f);
    const auto mbp = frame.beginChunk ("MBP0");
    frame.bytes.push_back (0x81);
    frame.f32 (0.5f);
    frame.f32 (0.25f);
    for (int g = 1; g < 16; ++g)
        frame.bytes.push_back (0);
    frame.endChunk (mbp);

    // Swap the plain frame for this one and mend the sizes around it.
    StateWriter original;
    original.i32 (100);
    original.f32 (1.0f);
    const auto ob = original.beginChunk ("MBP0");
    writeTable (original, p.sounds[0].zones[0].frames[0].partialLevels);
    writeTable (original, p.sounds[0].zones[0].frames[0].partialPans);
    writeTable (original, p.sounds[0].zones[0].frames[0].partialDetune);
    original.endChunk (ob);
    const auto at = std::search (state.begin(), state.end(), original.bytes.begin(), original.bytes.end());
    ASSERT_NE (at, state.end());
    const auto pos = (size_t) (at - state.begin());
    state.erase (at, at + (std::ptrdiff_t) original.bytes.size());
    state.insert (state.begin() + (std::ptrdiff_t) pos, frame.bytes.begin(), frame.bytes.end());
    const auto shrink = (std::int32_t) original.bytes.size() - (std::int32_t) frame.bytes.size();
    for (size_t sizeAt : { (size_t) 4, (size_t) 16, (size_t) 24, pos - 12 })
    {
        std::int32_t v;
        std::memcpy (&v, state.data() + sizeAt, 4);
        v -= shrink;
        std::memcpy (state.data() + sizeAt, &v, 4);
    }
    read = parseMorvaneState (state);
    ASSERT_TRUE (read.has_value());
    const auto& f = read->sounds[0].zones[0].frames[0];
    EXPECT_FLOAT_EQ (f.partialLevels[0], 0.5f);
    EXPECT_FLOAT_EQ (f.partialLevels[7], 0.25f);
    EXPECT_FLOAT_EQ (f.partialLevels[1], 0.0f);
    EXPECT_FLOAT_EQ (f.partialPans[0], 0.0f);
    EXPECT_EQ (f.length, 10);
}

TEST (MorvaneState, ParameterOffsets)
{
    size_t blockAt = 0;
    const auto state = writeState (plainPatch(), {}, &blockAt);
    EXPECT_EQ (morvaneParamOffset (state, 0), (int) blockAt + 12);
    EXPECT_EQ (morvaneParamOffset (state, 39), (int) blockAt + 12 + 156);
    EXPECT_EQ (morvaneParamOffset (state, 40), -1);
    EXPECT_EQ (morvaneParamOffset ({ 1, 2, 3 }, 0), -1);

    // Writing a value in place keeps the state readable and reads back.
    auto edited = state;
    const float v = 0.875f;
    std::memcpy (edited.data() + morvaneParamOffset (edited, 21), &v, 4);
    const auto read = parseMorvaneState (edited);
    ASSERT_TRUE (read.has_value());
    EXPECT_FLOAT_EQ ((float) read->params[21], 0.875f);
}

TEST (MorvaneState, ChannelSettingsReachParametersInPlace)
{
    ChannelDef c;
    c.instrument = 17;
    auto patch = plainPatch();
    patch.params[21] = std::nan ("");
    c.pluginState = writeState (patch);
    EXPECT_EQ (natives::readParam (c, 0), 0.5f);
    EXPECT_EQ (natives::readParam (c, 21), 0.0f) << "no number reads as the minimum";
    EXPECT_FALSE (natives::readParam (c, 3).has_value()) << "the voice count is not in the list";
    EXPECT_TRUE (natives::writeParam (c, 13, 0.75f));
    EXPECT_TRUE (natives::writeParam (c, 16, 0.6f));
    const auto read = parseMorvaneState (c.pluginState);
    ASSERT_TRUE (read.has_value());
    EXPECT_FLOAT_EQ ((float) read->params[13], 0.75f);
    EXPECT_EQ (read->params[16], 1.0) << "a switch stores whole values";
    EXPECT_EQ (natives::findParamSpecByName (InstrumentKind::morvane, "Noise velocity")->number, 39);
    EXPECT_EQ (natives::paramAccess (InstrumentKind::morvane)->specs->size(), 38u);

    // A parameter block stored too short to hold the value: nothing to read or write.
    BlockLengths shortParams;
    shortParams.params = 100;
    c.pluginState = writeState (patch, shortParams);
    EXPECT_TRUE (natives::readParam (c, 20).has_value());
    EXPECT_FALSE (natives::readParam (c, 30).has_value());
    const auto before = c.pluginState;
    EXPECT_FALSE (natives::writeParam (c, 30, 0.5f));
    EXPECT_EQ (c.pluginState, before);
}

TEST (MorvaneState, RandomTruncatedAndOversizedBytesNeverReadPastTheEnd)
{
    const auto good = writeState (richPatch());
    std::mt19937 random (23);
    for (size_t cut = 0; cut < good.size(); cut += 7)
    {
        std::vector<std::uint8_t> part (good.begin(), good.begin() + (std::ptrdiff_t) cut);
        EXPECT_FALSE (isMorvaneState (part)) << cut;
        // The header still claims the whole payload; a mended size makes the cut payload itself short.
        if (cut >= 8)
        {
            const auto n = (std::uint32_t) (cut - 8);
            std::memcpy (part.data() + 4, &n, 4);
            EXPECT_FALSE (isMorvaneState (part)) << cut;
        }
    }
    for (int round = 0; round < 3000; ++round)
    {
        auto bytes = good;
        const int flips = 1 + (int) (random() % 8);
        for (int f = 0; f < flips; ++f)
            bytes[random() % bytes.size()] = (std::uint8_t) random();
        if (round % 3 == 0)
        {
            // Sizes and counts pushed to their extremes.
            const auto at = 8 + 4 * (random() % ((bytes.size() - 12) / 4));
            const std::uint32_t extreme = (round % 2) ? 0x7fffffffu : 0x80000000u;
            std::memcpy (bytes.data() + at, &extreme, 4);
        }
        (void) parseMorvaneState (bytes);
        (void) morvaneParamOffset (bytes, (unsigned) (random() % 41));
    }
    for (int round = 0; round < 300; ++round)
    {
        std::vector<std::uint8_t> noise (16 + random() % 3000);
        for (auto& b : noise)
            b = (std::uint8_t) random();
        std::memcpy (noise.data(), "SSRD", 4);
        const auto n = (std::uint32_t) (noise.size() - 8);
        std::memcpy (noise.data() + 4, &n, 4);
        std::memcpy (noise.data() + 8, "0roM0RPM", 8);
        EXPECT_FALSE (isMorvaneState (noise));
    }
}
} // namespace
} // namespace kelv
