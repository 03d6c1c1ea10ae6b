#include "instruments/RenderState.h"
#include "instruments/ZezadInstrument.h"
#include "instruments/ZezadState.h"
#include "model/ChannelDef.h"
#include "ConfigureHammer.h"
#include "InstrumentFixtures.h"
#include "TestSignals.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <random>

namespace kelv
{
namespace
{
using namespace test;

struct Zezad
{
    WaveFile wave;
    ZezadInstrument inst;
    ChannelDef channel;

    Zezad()
    {
        channel.pluginState = defaultZezadState();
        channel.sample = wave.path();
        inst.prepare (44100.0);
        inst.configure (channel, 120.0);
    }

    void apply() { inst.configure (channel, 120.0); }
};

TEST (ZezadInstrument, WaveFiles)
{
    WaveFile good;
    EXPECT_EQ (zezad::loadWaveFile (good.path()).size(), 8192u);
    WaveFile shortFile (32767);
    EXPECT_TRUE (zezad::loadWaveFile (shortFile.path()).empty());
    WaveFile poisoned (32768, true);
    EXPECT_TRUE (zezad::loadWaveFile (poisoned.path()).empty());
    EXPECT_TRUE (zezad::loadWaveFile ("").empty());
    EXPECT_TRUE (zezad::loadWaveFile ("relative/path.saw").empty());

    ZezadInstrument silent;
    silent.prepare (44100.0);
    ChannelDef ch;
    ch.pluginState = defaultZezadState();
    ch.sample = poisoned.path();
    silent.configure (ch, 120.0);
    silent.noteOn (60, 1.0f);
    EXPECT_FALSE (silent.hasEngine());
    EXPECT_TRUE (silent.isSilent());
}

TEST (ZezadInstrument, DefaultPatchPlaysAnOctaveBelowTheKey)
{
    Zezad z;
    z.inst.noteOn (69, 1.0f);
    ASSERT_TRUE (z.inst.hasEngine());
    const auto out = renderBlocks (z.inst, 22050);
    // Transpose 0.5 is -12 semitones: key 69 sounds at 220 Hz, give or take the slow drift.
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 4410), 220.0, 220.0 * 0.01);
    EXPECT_GT (rms (out.left, 4410), 0.01);
    EXPECT_TRUE (std::isfinite (rms (out.left)));
    EXPECT_EQ (z.inst.currentEngine()->heldVelocityOf (69) * 127.0f, 127.0f);
}

TEST (ZezadInstrument, VelocityLevelsAndRelease)
{
    Zezad z;
    z.inst.noteOn (60, 0.5f);
    EXPECT_NEAR (z.inst.currentEngine()->heldVelocityOf (60) * 127.0f, 64.0f, 1.0e-3);
    renderBlocks (z.inst, 4410);
    z.inst.noteOff (60);
    renderBlocks (z.inst, 44100);
    EXPECT_TRUE (z.inst.isSilent());
}

TEST (ZezadInstrument, ReleaseFallsExponentiallyOverTheReleaseTime)
{
    // "Release" 0.5 is 0.35 x 50 x 0.5^5 + 0.02 = 0.566875 s; the level falls by e^-8.82 over it.
    Zezad z;
    setSlot (z.channel.pluginState, 5, 0.5f);
    z.apply();
    z.inst.noteOn (69, 1.0f);
    const auto held = renderBlocks (z.inst, 22050);
    z.inst.noteOff (69);
    const auto out = renderBlocks (z.inst, 44100);
    const double release = 0.566875, before = rms (held.left, 17640, 22050);
    const auto levelAt = [&out] (double seconds)
    {
        const auto centre = (size_t) (seconds * 44100.0);
        return rms (out.left, centre - 441, centre + 441);
    };
    EXPECT_NEAR (levelAt (0.1) / before, std::exp (-8.82 * 0.1 / release), 0.04);
    EXPECT_NEAR (levelAt (0.2) / before, std::exp (-8.82 * 0.2 / release), 0.02);
    EXPECT_LT (levelAt (release) / before, 0.001);
    EXPECT_TRUE (z.inst.isSilent());
}

TEST (ZezadInstrument, DelayEchoesAfterItsSixteenthNotes)
{
    // "Delay left" and "Delay right" 1 are eight sixteenths: one second at 120 BPM.
    Zezad z;
    for (auto [slot, value] : { std::pair { 57, 1.0f }, { 58, 1.0f }, { 59, 1.0f }, { 60, 0.0f }, { 61, 0.0f }, { 64, 1.0f } })
        setSlot (z.channel.pluginState, slot, value);
    z.apply();
    z.inst.noteOn (69, 1.0f);
    auto out = renderBlocks (z.inst, 2205);
    z.inst.noteOff (69);
    const auto rest = renderBlocks (z.inst, 66150);
    out.left.insert (out.left.end(), rest.left.begin(), rest.left.end());
    const double note = rms (out.left, 0, 2205);
    EXPECT_LT (rms (out.left, 8820, 42336), note * 0.01);
    size_t echo = 8820;
    while (echo < out.left.size() && std::abs (out.left[echo]) < note * 0.2)
        ++echo;
    EXPECT_NEAR ((double) echo / 44100.0, 1.0, 0.02);
    EXPECT_NEAR (rms (out.left, 44100, 46305) / note, 1.0, 0.3);
}

TEST (ZezadInstrument, VelocityBelowTheFirstLevelStartsNothing)
{
    // A channel velocity under 1/128 maps to level 0: the key is released instead of started.
    Zezad z;
    z.inst.noteOn (60, 0.007f);
    const auto quiet = renderBlocks (z.inst, 4410);
    EXPECT_EQ (peak (quiet.left), 0.0);
    EXPECT_EQ (z.inst.currentEngine()->voiceCount(), 0);
    z.inst.noteOn (60, 0.01f);
    const auto soft = renderBlocks (z.inst, 4410);
    EXPECT_GT (peak (soft.left), 0.0);
}

TEST (ZezadInstrument, QuickParameterChangeKeepsTheEngine)
{
    Zezad z;
    z.inst.noteOn (60, 1.0f);
    renderBlocks (z.inst, 512);
    const auto* before = z.inst.currentEngine();
    setSlot (z.channel.pluginState, 27, 0.2f); // cutoff down
    z.apply();
    const auto out = renderBlocks (z.inst, 8192);
    EXPECT_EQ (z.inst.currentEngine(), before);
    EXPECT_EQ (z.inst.currentEngine()->voiceCount(), 1);
    EXPECT_GT (rms (out.left, 4096), 0.0);

    z.channel.pluginState.push_back (1); // a change past the slots rebuilds
    z.channel.pluginState[4] = (std::uint8_t) 389 & 0xff;
    z.apply();
    renderBlocks (z.inst, 64);
    EXPECT_NE (z.inst.currentEngine(), nullptr);
    EXPECT_EQ (z.inst.currentEngine()->voiceCount(), 0);
}

TEST (ZezadInstrument, MonoGlidesLegatoAndReturnsToTheHeldKey)
{
    Zezad z;
    setSlot (z.channel.pluginState, 8, 1.0f);   // mono
    setSlot (z.channel.pluginState, 11, 0.2f);  // a short glide
    setSlot (z.channel.pluginState, 2, 0.3f);   // a slow attack a new note would restart
    z.apply();
    z.inst.noteOn (69, 1.0f);
    const auto first = renderBlocks (z.inst, 44100);
    z.inst.noteOn (76, 1.0f);
    const auto second = renderBlocks (z.inst, 22050);
    EXPECT_EQ (z.inst.currentEngine()->voiceCount(), 1);
    z.inst.noteOff (76);
    const auto back = renderBlocks (z.inst, 22050);

    EXPECT_NEAR (zeroCrossingHz (first.left, 44100.0, 4410), 220.0, 2.2);
    EXPECT_NEAR (zeroCrossingHz (second.left, 44100.0, 8820), 220.0 * std::pow (2.0, 7.0 / 12.0), 3.3);
    EXPECT_NEAR (zeroCrossingHz (back.left, 44100.0, 8820), 220.0, 2.2);
    // Legato: no new attack, so the level runs on without a dip or a jump.
    EXPECT_NEAR (rms (second.left, 0, 2205) / rms (first.left, 41895, 44100), 1.0, 0.25);
    EXPECT_LT (rms (first.left, 0, 2205), rms (first.left, 41895, 44100) * 0.5);

    // Switching to mono while keys are held releases them first.
    Zezad poly;
    poly.inst.noteOn (60, 1.0f);
    renderBlocks (poly.inst, 256);
    setSlot (poly.channel.pluginState, 8, 1.0f);
    poly.apply();
    renderBlocks (poly.inst, 256);
    EXPECT_EQ (poly.inst.currentEngine()->heldVelocityOf (60), 0.0f);
}

TEST (ZezadInstrument, UnisonVoicesFillThePolyphony)
{
    Zezad z;
    setSlot (z.channel.pluginState, 14, 1.0f); // 8 voices a note
    z.apply();
    for (int k = 0; k < 3; ++k)
        z.inst.noteOn (60 + k, 1.0f);
    renderBlocks (z.inst, 256);
    EXPECT_EQ (z.inst.currentEngine()->voiceCount(), 24);
    z.inst.noteOn (70, 1.0f);
    EXPECT_EQ (z.inst.currentEngine()->voiceCount(), 24);
}

TEST (ZezadInstrument, EffectsRingOnAfterTheNote)
{
    Zezad z;
    for (int slot : { 47, 51, 57, 65 })
        setSlot (z.channel.pluginState, slot, 1.0f);
    z.apply();
    z.inst.noteOn (60, 1.0f);
    renderBlocks (z.inst, 4410);
    z.inst.noteOff (60);
    const auto out = renderBlocks (z.inst, 44100);
    EXPECT_TRUE (std::isfinite (rms (out.left)));
    EXPECT_GT (rms (out.left, 22050, 30000), 1.0e-5); // delay and reverb tails
    EXPECT_FALSE (z.inst.isSilent());
}

TEST (ZezadInstrument, ArpeggiatorRepeatsAHeldKey)
{
    Zezad z;
    setSlot (z.channel.pluginState, 70, 1.0f);
    setSlot (z.channel.pluginState, 4, 0.0f); // sustain 0: each step decays
    setSlot (z.channel.pluginState, 3, 0.3f);
    z.apply();
    z.inst.noteOn (60, 1.0f);
    const auto out = renderBlocks (z.inst, 44100);
    // Steps of a sixteenth at 120 BPM: the level rises again every 0.125 s.
    const double a = rms (out.left, 5000, 5500), b = rms (out.left, 10500, 11000);
    EXPECT_GT (a, 0.0);
    EXPECT_GT (b, 0.0);
    z.inst.noteOff (60);
    renderBlocks (z.inst, 44100);
    EXPECT_EQ (z.inst.currentEngine()->voiceCount(), 0);
}

TEST (ZezadInstrument, DamagedSlotsNeverBreakRendering)
{
    std::mt19937 rng (17);
    for (int round = 0; round < 40; ++round)
    {
        auto state = defaultZezadState();
        for (int k = 0; k < 12; ++k)
        {
            std::uint32_t bits = rng();
            float v;
            std::memcpy (&v, &bits, 4);
            if (k % 3 == 0)
                v = (float) (rng() % 200) / 100.0f;
            setSlot (state, (int) (rng() % 96), v);
        }
        Zezad z;
        z.channel.pluginState = state;
        z.apply();
        z.inst.noteOn (60, 1.0f);
        z.inst.noteOn (64, 0.7f);
        const auto held = renderBlocks (z.inst, 2048);
        z.inst.noteOff (60);
        const auto released = renderBlocks (z.inst, 2048);
        // Whatever the slots hold, the sound stays a number.
        for (const auto* part : { &held, &released })
            for (const auto* channel : { &part->left, &part->right })
                for (float x : *channel)
                    ASSERT_TRUE (std::isfinite (x)) << "round " << round;
    }
}
TEST (ZezadInstrument, DamagedUnisonDetuneReadsAsItsLimit)
{
    // The unison pitch shift reads the stored unison slots as every slot is read, limited to
    // 0..1 with a damaged value as 0, so a state with a huge detune plays as one at its limit.
    const auto play = [] (float detune)
    {
        Zezad z;
        setSlot (z.channel.pluginState, 14, 1.0f); // eight unison voices
        setSlot (z.channel.pluginState, 15, detune);
        z.apply();
        z.inst.noteOn (60, 1.0f);
        return renderBlocks (z.inst, 4096).left;
    };
    const std::pair<float, float> cases[] = { { 1.0e12f, 1.0f }, { -2.0e12f, 0.0f }, { NAN, 0.0f }, { INFINITY, 0.0f } };
    for (const auto& [damaged, limit] : cases)
    {
        const auto out = play (damaged);
        EXPECT_EQ (out, play (limit)) << damaged;
        EXPECT_GT (rms (out), 0.001) << damaged;
    }
}
} // namespace
} // namespace kelv
