#include "instruments/RenderState.h"
#include "instruments/ThreeOscInstrument.h"
#include "instruments/WaveTables.h"
#include "model/ChannelDef.h"
#include "InstrumentFixtures.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace kelv
{
namespace
{
using namespace test;

struct ThreeOsc
{
    ThreeOscInstrument inst { nullptr };
    ChannelDef channel;

    ThreeOsc()
    {
        channel.pluginState = defaultThreeOscState();
        inst.prepare (44100.0);
        inst.configure (channel, 140.0);
    }

    void set (int index, int value)
    {
        threeosc::setParam (channel.pluginState, index, value);
        inst.configure (channel, 140.0);
    }
};

TEST (ThreeOscState, DrLayouts)
{
    threeosc::Settings s;
    std::vector<std::uint8_t> old (16, 0);
    old[0] = 3;
    old[4] = 5;   // coarse
    old[8] = 7;   // fine
    old[12] = 64; // osc 2 mix
    ASSERT_TRUE (threeosc::parseDrState (old, s));
    EXPECT_EQ (s.params[1], 3);
    EXPECT_EQ (s.params[2], 5);
    EXPECT_EQ (s.params[3], 7);
    EXPECT_EQ (s.params[6], 64);

    std::vector<std::uint8_t> v11 (88, 0);
    v11[0] = 11;
    v11[84] = 7;
    v11[87] = 7;
    threeosc::parseDrState (v11, s);
    EXPECT_EQ (s.flags[0], 7);
    EXPECT_EQ (s.flags[3], 1);

    std::vector<std::uint8_t> v12 (92, 0);
    v12[0] = 12;
    threeosc::parseDrState (v12, s);
    EXPECT_EQ (s.flags[4], 0);

    std::vector<std::uint8_t> v13 (460, 0xAB);
    v13[0] = 13;
    v13[1] = v13[2] = v13[3] = 0;
    const auto stored = threeosc::fromDrState (v13, {});
    EXPECT_EQ (std::vector<std::uint8_t> (stored.begin() + 96, stored.end()), threeosc::defaultEnvelopeBlock());
    std::vector<std::uint8_t> block (364, 9);
    const auto withBlock = threeosc::fromDrState (v13, block);
    EXPECT_EQ (withBlock[200], 9);

    EXPECT_FALSE (threeosc::isDrState ({ 1, 2, 3 }));
    EXPECT_TRUE (threeosc::fromDrState ({ 1, 2, 3 }, {}).empty());
}

TEST (ThreeOscState, ParametersClampAndNeedAStoredState)
{
    auto state = defaultThreeOscState();
    ASSERT_EQ (state.size(), 460u);
    struct Case
    {
        int index, value, stored;
    };
    for (auto c : { Case { 2, 30, 24 }, Case { 20, 100, 64 }, Case { 5, -80, -50 }, Case { 25, -1, 0 }, Case { 21, 5, 1 } })
    {
        EXPECT_TRUE (threeosc::setParam (state, c.index, c.value));
        EXPECT_EQ (*threeosc::getParam (state, c.index), c.stored) << c.index;
    }
    auto shortState = state;
    shortState.resize (459);
    EXPECT_FALSE (threeosc::getParam (shortState, 0).has_value());
    auto v13 = state;
    v13[0] = 13;
    EXPECT_FALSE (threeosc::getParam (v13, 0).has_value());
    EXPECT_FALSE (threeosc::setParam (v13, 0, 1));
    EXPECT_EQ (threeosc::paramCount(), 26);
    EXPECT_EQ (threeosc::paramRange (6), std::make_pair (0, 128));
    EXPECT_EQ (threeosc::paramRange (8), std::make_pair (0, 6));
    EXPECT_STREQ (threeosc::paramNames[25], "HQ");
}

TEST (ThreeOscState, RandomAndTruncatedStates)
{
    std::mt19937 rng (3);
    for (int round = 0; round < 300; ++round)
    {
        std::vector<std::uint8_t> bytes (rng() % 500);
        for (auto& b : bytes)
            b = (std::uint8_t) rng();
        if (bytes.size() >= 4 && round % 2 == 0)
            bytes[0] = (std::uint8_t) (rng() % 16), bytes[1] = bytes[2] = bytes[3] = 0;
        threeosc::Settings s;
        std::vector<std::uint8_t> block;
        threeosc::parseDrState (bytes, s, &block);
        const auto stored = threeosc::fromDrState (bytes, block);
        EXPECT_TRUE (stored.empty() || stored.size() == 460u);

        ThreeOscInstrument inst (nullptr);
        inst.prepare (44100.0);
        ChannelDef ch;
        ch.pluginState = stored.empty() ? bytes : stored;
        inst.configure (ch, 120.0);
        inst.noteOn (60, 1.0f);
        const auto out = renderBlocks (inst, 600);
        EXPECT_TRUE (std::isfinite (rms (out.left)));
    }
}

TEST (ThreeOscInstrument, DefaultSinePitch)
{
    for (int key : { 60, 72 })
    {
        ThreeOsc t;
        t.inst.noteOn (key, 0.78125f);
        const auto out = renderBlocks (t.inst, 22050, 256, 0.70710678f);
        const double expected = 523.2511 * std::pow (2.0, (key - 60) / 12.0);
        EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 2205), expected, expected * 0.001);
        EXPECT_EQ (out.left, out.right);
        EXPECT_NEAR (peak (out.left, 2205), 0.35355, 0.01); // 0.707 volume, centre pans of oscillator and voice
    }
}

TEST (ThreeOscInstrument, NanVelocityPlaysSilence)
{
    ThreeOsc t;
    t.inst.noteOn (60, std::numeric_limits<float>::quiet_NaN());
    const auto out = renderBlocks (t.inst, 4410, 256, 0.70710678f);
    for (float x : out.left)
        ASSERT_EQ (x, 0.0f);
}

TEST (ThreeOscInstrument, MixLevels)
{
    ThreeOsc t;
    t.set (6, 64);
    const auto& o = t.inst.getEngine().osc;
    t.inst.noteOn (60, 1.0f); // applies the pending settings
    EXPECT_FLOAT_EQ (o[0].volume, 0.5f);
    EXPECT_FLOAT_EQ (o[1].volume, 0.5f);
    EXPECT_FLOAT_EQ (o[2].volume, 0.0f);
    t.set (13, 64);
    t.inst.noteOn (60, 1.0f);
    EXPECT_FLOAT_EQ (o[0].volume, 0.25f);
    EXPECT_FLOAT_EQ (o[2].volume, 0.5f);
    t.set (24, 1);
    t.inst.noteOn (60, 1.0f);
    EXPECT_FLOAT_EQ (o[0].volume, 0.5f);
    EXPECT_FLOAT_EQ (o[1].volume, 0.5f);
    t.set (21, 1);
    t.inst.noteOn (60, 1.0f);
    EXPECT_FLOAT_EQ (o[0].volume, -0.5f);
}

TEST (ThreeOscInstrument, StereoPhaseOffset)
{
    ThreeOsc t;
    t.set (4, 64);
    t.inst.noteOn (60, 0.78125f);
    const auto out = renderBlocks (t.inst, 4410);
    // Half a cycle ahead on the right: the two sides cancel.
    double sum = 0.0;
    for (size_t i = 1000; i < 4000; ++i)
        sum += std::abs (out.left[i] + out.right[i]);
    EXPECT_LT (sum / 3000.0, 0.01);
    EXPECT_GT (rms (out.left, 1000), 0.2);
}

TEST (ThreeOscInstrument, ReleaseFadesOutAndMonoReleasesTheOldNote)
{
    ThreeOsc t;
    t.inst.noteOn (60, 1.0f);
    renderBlocks (t.inst, 1000);
    t.inst.noteOff (60);
    const auto out = renderBlocks (t.inst, 2000);
    EXPECT_TRUE (t.inst.isSilent());
    EXPECT_LE (silentFrom (out.left, 1.0e-9f), 441u);

    t.channel.maxPolyphony = 1;
    t.inst.configure (t.channel, 140.0);
    t.inst.noteOn (60, 1.0f);
    t.inst.noteOn (64, 1.0f);
    EXPECT_EQ (t.inst.activeVoiceCount(), 2);
    renderBlocks (t.inst, 1000);
    EXPECT_EQ (t.inst.activeVoiceCount(), 1);
}

TEST (ThreeOscInstrument, ShapesAndHighQuality)
{
    for (int hq : { 0, 1 })
        for (int shape = 0; shape <= 6; ++shape)
        {
            ThreeOsc t;
            t.set (1, shape);
            t.set (25, hq);
            t.inst.noteOn (57, 0.78125f);
            const auto out = renderBlocks (t.inst, 8820);
            EXPECT_GT (rms (out.left, 2205), 0.1) << shape << " hq " << hq;
            if (shape != 5)
            {
                EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 2205), 440.0, 2.0) << shape << " hq " << hq;
            }
        }
}

TEST (ThreeOscInstrument, TickChunksFollowTheTempo)
{
    // 96 ticks a quarter at 140 BPM and 44100 Hz: a tick every 196.875 samples.
    ThreeOsc t;
    t.inst.setTransportPosition (0.0);
    EXPECT_NEAR (t.inst.getEngine().envelopes.tickIndex, 0, 0);
    t.inst.noteOn (60, 1.0f);
    renderBlocks (t.inst, 19688, 512);
    EXPECT_NEAR ((double) t.inst.getEngine().envelopes.tickIndex, 100.0, 1.0);
}

TEST (WaveTables, PlainTablesAndLimits)
{
    wavetables::buildPlainWaveTables();
    const float* rounded = wavetables::plainWaveTable (4);
    EXPECT_EQ (rounded[7600], 1.0f);
    EXPECT_EQ (rounded[13652], 1.0f);
    EXPECT_EQ (rounded[13653], -1.0f);
    EXPECT_EQ (wavetables::plainWaveTable (1)[4096], 1.0f);
    EXPECT_EQ (wavetables::plainWaveTable (1)[12288], -1.0f);
    EXPECT_EQ (HqSet::partialLimit (4), 511);
    EXPECT_EQ (HqSet::partialLimit (36), 1);
    EXPECT_EQ (HqSet::partialLimit (0), 1024);
    EXPECT_EQ (HqSet::partialLimit (1), 861);
    EXPECT_EQ (wavetables::hqLevel (0, 44100.0), 0);
    EXPECT_EQ (wavetables::hqLevel (0xFFFFFFFFu, 44100.0), 42);
}

TEST (WaveTables, BandLimitedSetsWrapAndDropPartials)
{
    wavetables::buildSharedHqSets();
    const auto saw = wavetables::sharedHqSet (3);
    ASSERT_EQ (saw->levels.size(), 44u);
    for (auto& level : saw->levels)
    {
        EXPECT_EQ (level[32768], level[0]);
        EXPECT_EQ (level[32769], level[1]);
    }
    // The top level keeps only the fundamental: a sine of amplitude 2/pi.
    const auto& top = saw->levels[43];
    double p = 0.0;
    for (float v : top)
        p = std::max (p, (double) std::abs (v));
    EXPECT_NEAR (p, 2.0 / 3.141592653589793, 0.01);
    EXPECT_EQ (wavetables::sharedHqSet (0), wavetables::sharedHqSet (1));
}

std::vector<std::uint8_t> wav (int tag, int channels, int bits, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> b;
    auto put = [&] (std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back ((std::uint8_t) (v >> (8 * i)));
    };
    b.insert (b.end(), { 'R', 'I', 'F', 'F' });
    put (36 + (std::uint32_t) data.size(), 4);
    b.insert (b.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    put (16, 4);
    put ((std::uint32_t) tag, 2);
    put ((std::uint32_t) channels, 2);
    put (44100, 4);
    put (44100u * (std::uint32_t) (channels * bits / 8), 4);
    put ((std::uint32_t) (channels * bits / 8), 2);
    put ((std::uint32_t) bits, 2);
    b.insert (b.end(), { 'd', 'a', 't', 'a' });
    put ((std::uint32_t) data.size(), 4);
    b.insert (b.end(), data.begin(), data.end());
    return b;
}

TEST (WaveTables, CustomWaveFromWav)
{
    // Stereo 16-bit: the mean of both channels.
    const auto stereo = wav (1, 2, 16, { 0x00, 0x40, 0x00, 0x00 }); // 0.5 and 0
    auto t = wavetables::customWaveFromBytes (stereo.data(), stereo.size());
    ASSERT_EQ (t.size(), 16384u);
    EXPECT_FLOAT_EQ (t[100], 0.25f);

    const auto eight = wav (1, 1, 8, { 128, 192 });
    t = wavetables::customWaveFromBytes (eight.data(), eight.size());
    EXPECT_FLOAT_EQ (t[0], 0.0f);
    EXPECT_FLOAT_EQ (t[16383], 0.5f);

    const auto int32 = wav (1, 1, 32, { 0, 0, 0, 0x40 });
    EXPECT_FLOAT_EQ (wavetables::customWaveFromBytes (int32.data(), int32.size())[5], 0.5f);
    const auto twelve = wav (1, 1, 12, { 0, 0 });
    EXPECT_TRUE (wavetables::customWaveFromBytes (twelve.data(), twelve.size()).empty());

    std::vector<std::uint8_t> frames;
    for (int i = 0; i < 100; ++i)
        frames.insert (frames.end(), { (std::uint8_t) i, 0 });
    const auto hundred = wav (1, 1, 16, frames);
    t = wavetables::customWaveFromBytes (hundred.data(), hundred.size());
    EXPECT_FLOAT_EQ (t[16383], 99.0f / 32768.0f);
    EXPECT_TRUE (wavetables::loadCustomWave ("/no/such/file.wav").empty());
}

TEST (WaveTables, RandomAndTruncatedWavBytes)
{
    const auto good = wav (3, 1, 32, std::vector<std::uint8_t> (400, 0x3c));
    for (size_t n = 0; n <= good.size(); ++n)
        wavetables::customWaveFromBytes (good.data(), n);
    std::mt19937 rng (5);
    for (int round = 0; round < 300; ++round)
    {
        auto bytes = good;
        for (int k = 0; k < 6; ++k)
            bytes[rng() % bytes.size()] = (std::uint8_t) rng();
        const auto t = wavetables::customWaveFromBytes (bytes.data(), bytes.size());
        EXPECT_TRUE (t.empty() || t.size() == 16384u);
    }
}
} // namespace
} // namespace kelv
