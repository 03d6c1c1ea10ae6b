// The VeroWave state reader, zone samples and zone format flags.
#include "VeroWaveFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace kelv
{
namespace
{
using namespace vwtest;

dw::Program richProgram()
{
    dw::Program p;
    p.name = "Keys";
    auto& s = p.settings;
    s.voiceMode = 2;
    s.glideLegatoOnly = true;
    s.masterGain = 0.8f;
    s.glideTime = 0.3f;
    s.driveOn = true;
    s.drive = 0.4f;
    s.foldOn = true;
    s.fold = 0.2f;
    s.delayOn = s.delayPingPong = true;
    s.delayTime = 0.75f, s.delayFeedback = 0.4f, s.delayLowCut = 0.1f, s.delayHighCut = 0.9f;
    s.reverbOn = true;
    s.reverbSize = 0.5f, s.reverbTone = 0.6f, s.reverbDiffusion = 0.7f, s.reverbDecay = 0.8f;
    s.chorusOn = true;
    s.chorusDelay = 0.1f, s.chorusDepth = 0.2f, s.chorusRate = 0.3f, s.chorusFeedback = 0.4f;
    s.lfos[1] = { 3, 1, 0.25f, 0.5f, 0.125f };
    s.macros = { 0.1f, 0.2f, 0.3f, 0.4f };
    p.groups[7] = { 3, 0.5f, 0.1f };
    dw::Zone z;
    z.root = 48, z.lowKey = 36, z.highKey = 72, z.lowVelocity = 10, z.highVelocity = 100, z.chokeGroup = 3;
    z.parallelFilters = true;
    z.zoneGain = 0.7f, z.zonePan = 0.25f, z.groupIndex = 7;
    z.frameCount = 5000, z.channelCount = 2, z.sliceCount = 4, z.bitsPerSample = 32, z.playMode = 2;
    z.loopStart = 100, z.loopEnd = 4000, z.sampleStart = 50, z.sampleRate = 48000.0f;
    z.pitch = 0.6f, z.coarseTune = -5, z.fineTune = 17, z.keyTracking = -50, z.sampleOff = 1;
    z.delaySend = 0.1f, z.chorusSend = 0.2f, z.reverbSend = 0.3f, z.dryLevel = 0.9f;
    z.filters[0] = { 6, 0.5f, 0.4f, 0.1f };
    z.filters[1] = { 7, 0.3f, 0.2f, 0.0f };
    z.sliceByKey = true;
    z.ampAttack = 0.1f, z.ampDecay = 0.2f, z.ampSustain = 0.3f, z.ampRelease = 0.4f;
    z.effectOn = { 1, 0, 1, 1 };
    z.effectParams = { { { 0.1f, 0.2f }, { 0.3f, 0.4f }, { 0.5f, 0.6f }, { 0.7f, 0.8f } } };
    z.modEnvelopes[1] = { 0.1f, 0.2f, 0.3f, 0.4f };
    z.lfos[0] = { 7, 0, 0.9f, 1.0f, 0.3f };
    z.modSlots[15] = { 9, 33, 0.75f };
    z.samplePath = "C:\\Samples\\piano.wav";
    z.embeddedData = { 1, 2, 3 };
    p.zones = { z, dw::Zone {} };
    return p;
}

TEST (VeroWaveState, EveryStoredFieldReadsBack)
{
    const auto program = richProgram();
    const auto state = dw::parseState (stateBytes ({ program }, 3));
    ASSERT_TRUE (state.has_value());
    EXPECT_EQ (state->optionBits, 3u);
    ASSERT_EQ (state->programs.size(), 1u);
    EXPECT_EQ (state->programs[0], program);
    EXPECT_EQ (state->firstProgramWithZones(), &state->programs[0]);
}

TEST (VeroWaveState, VersionsAndProgramsWithoutZones)
{
    const auto withZone = programOf ({ dw::Zone {} });
    auto noZone = withZone;
    noZone.zones.clear();
    noZone.name = "Empty";
    for (std::uint32_t version : { 35u, 39u, 0u })
        EXPECT_FALSE (dw::parseState (stateBytes ({ withZone }, 0, version))) << version;
    for (std::uint32_t version : { 36u, 37u, 38u })
        EXPECT_TRUE (dw::parseState (stateBytes ({ withZone }, 0, version))) << version;
    EXPECT_FALSE (dw::parseState (Bytes (15, 0)));
    EXPECT_FALSE (dw::parseState (stateBytes ({ noZone })));

    const auto state = dw::parseState (stateBytes ({ noZone, withZone }));
    ASSERT_TRUE (state);
    ASSERT_EQ (state->programs.size(), 1u);
    EXPECT_EQ (state->programs[0].name, "Test");
}

/** A state of one program whose sub-chunks are the given bytes. */
Bytes programChunks (const Bytes& subChunks)
{
    Bytes out;
    putU (out, 38, 4);
    append (out, chunk (1, subChunks));
    return out;
}

TEST (VeroWaveState, ShortAndRepeatedChunks)
{
    // An empty zone chunk is a zone with every default.
    {
        const auto state = dw::parseState (programChunks (chunk (3, {})));
        ASSERT_TRUE (state);
        EXPECT_EQ (state->programs[0].zones[0], dw::Zone {});
        EXPECT_EQ (state->programs[0].zones[0].modSlots[15].amount, 0.5f);
    }
    // A third filter is ignored; the next zone may have two again.
    {
        Bytes zone;
        for (std::uint8_t type : { 1, 2, 3 })
        {
            Bytes f (20, 0);
            f[0] = type;
            append (zone, chunk (507, f));
        }
        Bytes program;
        append (program, chunk (3, zone));
        append (program, chunk (3, zone));
        const auto state = dw::parseState (programChunks (program));
        ASSERT_TRUE (state);
        for (const auto& z : state->programs[0].zones)
        {
            EXPECT_EQ (z.filters[0].type, 1);
            EXPECT_EQ (z.filters[1].type, 2);
        }
    }
    // Macros: a chunk of length 5 is skipped, a fifth one ignored; short chunks keep defaults.
    {
        Bytes program;
        Bytes five (5, 0);
        append (program, chunk (109, five));
        for (float m : { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f })
        {
            Bytes b;
            putF (b, m);
            append (program, chunk (109, b));
        }
        append (program, chunk (100, Bytes (29, 7)));
        append (program, chunk (3, {}));
        const auto state = dw::parseState (programChunks (program));
        ASSERT_TRUE (state);
        EXPECT_EQ (state->programs[0].settings.macros, (std::array<float, 4> { 0.1f, 0.2f, 0.3f, 0.4f }));
        EXPECT_EQ (state->programs[0].settings.voiceMode, 0);
    }
    // Groups: index 0 and 100 change nothing; a mode above 3 reads as 0.
    {
        Bytes program;
        for (std::uint32_t g : { 0u, 100u, 5u })
        {
            Bytes b;
            putU (b, g, 4);
            putU (b, 7, 1);
            putF (b, 0.25f);
            putF (b, 0.5f);
            append (program, chunk (110, b));
        }
        append (program, chunk (3, {}));
        const auto state = dw::parseState (programChunks (program));
        ASSERT_TRUE (state);
        const auto& groups = state->programs[0].groups;
        EXPECT_EQ (groups[0], dw::ZoneGroup {});
        EXPECT_EQ (groups[5].selectionMode, 0);
        EXPECT_EQ (groups[5].chance, 0.25f);
        EXPECT_EQ (groups[5].velocitySpread, 0.5f);
    }
    // A start past the frame count is 0; tuning bytes are signed.
    {
        Bytes zone;
        Bytes s (40, 0);
        s[0] = 100;     // 100 frames
        s[32] = 101;    // start 101
        append (zone, chunk (503, s));
        Bytes p (8, 0);
        p[4] = 0xff, p[5] = 0x80, p[6] = 0xff, p[7] = 0xff;
        append (zone, chunk (504, p));
        const auto state = dw::parseState (programChunks (chunk (3, zone)));
        ASSERT_TRUE (state);
        const auto& z = state->programs[0].zones[0];
        EXPECT_EQ (z.sampleStart, 0);
        EXPECT_EQ (z.coarseTune, -1);
        EXPECT_EQ (z.fineTune, -128);
        EXPECT_EQ (z.keyTracking, -1);
    }
}

TEST (VeroWaveState, ZoneFormatFlags)
{
    struct Case
    {
        std::vector<float> values;
        std::vector<bool> flags;
    };
    for (const auto& c : std::vector<Case> { { { 1, 2, 0, 1 }, { false, true } },
                                             { { 1, 3, 0, 1 }, {} },
                                             { { 2, 1, 1 }, {} },
                                             { { 1, 0 }, {} },
                                             { { 1, -1, 1 }, {} },
                                             { { 1, 1, std::nanf ("") }, { true } } })
        EXPECT_EQ (dw::decodeZoneFormats (c.values), c.flags);
    const std::vector<bool> flags { true, false, true };
    EXPECT_EQ (dw::decodeZoneFormats (dw::encodeZoneFormats (flags)), flags);
    EXPECT_EQ (dw::encodeZoneFormats ({}), (std::vector<float> { 1.0f, 0.0f }));
}

TEST (VeroWaveState, ZoneSamplesPadBothEnds)
{
    auto data = std::make_shared<SampleData>();
    data->left = { 1.0f, -1.0f, 0.5f, 2.0f, -0.25f / 32768.0f * 3.0f };
    data->right = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f };
    const auto ints = dw::makeZoneSamples (*data, true);
    ASSERT_NE (ints, nullptr);
    EXPECT_EQ (ints->bitsPerSample, 16);
    EXPECT_EQ (ints->channelCount, 2);
    EXPECT_EQ (ints->frameCount, 5);
    ASSERT_EQ (ints->int16Channels.size(), 2u);
    const auto& l = ints->int16Channels[0];
    ASSERT_EQ (l.size(), 517u);
    EXPECT_EQ (l[255], 0);
    EXPECT_EQ (l[256], 32767);
    EXPECT_EQ (l[257], -32768);
    EXPECT_EQ (l[258], 16384);
    EXPECT_EQ (l[259], 32767);
    EXPECT_EQ (l[260], -1); // -0.75 of a step
    EXPECT_EQ (l[261], 0);

    const auto floats = dw::makeZoneSamples (*data, false);
    ASSERT_NE (floats, nullptr);
    EXPECT_EQ (floats->bitsPerSample, 32);
    EXPECT_EQ (floats->floatChannels[1][256 + 3], 0.4f);
    EXPECT_EQ (floats->floatChannels[1].back(), 0.0f);

    EXPECT_EQ (dw::makeZoneSamples (SampleData {}, true), nullptr);
}

TEST (VeroWaveState, DamagedBytesNeverReadPastTheEnd)
{
    const auto good = stateBytes ({ richProgram(), programOf ({ playingZone (1000) }) }, 1);
    std::mt19937 random (34);
    // Every cut of a good state.
    for (size_t n = 0; n <= good.size(); n += 1 + n / 64)
        (void) dw::parseState (Bytes (good.begin(), good.begin() + (std::ptrdiff_t) n));
    // Random flips, random lengths, and huge chunk lengths.
    for (int round = 0; round < 400; ++round)
    {
        auto bytes = good;
        for (int flips = 0; flips < 1 + round % 16; ++flips)
            bytes[random() % bytes.size()] = (std::uint8_t) random();
        if (round % 5 == 0)
            bytes.resize (random() % (bytes.size() + 64), 0xff);
        if (const auto state = dw::parseState (bytes))
        {
            EXPECT_NE (state->firstProgramWithZones(), nullptr);
        }
    }
    for (int round = 0; round < 200; ++round)
    {
        Bytes noise (random() % 300);
        for (auto& b : noise)
            b = (std::uint8_t) random();
        if (noise.size() >= 4)
            noise[0] = 38, noise[1] = noise[2] = noise[3] = 0;
        (void) dw::parseState (noise);
    }
    Bytes huge;
    putU (huge, 38, 4);
    putU (huge, 1, 4);
    putU (huge, ~0ull, 8);
    huge.resize (64, 0);
    EXPECT_FALSE (dw::parseState (huge));
}
} // namespace
} // namespace kelv
