// The FM engine rendering real notes: pitch, level, envelope timing, velocity, release to silence,
// modulation, unison, stealing, portamento, block splits and allocation, measured on its output.
#include "instruments/ziveda/ZivedaEngine.h"
#include "instruments/ziveda/ZivedaState.h"
#include "tests/instruments/TestSignals.h"
#include "tests/support/AllocationCounting.h"
#include "tests/support/ZeroCrossings.h"
#include "ZivedaSoundFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <tuple>

namespace kelv::ziveda
{
namespace
{
using test::ZivedaSound;
using test::zeroCrossingHz;

constexpr double c5 = 523.251130601197;
constexpr double centre = 0.70710678118654757; // each side of a centred voice

std::unique_ptr<Synth> makeEngine (const ZivedaSound& sound, double rate = 44100.0, bool highQuality = false)
{
    auto synth = std::make_unique<Synth>();
    synth->prepare (rate, highQuality, 512);
    auto patch = parsePatch (sound.state());
    EXPECT_NE (patch, nullptr);
    synth->setPatch (patch);
    return synth;
}

NoteEvent note (int key, float velocity = 0.78125f)
{
    NoteEvent e;
    e.key = (float) key;
    e.velocity = velocity;
    return e;
}

struct Output
{
    std::vector<float> left, right;
};

Output render (Synth& synth, int n, int block = 256, Output into = {})
{
    const size_t start = into.left.size();
    into.left.resize (start + (size_t) n, 0.0f);
    into.right.resize (start + (size_t) n, 0.0f);
    for (int done = 0; done < n; done += block)
    {
        const int len = std::min (block, n - done);
        synth.render (into.left.data() + start + done, into.right.data() + start + done, len, 1.0f, 0.0f);
    }
    return into;
}

/** RMS over a window given in seconds. */
double rmsAt (const std::vector<float>& x, double rate, double from, double to)
{
    return test::rms (x, (size_t) (from * rate), (size_t) (to * rate));
}

} // namespace

TEST (ZivedaEngine, SineNotesGiveTheirPitchAndLevelAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int key : { 48, 60, 69 })
        {
            auto synth = makeEngine (ZivedaSound {}, rate);
            synth->startNote (note (key));
            const auto out = render (*synth, (int) (0.3 * rate));
            const double hz = c5 * std::pow (2.0, (key - 60) / 12.0);
            EXPECT_NEAR (zeroCrossingHz (out.left, rate, (size_t) (0.05 * rate)), hz, hz * 0.001) << rate << " " << key;
            EXPECT_NEAR (test::toneLevel (out.left, hz, rate, (size_t) (0.1 * rate), (size_t) (0.1 * rate) + (size_t) (rate / hz * 20)), centre, 0.005);
            EXPECT_NEAR (test::rms (out.right, (size_t) (0.1 * rate)), centre / std::sqrt (2.0), 0.003);
        }
}

TEST (ZivedaEngine, OversamplingAndControlRatesFollowTheSettings)
{
    struct Case
    {
        double rate;
        int oversampling, accuracy;
        int factor, period;
    };
    for (const auto& c : { Case { 48000.0, 3, 0, 8, 836 }, Case { 44100.0, 0, 1, 1, 8 }, Case { 44100.0, 0, 0, 1, 96 }, Case { 48000.0, 2, 0, 4, 416 },
                           Case { 44100.0, 4, 0, 16, 1536 } })
    {
        ZivedaSound s;
        s.params[195] = c.oversampling;
        s.params[193] = c.accuracy;
        auto synth = makeEngine (s, c.rate);
        EXPECT_EQ (synth->engine->factor, c.factor);
        EXPECT_EQ (synth->engine->controlPeriod, c.period);
        EXPECT_EQ (synth->engine->effects.effectExponent, std::min (c.oversampling, 2));
        synth->startNote (note (69));
        const auto out = render (*synth, (int) (0.2 * c.rate), 300);
        EXPECT_NEAR (zeroCrossingHz (out.left, c.rate, (size_t) (0.05 * c.rate)), 880.0, 0.9);
        EXPECT_NEAR (test::rms (out.left, (size_t) (0.1 * c.rate)), 0.5, 0.005) << c.oversampling;
    }
    // The export settings apply when rendering in high quality.
    ZivedaSound s;
    s.params[196] = 2;
    s.params[194] = 1;
    EXPECT_EQ (makeEngine (s, 44100.0, true)->engine->factor, 4);
    EXPECT_EQ (makeEngine (s, 44100.0, true)->engine->controlPeriod, 32);
    EXPECT_EQ (makeEngine (s, 44100.0, false)->engine->factor, 1);
}

TEST (ZivedaEngine, EnvelopeTimesLevelsAndReleaseToSilence)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        ZivedaSound s;
        s.volumeEnvelope (0, 0.05, 0.1, 0.5, 0.2);
        auto synth = makeEngine (s, rate);
        synth->startNote (note (60));
        auto out = render (*synth, (int) (0.5 * rate), 128);
        for (auto* v : synth->engine->voices)
            v->release();
        out = render (*synth, (int) (0.5 * rate), 128, out);

        // Attack: about halfway at 25 ms, at the peak by 50 ms; the decay settles on half.
        const double peak = centre / std::sqrt (2.0);
        EXPECT_NEAR (rmsAt (out.left, rate, 0.020, 0.030), peak * 0.5, peak * 0.08) << rate;
        EXPECT_NEAR (rmsAt (out.left, rate, 0.048, 0.052), peak, peak * 0.06);
        EXPECT_NEAR (rmsAt (out.left, rate, 0.2, 0.5), peak * 0.5, peak * 0.01);
        // Release: half way down after 100 ms, silent after 200 ms, and the voice is gone.
        EXPECT_NEAR (rmsAt (out.left, rate, 0.59, 0.61), peak * 0.25, peak * 0.04);
        const auto quietFrom = test::silentFrom (out.left, 1.0e-5f);
        EXPECT_NEAR ((double) quietFrom / rate, 0.7, 0.01);
        EXPECT_FALSE (synth->engine->hasVoices());
        const auto tail = render (*synth, 1000);
        EXPECT_EQ (test::peak (tail.left) + test::peak (tail.right), 0.0);
    }
}

TEST (ZivedaEngine, VelocityScalesTheGainWhenTheSoundAsksForIt)
{
    for (bool follow : { false, true })
        for (float velocity : { 0.2f, 0.5f, 1.0f })
        {
            ZivedaSound s;
            s.extra[5] = follow ? 1 : 0;
            auto synth = makeEngine (s);
            synth->startNote (note (60, velocity));
            const auto out = render (*synth, 8820);
            const double expected = follow ? (std::pow (11.0, 1.28 * velocity) - 1.0) / 10.0 : 1.0;
            EXPECT_NEAR (test::rms (out.left, 4410) / (centre / std::sqrt (2.0)), expected, expected * 0.01) << follow << " " << velocity;
        }
}

TEST (ZivedaEngine, RingAndFrequencyModulation)
{
    const double rate = 44100.0;
    const auto spectrum = [&] (const ZivedaSound& s) {
        auto synth = makeEngine (s, rate);
        synth->startNote (note (60));
        const auto out = render (*synth, 22050);
        std::array<double, 4> levels {};
        for (int h = 1; h <= 4; ++h)
            levels[(size_t) h - 1] = test::toneLevel (out.left, c5 * h, rate, 4410, 4410 + 16 * 4410 / 16);
        return std::make_pair (levels, out.left);
    };
    // Operator 2 at twice the pitch ring-modulates operator 1: the sum and difference tones.
    ZivedaSound ring;
    ring.harmonic (1, 0, 1.0f).shapeI32 (1, 2076, 128).ratio (1, 40000).rm (0, 1, 256);
    const auto [ringLevels, ringOut] = spectrum (ring);
    EXPECT_NEAR (ringLevels[0], centre / 2.0, 0.01);
    EXPECT_NEAR (ringLevels[2], centre / 2.0, 0.01);
    EXPECT_LT (ringLevels[1], 0.005);
    ZivedaSound inverted = ring;
    inverted.rm (0, 1, -256);
    const auto invertedOut = spectrum (inverted).second;
    for (size_t i = 4410; i < 4500; ++i)
        EXPECT_NEAR (invertedOut[i], -ringOut[i], 1.0e-5);

    // Operator 2 at the same pitch modulating operator 1's phase makes harmonics a sine lacks.
    ZivedaSound plain;
    const auto plainLevels = spectrum (plain).first;
    ZivedaSound fm;
    fm.harmonic (1, 0, 1.0f).shapeI32 (1, 2076, 128).fm (0, 1, 128);
    const auto fmLevels = spectrum (fm).first;
    EXPECT_LT (plainLevels[1], 0.01);
    EXPECT_GT (fmLevels[1], 0.05);
    EXPECT_LT (fmLevels[0], plainLevels[0]);
}

TEST (ZivedaEngine, UnisonLayoutDetunesPansAndWeighsLayers)
{
    ZivedaSound s;
    s.params[173] = 3;
    s.params[176] = 128;
    s.params[175] = 0;
    auto synth = makeEngine (s);
    synth->startNote (note (60));
    const auto& voices = synth->engine->voices;
    ASSERT_EQ (voices.size(), 3u);
    const double scale = (std::sqrt (11.0) - 1.0) * 5.0;
    const double layer = 1.0 - (std::pow (3.0, 2.0 / 3.0) - 1.0) / 2.0;
    EXPECT_NEAR (1200.0 * std::log2 (voices[0]->detuneRatio), 0.877 * scale, 0.01);
    EXPECT_NEAR (1200.0 * std::log2 (voices[1]->detuneRatio), 0.0, 1.0e-6);
    EXPECT_NEAR (1200.0 * std::log2 (voices[2]->detuneRatio), 0.929 * scale, 0.01);
    EXPECT_NEAR (voices[0]->unisonGain, 0.0, 1.0e-6);
    EXPECT_NEAR (voices[1]->unisonGain, 2.0 * layer, 1.0e-5);
    EXPECT_NEAR (voices[2]->unisonGain, 0.0, 1.0e-6);

    // A sub layer an octave down, heard at half level beside the main layer.
    ZivedaSound sub;
    sub.params[177] = 64;
    auto subSynth = makeEngine (sub);
    subSynth->startNote (note (60));
    ASSERT_EQ (subSynth->engine->voices.size(), 2u);
    const auto out = render (*subSynth, 22050);
    EXPECT_NEAR (test::toneLevel (out.left, c5, 44100.0, 4410, 4410 + 8820), centre * 0.5, 0.005);
    EXPECT_NEAR (test::toneLevel (out.left, c5 / 2.0, 44100.0, 4410, 4410 + 8820), centre * 0.5, 0.005);
}

TEST (ZivedaEngine, PoolSizeStealingAndMono)
{
    struct Case
    {
        int unison, sub;
        size_t pool;
    };
    for (const auto& c : { Case { 1, 0, 32 }, Case { 2, 0, 32 }, Case { 9, 1, 288 }, Case { 3, 0, 48 } })
    {
        ZivedaSound s;
        s.params[173] = c.unison;
        s.params[177] = c.sub;
        EXPECT_EQ (makeEngine (s)->engine->voicePool.size(), c.pool) << c.unison;
    }

    auto synth = makeEngine (ZivedaSound {});
    for (int k = 0; k < 33; ++k)
        synth->startNote (note (30 + k));
    ASSERT_EQ (synth->engine->voices.size(), 32u);
    EXPECT_EQ (synth->engine->voices.front()->key, 31); // the oldest note made room at once

    // One note at a time: the second note fades the first out, which then leaves the list.
    auto mono = makeEngine (ZivedaSound {});
    mono->noteLimit = 1;
    mono->startNote (note (60));
    render (*mono, 512);
    mono->startNote (note (67));
    EXPECT_EQ (mono->engine->voices.front()->state, 9);
    const auto out = render (*mono, 4410);
    ASSERT_EQ (mono->engine->voices.size(), 1u);
    EXPECT_EQ (mono->engine->voices.front()->key, 67);
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 2205), c5 * std::pow (2.0, 7.0 / 12.0), 1.0);
}

TEST (ZivedaEngine, PortamentoGlidesFromThePreviousNote)
{
    ZivedaSound s;
    auto& pitch = s.sections[0].articulators[3].curveA;
    pitch.enabled = 1;
    pitch.points = { { 0.0, 0.5 }, { 0.2, 0.5 } }; // 100 ms from the start level to the key
    pitch.markerA = 1;
    s.sections[0].values[2] = 1200;
    struct Case
    {
        bool patchPorta;
        int flags;
        bool glides;
    };
    for (const auto& c : { Case { false, 14, true }, Case { true, 0, true }, Case { true, 14, false }, Case { false, 0, false } })
    {
        auto sound = s;
        sound.extra[1] = c.patchPorta ? 1 : 0;
        auto synth = makeEngine (sound);
        synth->noteLimit = 1;
        auto first = note (48);
        first.flags = c.flags;
        synth->startNote (first); // the first note after loading never glides
        auto early = render (*synth, 882);
        EXPECT_NEAR (zeroCrossingHz (early.left, 44100.0), c5 / 2.0, 2.0);
        auto second = note (60);
        second.flags = c.flags;
        synth->startNote (second);
        render (*synth, 512); // the first note fades
        const auto out = render (*synth, 13230);
        const double start = zeroCrossingHz (out.left, 44100.0, 0, 1323);
        EXPECT_EQ (start < c5 * 0.8, c.glides) << c.patchPorta << " " << c.flags << " " << start;
        EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 6615), c5, 1.0);
    }
}

TEST (ZivedaEngine, BlockSplitsGiveTheSameOutput)
{
    const auto play = [] (int block) {
        auto synth = makeEngine (test::richZivedaSound());
        Output out;
        synth->startNote (note (57, 0.9f));
        out = render (*synth, 3000, block, out);
        synth->startNote (note (64, 0.6f));
        out = render (*synth, 5000, block, out);
        for (auto* v : synth->engine->voices)
            v->release();
        return render (*synth, 20000, block, out);
    };
    const auto reference = play (256);
    ASSERT_GT (test::rms (reference.left), 0.01);
    for (int block : { 1, 17, 512, 1000, 4096 })
    {
        const auto other = play (block);
        double worst = 0.0;
        for (size_t i = 0; i < reference.left.size(); ++i)
            worst = std::max ({ worst, (double) std::abs (other.left[i] - reference.left[i]), (double) std::abs (other.right[i] - reference.right[i]) });
        EXPECT_LT (worst, 1.0e-6) << block;
    }
}

TEST (ZivedaEngine, PlayingAllocatesNothing)
{
    const auto sound = test::busyZivedaSound();
    auto synth = makeEngine (sound, 48000.0);
    std::vector<float> l (512), r (512);
    test::countAllocationsOnThisThread (true);
    test::countedAllocations = 0;
    for (int round = 0; round < 4; ++round)
    {
        synth->startNote (note (40 + 7 * round));
        synth->startNote (note (60 + round, 0.3f));
        for (int b = 0; b < 40; ++b)
            synth->render (l.data(), r.data(), 100 + b * 9, 0.8f, 0.1f);
        for (auto* v : synth->engine->voices)
            v->release();
        for (int b = 0; b < 20; ++b)
            synth->render (l.data(), r.data(), 512, 0.8f, 0.1f);
    }
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}

TEST (ZivedaEngine, IdleEngineStopsTouchingTheOutput)
{
    auto sound = test::richZivedaSound();
    auto synth = makeEngine (sound);
    synth->startNote (note (60));
    render (*synth, 4410);
    for (auto* v : synth->engine->voices)
        v->release();
    const auto tail = render (*synth, 44100 * 10, 512);
    EXPECT_GT (test::rms (tail.left, 4410, 8820), 1.0e-4); // the reverb rings on after the voice
    std::vector<float> l (512, 0.25f), r (512, 0.25f);
    synth->render (l.data(), r.data(), 512, 1.0f, 0.0f);
    for (float x : l)
        ASSERT_EQ (x, 0.25f);
    EXPECT_FALSE (synth->engine->needsContinuousRun);
}
} // namespace kelv::ziveda

namespace kelv::ziveda
{
TEST (ZivedaEngine, DamagedSoundsPlayFiniteWithoutCrashing)
{
    const auto stream = test::busyZivedaSound().bytes();
    std::mt19937 random (99);
    int played = 0;
    for (int round = 0; round < 60; ++round)
    {
        auto changed = stream;
        // Wild values in the parameter block (the settings every stage reads), then bytes anywhere.
        for (int k = 0; k < 8; ++k)
        {
            const auto at = (size_t) (random() % 200) * 4;
            const int32_t wild[] = { INT32_MIN, INT32_MAX, -1, 1 << 20, (int32_t) random() };
            const auto v = wild[random() % 5];
            std::memcpy (changed.data() + at, &v, 4);
        }
        for (int k = 0; k < 4; ++k)
            changed[random() % changed.size()] = (uint8_t) random();
        const auto patch = parsePatch (ZivedaSound::wrap (25, changed));
        if (patch == nullptr)
            continue;
        ++played;
        Synth synth;
        synth.prepare (44100.0, round % 2 == 0, 512);
        synth.setPatch (patch);
        synth.startNote (note (60));
        synth.startNote (note (30 + round % 60, 0.3f));
        std::vector<float> l (256), r (256);
        for (int b = 0; b < 12; ++b)
        {
            synth.render (l.data(), r.data(), 256, 1.0f, 0.0f);
            if (b == 6)
                for (auto* v : synth.engine->voices)
                    v->release();
        }
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << round;
    }
    EXPECT_GT (played, 20);
}
} // namespace kelv::ziveda

namespace kelv::ziveda
{
TEST (ZivedaEngine, PluckedStringsSoundAtTheirPitch)
{
    StringNoise noise (0);
    EXPECT_EQ (noise.next(), -2143376656);
    EXPECT_EQ (noise.next(), -1588453546);
    EXPECT_EQ (noise.next(), -1238212167);

    for (int32_t noiseAmount : { 0, 64 })
    {
        ZivedaSound s;
        s.sections[0].shapeBlock[2086] = 1; // string mode
        s.shapeI32 (0, 8, noiseAmount);
        // Damping 0.3 (through a flat key mapping), so the noise of the pluck dies away.
        s.sections[0].articulators[5].mapping[0] = { 0, 2, { { 0.0, 0.3 }, { 1.0, 0.3 } }, 0, 1 };
        auto synth = makeEngine (s);
        synth->startNote (note (57)); // 440 Hz
        ASSERT_EQ (synth->engine->voices.size(), 1u);
        EXPECT_EQ (synth->engine->voices[0]->operators[0].lineLength, 200);
        const auto out = render (*synth, 22050);
        EXPECT_GT (test::rms (out.left, 0, 4410), 0.01) << noiseAmount;
        double best = 0.0, bestHz = 0.0;
        for (double hz = 400.0; hz < 480.0; hz += 0.5)
            if (const double level = test::toneLevel (out.left, hz, 44100.0, 2000, 22050); level > best)
                best = level, bestHz = hz;
        EXPECT_NEAR (bestHz, 440.0, 4.4) << noiseAmount;
    }
}

TEST (ZivedaEngine, LfoWaitsForTheFirstSegmentOfItsCurve)
{
    ZivedaSound s;
    s.params[1] = 128; // full master LFO depth
    auto& pitch = s.sections[0].articulators[3];
    pitch.curveB = { 0, 2, { { 2.0, 1.0 } }, 0, 1 }; // one second before it moves (durations in half-seconds)
    pitch.settingsB[0] = 50000;                       // a few cycles a second
    s.sections[0].values[2] = 100;
    auto synth = makeEngine (s);
    synth->startNote (note (60));
    const auto out = render (*synth, 88200);
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 4410, 39690), c5, 0.3);
    double low = 1.0e9, high = 0.0;
    for (size_t from = 46305; from + 2205 < 88200; from += 2205)
    {
        const double hz = zeroCrossingHz (out.left, 44100.0, from, from + 2205);
        low = std::min (low, hz);
        high = std::max (high, hz);
    }
    // Up to a semitone either way: the curve's level (0.5 above its centre) times the depth.
    EXPECT_LT (high, c5 * std::pow (2.0, 110.0 / 1200.0));
    EXPECT_GT (low, c5 * std::pow (2.0, -110.0 / 1200.0));
    EXPECT_GT (high, c5 * std::pow (2.0, 40.0 / 1200.0));
    EXPECT_LT (low, c5 * std::pow (2.0, -40.0 / 1200.0));
}
} // namespace kelv::ziveda

namespace kelv::ziveda
{
TEST (ZivedaEngine, LinkedUnisonSumsItsLayersIntoOneVoice)
{
    const auto play = [] (bool linked, int retriggers) {
        ZivedaSound s;
        s.params[173] = 3;
        s.params[176] = 100; // detuned layers
        s.params[177] = 32;  // and a sub layer
        s.linkedUnison = linked ? 1 : 0;
        s.params[197] = retriggers << 24;
        auto synth = makeEngine (s);
        synth->startNote (note (60));
        const auto listed = synth->engine->voices.size();
        auto out = render (*synth, 4410);
        synth->startNote (note (60));
        render (*synth, 2048, 256, out);
        return std::make_tuple (listed, out, synth->engine->voices.size());
    };
    const auto [separateCount, separate, separateAfter] = play (false, 0);
    const auto [linkedCount, linked, linkedAfter] = play (true, 0);
    EXPECT_EQ (separateCount, 6u);
    EXPECT_EQ (linkedCount, 1u);
    ASSERT_GT (test::rms (separate.left), 0.1);
    double worst = 0.0;
    for (size_t i = 0; i < 4410; ++i)
        worst = std::max (worst, (double) std::abs (separate.left[i] - linked.left[i]));
    EXPECT_LT (worst, 1.0e-4); // the same layers, summed before or after the output stage

    // With retrigger on, the second note of a key cuts the first one's voices.
    EXPECT_EQ (linkedAfter, 2u);
    EXPECT_EQ (std::get<2> (play (true, 1)), 1u);
    EXPECT_EQ (std::get<2> (play (false, 1)), 6u);
}
} // namespace kelv::ziveda
