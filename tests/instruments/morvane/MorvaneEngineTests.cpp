// The additive morphing engine: loading, voice allocation, morphing, the modulation matrix, the
// partial limit, loop wrapping and the noise source, measured on the engine's own output.
#include "instruments/Instrument.h"
#include "instruments/morvane/MorvaneEngine.h"
#include "MorvaneFixture.h"
#include "tests/instruments/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace morvanetest;
using morvane::MorvaneEngine;

/** An engine loaded from a patch that the holder keeps alive. */
struct LoadedEngine
{
    explicit LoadedEngine (MorvanePatch p, double rate = 44100.0, std::shared_ptr<morvane::NoiseSample> noise = nullptr)
        : patch (std::move (p)), engine (makeMorvaneEngine())
    {
        engine->loadPatch (patch, std::move (noise), rate, 120.0);
    }

    test::Stereo render (int n, int block = 256)
    {
        test::Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        for (int at = 0; at < n; at += block)
            engine->render (s.left.data() + at, s.right.data() + at, std::min (block, n - at));
        return s;
    }

    MorvanePatch patch;
    std::unique_ptr<MorvaneEngine> engine;
};

TEST (MorvaneEngine, LoadingTurnsParametersIntoEngineValues)
{
    struct VoicesRow
    {
        double p3;
        int limit;
        bool mono;
    };
    for (const auto& row : { VoicesRow { 0.0, 1, true }, VoicesRow { 31.0, 32, false }, VoicesRow { 40.0, 32, false },
                             VoicesRow { -3.0, 32, false }, VoicesRow { std::nan (""), 1, true } })
    {
        auto p = plainPatch();
        p.params[3] = row.p3;
        LoadedEngine e (p);
        EXPECT_EQ (e.engine->voiceLimit, row.limit) << row.p3;
        EXPECT_EQ (e.engine->mono, row.mono) << row.p3;
    }
    auto p = plainPatch();
    LoadedEngine plain (p);
    EXPECT_EQ (plain.engine->tune, 0.0);
    EXPECT_EQ (plain.engine->glideTime, (double) 9.9999997e-5f);
    EXPECT_NEAR (plain.engine->masterGain, 1.0, 1.0e-6);
    p.params[5] = 1.0;
    EXPECT_EQ (LoadedEngine (p).engine->transpose, 24);

    const auto fresh = makeMorvaneEngine();
    EXPECT_EQ (fresh->sampleRate, 44100.0);
    EXPECT_EQ (fresh->lastKey, -1);
    EXPECT_EQ (fresh->randomState, 2222u);
    EXPECT_EQ (fresh->outputGainLeft, 0.5);
    EXPECT_TRUE (fresh->voices.empty());
}

TEST (MorvaneEngine, LineLengthsAndRampsFollowTheSampleRate)
{
    struct Row
    {
        double rate;
        int chorus[3], delay, ramp;
    };
    for (const auto& row : { Row { 48000.0, { 1055, 819, 959 }, 96000, 139 }, Row { 44100.0, { 970, 753, 881 }, 88200, 127 } })
    {
        LoadedEngine e (plainPatch(), row.rate);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ (e.engine->chorusLines[i].length, row.chorus[i]) << row.rate;
        EXPECT_EQ (e.engine->delayLines[0].length, row.delay);
        EXPECT_EQ (e.engine->voices.at (0).rampLength, row.ramp);
        EXPECT_EQ (e.engine->voices.size(), 32u);
        EXPECT_EQ (e.engine->outputGainLeft, 0.5);
    }
}

TEST (MorvaneEngine, WrapPositionModes)
{
    struct Row
    {
        double x;
        int a, b, mode;
        double expected;
    };
    for (const auto& r : { Row { 25.0, 10, 20, 0, 25.0 }, Row { 25.0, 10, 20, 1, 15.0 }, Row { 20.0, 10, 20, 1, 20.0 },
                           Row { 5.0, 10, 20, 1, 5.0 }, Row { 30.0, 10, 10, 1, 10.0 }, Row { 15.0, 10, 20, 3, 15.0 },
                           Row { 23.0, 10, 20, 3, 17.0 }, Row { 33.0, 10, 20, 3, 13.0 }, Row { 43.0, 10, 20, 3, 17.0 },
                           Row { 15.0, 10, 20, 2, 15.0 }, Row { 25.0, -10, 20, 2, -5.0 }, Row { 25.0, 10, 20, 9, 25.0 } })
        EXPECT_DOUBLE_EQ (morvane::morvaneWrapPosition (r.x, r.a, r.b, r.mode), r.expected) << r.x << " mode " << r.mode;
}

TEST (MorvaneEngine, PartialsAboveTheLimitAreMuted)
{
    // Every partial at full level; a 1000 Hz fundamental at 44.1 kHz (limit 19999.35 Hz).
    auto p = plainPatch();
    p.sounds[0].zones[0].frames[0].partialLevels.fill (1.0f);
    LoadedEngine e (p);
    e.engine->noteOn (69, 1.0, 1.0, 0.0, 1200.0 * std::log2 (1000.0 / 440.0));
    e.render (2048);
    const auto& bank = e.engine->voices[0].bank;
    EXPECT_GE (bank.slotOf[18], 0) << "19000 Hz sounds";
    EXPECT_EQ (bank.slotOf[19], -1) << "20000 Hz is muted";
    EXPECT_EQ (bank.activeCount, 19);
}

/** Four sounds, each a single partial: A the 1st, B the 2nd, C the 3rd, D the 4th. */
MorvanePatch fourSounds (unsigned morphMode)
{
    auto p = plainPatch();
    for (size_t s = 0; s < 4; ++s)
    {
        p.sounds[s].zones = p.sounds[0].zones;
        auto& levels = p.sounds[s].zones[0].frames[0].partialLevels;
        levels.fill (0.0f);
        levels[s] = 1.0f;
    }
    p.morph.morphMode = morphMode;
    return p;
}

/** Levels of the four harmonics of a 220 Hz note. */
std::array<double, 4> harmonics (LoadedEngine& e)
{
    e.engine->noteOn (57, noteVelocityLevel (1.0f), 1.0, 0.0, 0.0); // velocity index 127: velocity 1
    const auto out = e.render (22050);
    std::array<double, 4> h {};
    for (size_t s = 0; s < 4; ++s)
        h[s] = test::toneLevel (out.left, 220.0 * (double) (s + 1), 44100.0, 4410, 22050);
    return h;
}

TEST (MorvaneEngine, MorphModesAndPadCornersChooseTheSounds)
{
    {
        auto p = fourSounds (2);
        p.morph.soundMute[1] = true;
        p.morph.soundLevel[1] = 0.0;
        LoadedEngine only (p);
        const auto h = harmonics (only);
        EXPECT_GT (h[1], 0.05) << "mode 2 plays sound B whatever its level and mute";
        EXPECT_LT (h[0] + h[2] + h[3], 1.0e-4);
    }
    for (double corner : { 0.0, 1.0 })
    {
        auto p = fourSounds (0);
        p.morphPath = { { corner, corner, 100 } };
        LoadedEngine pad (p);
        const auto h = harmonics (pad);
        const size_t loud = corner == 0.0 ? 3 : 1; // (0, 0) is sound D, (1, 1) sound B
        for (size_t s = 0; s < 4; ++s)
            if (s == loud)
                EXPECT_GT (h[s], 0.05) << corner;
            else
                EXPECT_LT (h[s], 1.0e-4) << corner << " " << s;
    }
}

TEST (MorvaneEngine, MatrixRowsAddTheirAmount)
{
    // Velocity (source 2) to the level of sound A (destination 32); sound A's own level is 0.
    for (double amount : { 0.5, 1.0 })
    {
        auto p = fourSounds (0);
        p.morphPath = { { 0.0, 1.0, 100 } }; // the pad corner of sound A
        p.morph.soundLevel[0] = 0.0;
        p.matrix[3] = { 2, 32, amount };
        LoadedEngine e (p);
        const auto h = harmonics (e);
        if (amount == 0.5)
            EXPECT_LT (h[0], 1.0e-4) << "amount 0.5 contributes nothing";
        else
            EXPECT_NEAR (h[0], 0.5 * std::cos (0.7853981633974483) * 0.5 * (1.0 - 220.0 / 19999.35 * 0.6), 0.002);
        EXPECT_EQ (e.engine->voices[0].matrix.dest[32], amount == 0.5 ? 0.0f : 1.0f);
    }
}

TEST (MorvaneEngine, VoicesAreTakenOldestFirstReleasedBeforeHeld)
{
    auto p = plainPatch();
    p.params[3] = 2.0; // three voices
    LoadedEngine e (p);
    auto& eng = *e.engine;
    for (int k : { 60, 62, 64 })
        eng.noteOn (k, 1.0, 1.0, 0.0, 0.0);
    e.render (512);
    eng.noteOn (65, 1.0, 1.0, 0.0, 0.0);
    EXPECT_EQ (eng.voices[0].key, 65) << "all held: the oldest";
    eng.noteOff (64);
    eng.noteOn (67, 1.0, 1.0, 0.0, 0.0);
    EXPECT_EQ (eng.voices[2].key, 67) << "the released one before older held ones";
    EXPECT_EQ (eng.voices[1].key, 62);

    eng.noteOn (70, 0.0, 1.0, 0.0, 0.0);
    EXPECT_EQ (eng.keyHasPitch[70], 1) << "velocity 0 sets the key tables";
    EXPECT_EQ (eng.activeVoiceCount(), 3);
    for (const auto& v : eng.voices)
        EXPECT_NE (v.key, 70) << "but starts no voice";
}

TEST (MorvaneEngine, MonoGlidesToTheNearestHeldKey)
{
    auto p = plainPatch();
    p.params[3] = 0.0;
    p.params[1] = 0.3; // glide 27 ms
    LoadedEngine e (p);
    auto& eng = *e.engine;
    eng.noteOn (60, 1.0, 1.0, 0.0, 0.0);
    eng.noteOn (64, 1.0, 1.0, 0.0, 0.0);
    eng.noteOn (56, 1.0, 1.0, 0.0, 0.0);
    e.render (4410);
    eng.noteOff (56);
    EXPECT_EQ (eng.voices[0].key, 60) << "60 and 64 are held; 60 is nearer";
    EXPECT_EQ (eng.voices[0].released, 0);
    const auto out = e.render (22050);
    EXPECT_NEAR (test::zeroCrossingHz (out.left, 44100.0, 11025), 440.0 * std::pow (2.0, (60 - 69) / 12.0), 0.5);
    EXPECT_EQ (eng.activeVoiceCount(), 1);
}

TEST (MorvaneEngine, ZeroSustainEndsTheNoteWhileHeld)
{
    LoadedEngine e (plainPatch (0.0, 0.3, 0.0, 0.3));
    e.engine->noteOn (69, 1.0, 1.0, 0.0, 0.0);
    const auto out = e.render (44100);
    // Decay 0.3^3 * 30 = 0.81 s, then the voice ends without a note-off.
    EXPECT_FALSE (e.engine->anyVoiceActive());
    EXPECT_EQ (test::peak (out.left, (size_t) (44100 * 0.83)), 0.0);
    EXPECT_GT (test::peak (out.left, 4410, 8820), 0.05);
}

TEST (MorvaneEngine, NoiseLoopModes)
{
    auto noise = std::make_shared<morvane::NoiseSample>();
    noise->frames = 2000;
    noise->loopStart = 500;
    noise->loopEnd = 1500;
    noise->sampleRate = 44100.0;
    noise->data[0].assign (2004, 0.0f);
    for (int i = 0; i < 2000; ++i)
        noise->data[0][(size_t) i] = 0.5f * (float) std::sin (2.0 * 3.141592653589793 * 3000.0 * i / 44100.0);
    for (int mode : { 0, 1, 3 })
    {
        auto p = plainPatch();
        p.sounds[0].zones[0].frames[0].partialLevels[0] = 0.0f;
        p.noiseSpeed = 0.5;
        p.noiseLoopMode = mode;
        p.params[36] = 1.0;
        p.params[37] = 0.5;
        LoadedEngine e (p, 44100.0, noise);
        e.engine->noteOn (69, 1.0, 1.0, 0.0, 0.0);
        const auto out = e.render (22050);
        EXPECT_GT (test::peak (out.left, 0, 2000), 0.05) << mode;
        const double late = test::peak (out.left, 4410);
        if (mode == 0)
            EXPECT_EQ (late, 0.0) << "played once";
        else
            EXPECT_GT (late, 0.05) << mode;
        if (mode == 3)
        {
            // Back and forth between the loop points: the position never leaves them once inside.
            const auto& v = e.engine->voices[0];
            EXPECT_GE (v.noisePosition, 499.0);
            EXPECT_LE (v.noisePosition, 1501.0);
        }
    }
}
} // namespace
} // namespace kelv
