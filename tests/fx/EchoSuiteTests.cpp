// Echo suite: DSP pieces, "Whirlwind Echo" and the suite's value texts.

#include "SuiteChecks.h"

#include "fx/suites/echosuite/EchoDrum.h"
#include "fx/suites/echosuite/EchoDsp.h"
#include "fx/suites/echosuite/EchoSuite.h"
#include "fx/suites/echosuite/PartitionedConvolver.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::echosuite;

namespace
{
auto makeSpiral = [] { return createNativeEffect (EffectKind::spiralEcho); };


/** The "Shift" value that gives the wanted frequency shift in Hz. */
float shiftParam (double hz)
{
    const double b = std::pow (std::abs (hz) / 1000.0, 0.2);
    return (float) (0.5 + 0.5 * (hz < 0 ? -b : b));
}
} // namespace

TEST (EchoSuiteDsp, LowpassDesignLimitsAndKeepsCloseCutoffs)
{
    ButterworthLowpass8 f;
    designLowpass8 (f, 10.0, 48000.0);
    EXPECT_EQ (f.lastCutoff, 20.0);
    designLowpass8 (f, 30000.0, 48000.0);
    EXPECT_DOUBLE_EQ (f.lastCutoff, 21600.0);
    designLowpass8 (f, 1000.0, 48000.0);
    designLowpass8 (f, 1000.4, 48000.0);
    EXPECT_EQ (f.lastCutoff, 1000.0);

    // Eighth order: -3 dB at the corner, about -48 dB an octave above.
    auto level = [&] (double hz) {
        f.clear();
        std::vector<float> y (48000);
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = processLowpass8 (f, (float) std::sin (twoPi * hz * (double) i / 48000.0), 0);
        return db (toneLevel (y, hz, 48000.0, 24000, 48000));
    };
    EXPECT_NEAR (level (1000.0), -3.01, 0.1);
    EXPECT_NEAR (level (2000.0), -48.2, 1.0);
    EXPECT_NEAR (level (200.0), 0.0, 0.01);
}

TEST (EchoSuiteDsp, AllpassShifterAndRandomSources)
{
    // Gain 0 and a delay asked below 2: a pure two-sample delay.
    EchoLine line;
    line.size (64);
    std::vector<float> out;
    for (int i = 0; i < 8; ++i)
        out.push_back (allpassStep (line, i == 1 ? 1.0f : 0.0f, 0.0, 0.0f));
    EXPECT_EQ (out[3], 1.0f);
    EXPECT_EQ (out[1] + out[2] + out[4], 0.0f);

    // The pitch shifter at ratio 1 keeps its phase: a fixed delay with gain 1 (head B at
    // window/2 + 3 counted from the slot after the newest sample).
    PitchShiftLine shifter;
    shifter.line.size (8192);
    shifter.window = 2400.0;
    std::vector<float> shifted;
    for (int i = 0; i < 3000; ++i)
        shifted.push_back (pitchShiftStep (shifter, i == 10 ? 1.0f : 0.0f, 1.0));
    EXPECT_EQ (shifter.phase, 0.0);
    EXPECT_NEAR (shifted[10 + 1200 + 2], 1.0f, 1e-6f);

    // The frequency shifter at 0 Hz keeps its phase.
    HilbertShifter h;
    float up = 0, down = 0;
    for (int i = 0; i < 100; ++i)
        hilbertShiftStep (h, (float) std::sin (0.1 * i), 0.0, 48000.0, &up, &down);
    EXPECT_EQ (h.phase, 0.0);
    EXPECT_EQ (up, down); // sin(0) = 0: the second branch drops out

    SmoothRandom random;
    float largest = 0.0f;
    for (int i = 0; i < 200000; ++i)
        largest = std::max (largest, std::abs (random.advance (50.0, 48000.0)));
    EXPECT_LE (largest, 2.1f);
    EXPECT_GT (largest, 1.5f);
}

TEST (EchoSuiteDsp, SaturationStageForms)
{
    SaturationRecord shaper { 0, 2.0, 0.3, 1.0 };
    SaturationStage stage;
    stage.setShaper (shaper, 2.0, 0.5);
    double envelope = 0.0;
    // Small signals pass with the output gain and without offset; large ones are bounded.
    EXPECT_NEAR (saturate (stage, 0.0f, &envelope), 0.0f, 1e-7f);
    EXPECT_NEAR (saturate (stage, 1e-4f, &envelope) / 1e-4f, 0.5f, 1e-3f);
    EXPECT_LT (std::abs (saturate (stage, 100.0f, &envelope)), 2.0f);

    SaturationRecord compressor { 1, 2.0, 0.0, 4.0 };
    SaturationStage comp;
    comp.record = &compressor;
    comp.thresholdDb = -20.0;
    comp.attackCoef = comp.releaseCoef = 1.0; // the envelope follows at once
    envelope = 0.0;
    EXPECT_NEAR (saturate (comp, 0.01f, &envelope), 0.01f, 1e-6f);               // 20 dB below: untouched
    EXPECT_NEAR (db (saturate (comp, 1.0f, &envelope)), -15.0, 0.01);            // 20 dB over at 4:1
}

TEST (EchoSuiteSpiral, EchoArrivesAtTheSyncedDelayAtEveryRate)
{
    for (double rate : classicRates)
    {
        // 1/4 at 120 BPM is 500 ms; no feedback, fully wet, no shift.
        auto slot = slotWith (EffectKind::spiralEcho, { { 0, 1.0f }, { 3, 5.0f / 23.0f + 0.001f }, { 4, 0.0f }, { 5, 0.0f }, { 6, 1.0f } });
        const auto out = renderFresh (makeSpiral, slot, impulse ((size_t) (rate * 0.75)), rate, 256);
        const size_t at = suiteLargestAt (out.left, 1);
        EXPECT_GE (at, (size_t) (0.5 * rate));
        EXPECT_LE (at, (size_t) (0.5 * rate) + 30) << rate;
        EXPECT_LT (peak (std::vector<float> (out.left.begin() + 1, out.left.begin() + (long) (0.5 * rate))), 1e-6);
    }
}

TEST (EchoSuiteSpiral, RepeatsAreShiftedUpLeftAndDownRight)
{
    const double rate = 48000.0;
    auto slot = slotWith (EffectKind::spiralEcho, { { 0, 1.0f }, { 1, shiftParam (100.0) }, { 2, 0.0f }, { 4, 0.0f }, { 5, 0.0f }, { 6, 1.0f } });
    const auto out = renderFresh (makeSpiral, slot, sine (1000.0, rate, 48000), rate, 512);
    EXPECT_GT (toneLevel (out.left, 1100.0, rate, 4800, 48000), 0.4);
    EXPECT_LT (toneLevel (out.left, 900.0, rate, 4800, 48000), 0.01);
    EXPECT_GT (toneLevel (out.right, 900.0, rate, 4800, 48000), 0.4);
    EXPECT_LT (toneLevel (out.right, 1100.0, rate, 4800, 48000), 0.01);

    slot.params[7] = 0.0f; // mono: both channels take the upper sideband
    const auto mono = renderFresh (makeSpiral, slot, sine (1000.0, rate, 48000), rate, 512);
    EXPECT_GT (toneLevel (mono.right, 1100.0, rate, 4800, 48000), 0.4);
}

TEST (EchoSuiteSpiral, FullFeedbackStaysBoundedAndMixZeroIsDry)
{
    const double rate = 44100.0;
    auto loud = slotWith (EffectKind::spiralEcho, { { 0, 1.0f }, { 2, 0.05f }, { 4, 1.0f } });
    const auto out = renderFresh (makeSpiral, loud, sine (300.0, rate, (size_t) rate * 4, 0.9f), rate, 1000);
    EXPECT_LT (peak (out.left), 4.0);
    EXPECT_GT (rms (out.left, (size_t) rate * 3), 0.1);

    const auto input = noise (5000, 3);
    const auto dry = renderFresh (makeSpiral, slotWith (EffectKind::spiralEcho, { { 0, 0.0f } }), input, rate, 256);
    EXPECT_EQ (dry.left, input.left);
    EXPECT_EQ (dry.right, input.right);
}

TEST (EchoSuiteSpiral, SameOutputForAnySplitAndTempoGlide)
{
    expectSameForAnySplit (makeSpiral, slotWith (EffectKind::spiralEcho, { { 1, 0.8f }, { 2, 0.2f }, { 4, 0.7f } }), noise (6000, 8), 0.0f);

    // Delays under 2 samples are held at 2: "Delay" 0 still delays.
    auto shortest = slotWith (EffectKind::spiralEcho, { { 0, 1.0f }, { 2, 0.0f }, { 4, 0.0f }, { 5, 0.0f }, { 6, 1.0f } });
    const auto out = renderFresh (makeSpiral, shortest, impulse (64), 48000.0, 64);
    EXPECT_LT (std::abs (out.left[0]), 1e-6f);
    EXPECT_LT (std::abs (out.left[1]), 1e-6f);
}

TEST (EchoSuiteTexts, ValueTexts)
{
    expectTexts ({
        { EffectKind::spiralEcho, 3, 1.0f, "2/1T" },
        { EffectKind::spiralEcho, 3, 0.04f, "off" },
        { EffectKind::spiralEcho, 3, 0.4f, "1/64." },
        { EffectKind::spiralEcho, 2, 0.5f, "100.0 ms" },
        { EffectKind::spiralEcho, 6, 0.3311037f, "5.00 kHz" },
        { EffectKind::spiralEcho, 7, 1.0f, "stereo" },
        { EffectKind::spiralEcho, 8, 0.25f, "0.25" },
        { EffectKind::orbit, 5, 0.0f, "Rise" },
        { EffectKind::orbit, 5, 1.0f / 11.0f, "Rise" },
        { EffectKind::orbit, 5, 1.0f, "Symphonic" },
        { EffectKind::orbit, 1, 0.626f, "+0.10 Hz" },
        { EffectKind::latticeMod, 29, 0.25f, "4" },
        { EffectKind::latticeMod, 29, 0.3f, "8" },
        { EffectKind::latticeMod, 29, 0.5f, "16" },
        { EffectKind::latticeMod, 34, 0.125f, "stereo" },
        { EffectKind::latticeMod, 34, 0.375f, "mono" },
        { EffectKind::latticeMod, 34, 1.0f, "stereo" },
        { EffectKind::latticeMod, 3, 0.00999f, "9.99 ms" },
        { EffectKind::latticeMod, 3, 1.0f, "1.00 s" },
        { EffectKind::latticeMod, 15, 0.0447236f, "990 Hz" },
        { EffectKind::vadovavo, 10, 0.6141414f, "61.8%" },
        { EffectKind::vadovavo, 19, 0.2738341f, "0.50 Hz" },
        { EffectKind::vadovavo, 35, 0.3333333f, "120.0 BPM" },
        { EffectKind::vadovavo, 56, 0.1428571f, "2 beats" },
        { EffectKind::vadovavo, 56, 0.0f, "1 beat" },
        { EffectKind::vadovavo, 54, 0.4666667f, "8" },
        { EffectKind::vadovavo, 76, 0.5833333f, "1/16" },
        { EffectKind::vadovavo, 27, 0.0416667f, "Tape" },
        { EffectKind::vadovavo, 105, 0.32f, "8.0 ms" },
        { EffectKind::vadovavo, 51, 0.5f, "note" },
        { EffectKind::vadovavo, 52, 0.35f, "1/8" },
        { EffectKind::vadovavo, 2, 0.25f, "ms" },
        { EffectKind::vadovavo, 4, 0.3f, "300.0 ms" },
        { EffectKind::vadovavo, 101, 1.0f, "Roomy" },
        { EffectKind::vadovavo, 101, 0.0f, "off" },
        { EffectKind::vadovavo, 103, 1.0f, "8x" },
        { EffectKind::vadovavo, 15, 0.0f, "off" },
        { EffectKind::vadovavo, 80, 0.125f, "12.5% of the pattern" },
    });
    EXPECT_EQ (formatMillis (9.99), "9.99 ms");
    EXPECT_EQ (formatMillis (10.0), "10.0 ms");
    EXPECT_EQ (formatMillis (1000.0), "1.00 s");
    EXPECT_EQ (formatHertz (999.0), "999 Hz");
    EXPECT_EQ (formatHertz (1000.0), "1.00 kHz");
    EXPECT_EQ (formatEchoParam (EffectKind::spiralEcho, 0, std::nanf ("")), "0%");
    EXPECT_NEAR (spiralSyncBeats (5) * 60000.0 / 120.0, 500.0, 1e-9);
    EXPECT_NEAR (spiralSyncBeats (20) * 60000.0 / 120.0, 333.333, 0.001);
    EXPECT_NEAR (spiralDelayParam (spiralDelayMs (0.37f)), 0.37, 1e-4);
}

namespace
{
auto makeOrbit = [] { return createNativeEffect (EffectKind::orbit); };
auto makeLattice = [] { return createNativeEffect (EffectKind::latticeMod); };
} // namespace

TEST (EchoSuiteDrift, FrozenSweepIsAFixedDelayAtEveryRate)
{
    for (double rate : classicRates)
    {
        // "Rise / fall" at rate 0: the left tap sits at 0.25 x 10 ms + 0.25 ms.
        auto slot = slotWith (EffectKind::orbit, { { 0, 1.0f }, { 1, 0.5f }, { 5, 2.0f / 11.0f } });
        const auto out = renderFresh (makeOrbit, slot, impulse (2048), rate, 256);
        EXPECT_NEAR ((double) suiteLargestAt (out.left), 2.75e-3 * rate, 1.0) << rate;
    }
}

TEST (EchoSuiteDrift, RiseRaisesAndNegativeRateLowersThePitch)
{
    const double rate = 48000.0;
    auto pitch = [&] (float rateParam) {
        auto slot = slotWith (EffectKind::orbit, { { 0, 1.0f }, { 1, rateParam }, { 2, 1.0f }, { 5, 1.0f / 11.0f } });
        const auto out = renderFresh (makeOrbit, slot, sine (1000.0, rate, 96000), rate, 512);
        return zeroCrossingFrequency (out.left, rate, 4800);
    };
    // Rate +4.75 Hz and 50 ms depth: the delay falls by 0.5 x 50 ms x 4.75 per second.
    EXPECT_NEAR (pitch (0.9f), 1000.0 * (1.0 + 0.5 * 0.05 * 4.749), 6.0);
    EXPECT_NEAR (pitch (0.1f), 1000.0 * (1.0 - 0.5 * 0.05 * 4.749), 6.0);
}

TEST (EchoSuiteDrift, DryWetSplitsAndRepeatableRandomModes)
{
    const auto input = noise (4000, 4);
    const auto dry = renderFresh (makeOrbit, slotWith (EffectKind::orbit, { { 0, 0.0f } }), input, 48000.0, 256);
    EXPECT_EQ (dry.left, input.left);
    for (float mode : { 0.0f, 3.0f / 11.0f, 7.0f / 11.0f, 1.0f })
    {
        auto slot = slotWith (EffectKind::orbit, { { 5, mode }, { 3, 0.8f } });
        expectSameForAnySplit (makeOrbit, slot, noise (5000, 5), 0.0f);
        auto fx = makeOrbit();
        fx->prepare (48000.0);
        auto a = input, b = input;
        render (*fx, a, slot.params.data());
        fx->reset();
        fx->reset();
        render (*fx, b, slot.params.data());
        EXPECT_EQ (a.left, b.left) << mode;
        EXPECT_EQ (a.right, b.right) << mode;
    }
}

TEST (EchoSuiteWeave, TapsLandWhereTheGeometrySaysAtEveryRate)
{
    for (double rate : classicRates)
    {
        // Depth 0 removes detune and vibrato: one tap at the 10 ms default.
        auto one = slotWith (EffectKind::latticeMod, { { 0, 1.0f }, { 1, 0.0f } });
        const auto out = renderFresh (makeLattice, one, impulse (4096), rate, 256);
        EXPECT_NEAR ((double) suiteLargestAt (out.left), 0.01 * rate, 1.0) << rate;
        EXPECT_NEAR (out.left[suiteLargestAt (out.left)], 1.0f, 0.01f);

        // Four taps spread by half: 10, 8.75, 7.5 and 6.25 ms.
        auto four = slotWith (EffectKind::latticeMod, { { 0, 1.0f }, { 1, 0.0f }, { 29, 0.25f } });
        const auto taps = renderFresh (makeLattice, four, impulse (4096), rate, 256);
        for (double ms : { 10.0, 8.75, 7.5, 6.25 })
            EXPECT_GT (std::abs (taps.left[(size_t) std::lround (ms * 0.001 * rate)]), 0.2f) << rate << " " << ms;
    }
    EXPECT_NEAR (latticeTapGain (initEffectSlot (EffectKind::latticeMod).params.data(), 0, 1), 1.0, 1e-12);
}

TEST (EchoSuiteWeave, SyncedDelayScalesTheTaps)
{
    auto slot = slotWith (EffectKind::latticeMod, { { 35, 4.0f / 17.0f } }); // "1/4"
    EXPECT_NEAR (latticeSyncMs (slot.params.data(), 120.0), 500.0, 1e-9);
    slot.params[35] = 7.0f / 17.0f; // "2/1" at 60 BPM asks 8 s and is capped
    EXPECT_NEAR (latticeSyncMs (slot.params.data(), 60.0), 2750.0, 1e-9);

    auto synced = slotWith (EffectKind::latticeMod, { { 0, 1.0f }, { 1, 0.0f }, { 35, 4.0f / 17.0f } });
    const auto out = renderFresh (makeLattice, synced, impulse (30000), 48000.0, 512);
    EXPECT_NEAR ((double) suiteLargestAt (out.left), 24000.0, 1.0);
}

TEST (EchoSuiteWeave, DryWetSplitsAndRepeatableModulation)
{
    const auto input = noise (4000, 4);
    const auto dry = renderFresh (makeLattice, slotWith (EffectKind::latticeMod, { { 0, 0.0f } }), input, 48000.0, 256);
    EXPECT_EQ (dry.left, input.left);
    auto busy = slotWith (EffectKind::latticeMod, { { 4, 0.6f }, { 20, 0.7f }, { 29, 1.0f }, { 30, 1.0f }, { 31, 1.0f }, { 32, 0.0f }, { 8, 0.5f } });
    expectSameForAnySplit (makeLattice, busy, noise (5000, 5), 0.0f);
    auto fx = makeLattice();
    fx->prepare (48000.0);
    auto a = input, b = input;
    render (*fx, a, busy.params.data());
    fx->reset();
    render (*fx, b, busy.params.data());
    EXPECT_EQ (a.left, b.left);
}

namespace
{
auto makeEchoDrum = [] { return createNativeEffect (EffectKind::vadovavo); };
} // namespace

TEST (EchoSuiteEchoDrum, RhythmAndTimingFunctions)
{
    using namespace kelv::echosuite::echoform;
    struct PrimeCase { int n, prime; };
    for (auto c : { PrimeCase { 9, 7 }, PrimeCase { 10, 11 }, PrimeCase { 1, 2 }, PrimeCase { 15, 13 }, PrimeCase { 2, 2 }, PrimeCase { 25, 23 } })
        EXPECT_EQ (nearestPrime (c.n), c.prime) << c.n;

    auto slot = slotWith (EffectKind::vadovavo, { { 2, 0.5f }, { 3, 0.95f } }); // note sync, "8/1"
    EXPECT_NEAR (sideDelayMs (slot.params.data(), 0, 120.0), 16000.0, 1e-9);
    EXPECT_NEAR (sideDelayMs (slot.params.data(), 0, 60.0), 20000.0, 1e-9);
    EXPECT_NEAR (sideDelayMs (initEffectSlot (EffectKind::vadovavo).params.data(), 1, 120.0), 300.0, 1e-4);
    auto longPattern = slotWith (EffectKind::vadovavo, { { 56, 1.0f } });
    EXPECT_NEAR (patternLengthMs (longPattern.params.data(), 20.0), 19000.0, 1e-9);

    // Even spacing of 300 ms over a 1000 ms pattern with 8 repeats: 4 hits.
    auto even = slotWith (EffectKind::vadovavo, { { 51, 0.25f }, { 53, 0.3f }, { 54, 7.0f / 15.0f }, { 34, 1.0f }, { 35, (120.0f - 30.0f) / 270.0f } });
    even.params[56] = 1.0f / 7.0f; // 2 beats at 120 BPM: 1000 ms
    RhythmTap taps[16];
    double first = 0.0;
    ASSERT_EQ (tapPattern (even.params.data(), 120.0, taps, first), 3);
    for (int j = 0; j < 3; ++j)
    {
        EXPECT_NEAR (taps[j].timeMs, 300.0 * (j + 1), 1e-4);
        EXPECT_NEAR (taps[j].gain, 0.5, 1e-12); // decay 0: 1 / sqrt(4) times the tap level 1
    }
    EXPECT_NEAR (first, 0.5, 1e-12);
    EXPECT_NEAR (shapeGainDb (0, 12.0, 0.5), -6.0, 1e-12);
    EXPECT_NEAR (shapeGainDb (2, 12.0, 0.5), 0.0, 1e-12);
    EXPECT_EQ (eraFactor (0, 2), 1.27);
    EXPECT_EQ (eraFactor (6, 2), 1.0);
}

TEST (EchoSuiteEchoDrum, PlainEnginesEchoAtTheLeftTime)
{
    for (double rate : classicRates)
        for (float hybrid : { 0.5f, 1.0f })
        {
            auto slot = slotWith (EffectKind::vadovavo, { { 33, hybrid }, { 0, 1.0f }, { 11, 0.0f } });
            const auto out = renderFresh (makeEchoDrum, slot, impulse ((size_t) (0.4 * rate), 0.01f, 0.01f), rate, 256);
            const size_t at = suiteLargestAt (out.left);
            EXPECT_NEAR ((double) at, 0.3 * rate, hybrid > 0.9f ? 3.0 : 0.0) << rate << " " << hybrid;
            if (hybrid < 0.9f)
            {
                EXPECT_NEAR (out.left[at], 0.01f / 1.01f, 1e-5f); // the limiter's 1 / (peak + 1)
            }
        }
    // "Mix" 0 passes the input times the output gain (and 0.928 in analog).
    const auto input = noise (2000, 3);
    const auto clean = renderFresh (makeEchoDrum, slotWith (EffectKind::vadovavo, { { 33, 0.5f }, { 0, 0.0f }, { 29, 0.75f } }), input, 48000.0, 256);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (clean.left[i], input.left[i] * std::pow (10.0f, 9.0f / 20.0f), 1e-5f);
    const auto analog = renderFresh (makeEchoDrum, slotWith (EffectKind::vadovavo, { { 33, 0.75f }, { 0, 0.0f } }), input, 48000.0, 256);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (analog.left[i], input.left[i] * 0.928f, 1e-6f);
}

TEST (EchoSuiteEchoDrum, PingPongFullFeedbackAndEngineChoice)
{
    const double rate = 48000.0;
    // Ping-pong: the first repeat on the left, the next on the right; "Start side" right swaps them.
    auto pingPong = slotWith (EffectKind::vadovavo, { { 33, 0.5f }, { 0, 1.0f }, { 1, 1.0f }, { 11, 0.4f } });
    const auto out = renderFresh (makeEchoDrum, pingPong, impulse ((size_t) (0.7 * rate), 0.01f, 0.0f), rate, 256);
    const size_t n = (size_t) std::lround (0.3 * rate);
    EXPECT_GT (std::abs (out.left[n]), 0.003f);
    EXPECT_EQ (out.right[n], 0.0f);
    EXPECT_GT (std::abs (out.right[2 * n + 1]), 0.001f); // the right line takes the left repeat one sample later
    auto swapped = pingPong;
    swapped.params[36] = 1.0f;
    const auto other = renderFresh (makeEchoDrum, swapped, impulse ((size_t) (0.7 * rate), 0.01f, 0.0f), rate, 256);
    EXPECT_EQ (other.right[n], out.left[n]);

    // A loop gain of 2 is held by the limiter.
    auto hot = slotWith (EffectKind::vadovavo, { { 33, 0.5f }, { 11, 1.0f }, { 4, 0.02f } });
    const auto loud = renderFresh (makeEchoDrum, hot, sine (200.0, rate, 96000, 0.9f), rate, 512);
    EXPECT_LT (peak (loud.left), 3.0);

    const auto input = noise (2000, 5);
    auto fx = makeEchoDrum();
    fx->prepare (rate);
    auto s = input;
    render (*fx, s, pingPong.params.data(), 120.0, (int) s.size());
    EXPECT_EQ (fx->readout (2), (float) std::max (peak (input.left), peak (input.right)));
    EXPECT_EQ (fx->readout (3), (float) std::max (peak (s.left), peak (s.right)));
    EXPECT_EQ (fx->readout (5), 0.0f);
    expectSameForAnySplit (makeEchoDrum, slotWith (EffectKind::vadovavo, { { 33, 1.0f }, { 11, 0.7f }, { 4, 0.05f } }), noise (6000, 9), 0.0f);
}

namespace
{
/** The main engine in "Clean" with no modulation and no age: a plain, uncoloured echo. */
EffectSlot cleanEchoDrum (std::initializer_list<std::pair<int, float>> values)
{
    auto slot = slotWith (EffectKind::vadovavo, { { 0, 1.0f }, { 27, 6.5f / 12.0f }, { 20, 0.0f }, { 14, 0.0f }, { 11, 0.0f } });
    for (auto [i, v] : values)
        slot.params[(size_t) i] = v;
    return slot;
}
} // namespace

TEST (EchoSuiteEchoDrum, MainEngineEchoesAtTheSideTimes)
{
    for (double rate : classicRates)
    {
        const auto out = renderFresh (makeEchoDrum, cleanEchoDrum ({}), impulse ((size_t) (0.4 * rate), 0.01f, 0.01f), rate, 256);
        const size_t n = (size_t) std::lround (0.3 * rate);
        EXPECT_EQ (suiteLargestAt (out.left), n) << rate;
        EXPECT_NEAR (out.left[n], 0.01f, 0.0002f) << rate;
        // "Style" "Ratio" with "Ratio" 0.5: the right side repeats at about half the time.
        const auto ratio = renderFresh (makeEchoDrum, cleanEchoDrum ({ { 1, 0.3f }, { 10, 0.5f } }), impulse ((size_t) (0.4 * rate), 0.01f, 0.01f), rate, 256);
        EXPECT_NEAR ((double) suiteLargestAt (ratio.right), 0.3 * rate * 0.505, 1.0) << rate;
    }
}

TEST (EchoSuiteEchoDrum, RhythmTapsFreezeAndBoundedLoop)
{
    const double rate = 48000.0;
    // Even eighths at 120 BPM in a 2-beat pattern: taps at 250, 500, 750 and 1000 ms.
    const auto rhythm = renderFresh (makeEchoDrum, cleanEchoDrum ({ { 50, 1.0f } }), impulse ((size_t) (1.1 * rate), 0.01f, 0.01f), rate, 512);
    for (double ms : { 250.0, 500.0, 750.0, 1000.0 })
        EXPECT_GT (std::abs (rhythm.left[(size_t) std::lround (ms * 48.0)]), 0.003f) << ms;
    EXPECT_LT (std::abs (rhythm.left[(size_t) std::lround (375.0 * 48.0)]), 1e-5f);

    // "Freeze" keeps the tail circulating at its level with no new input.
    auto fx = makeEchoDrum();
    fx->prepare (rate);
    auto slot = cleanEchoDrum ({});
    auto s = impulse ((size_t) (1.3 * rate), 0.01f, 0.01f);
    fx->process (s.left.data(), s.right.data(), 4800, slot.params.data(), 120.0);
    slot.params[49] = 1.0f;
    for (size_t start = 4800; start < s.size(); start += 480)
        fx->process (s.left.data() + start, s.right.data() + start, (int) std::min<size_t> (480, s.size() - start), slot.params.data(), 120.0);
    const float first = s.left[14400];
    for (size_t k : { 2, 3, 4 })
        EXPECT_NEAR (s.left[14400 * k], first, 1e-4f) << k;

    // Full feedback and drive stay bounded by the loop's soft limit.
    const auto hot = renderFresh (makeEchoDrum, slotWith (EffectKind::vadovavo, { { 0, 1.0f }, { 11, 1.0f }, { 13, 1.0f }, { 4, 0.02f } }),
                                  sine (300.0, rate, 96000, 0.9f), rate, 512);
    EXPECT_LT (peak (hot.left), 3.0);
    EXPECT_GT (rms (hot.left, 48000), 0.01); // the drive stage takes its gain back out after the tanh
}

TEST (EchoSuiteEchoDrum, MainEngineModesSplitTheSame)
{
    for (float mode : { 0.5f, 1.5f, 2.5f, 3.5f, 5.5f, 7.5f, 8.5f, 9.5f, 10.5f, 11.5f })
    {
        auto slot = slotWith (EffectKind::vadovavo, { { 27, mode / 12.0f }, { 11, 0.6f }, { 15, 0.4f }, { 28, 0.3f }, { 98, 0.7f } });
        expectSameForAnySplit (makeEchoDrum, slot, noise (5000, 3), 0.0f);
    }
    for (auto values : std::vector<std::vector<std::pair<int, float>>> { { { 1, 0.5f }, { 38, 0.0f }, { 42, 1.0f } }, { { 1, 0.9f }, { 30, 1.0f } },
                                                                          { { 43, 0.8f }, { 45, 0.3f } }, { { 50, 1.0f }, { 75, 0.9f } }, { { 46, 1.0f }, { 103, 1.0f }, { 73, 1.0f } } })
    {
        auto slot = initEffectSlot (EffectKind::vadovavo);
        for (auto [i, v] : values)
            slot.params[(size_t) i] = v;
        expectSameForAnySplit (makeEchoDrum, slot, noise (5000, 4), 0.0f);
    }
}

TEST (EchoSuiteEchoDrum, RhythmPresetsAndEditorFunctions)
{
    using namespace kelv::echosuite::echoform;
    EXPECT_EQ (presetCount(), 12);
    EXPECT_STREQ (presetName (0), "Gallop");
    EXPECT_STREQ (presetName (12), "");
    EXPECT_TRUE (presetValues (-1).empty());
    const auto gallop = presetValues (0);
    ASSERT_EQ (gallop.size(), 35u);
    const ParamChange head[] = { { 50, 1.0f }, { 75, 1.0f }, { 76, 0.5833333f }, { 54, 0.2666667f }, { 78, 0.25f }, { 58, 0.8f } };
    EXPECT_EQ (gallop[0], head[0]);
    EXPECT_EQ (gallop[1], head[1]);
    EXPECT_NEAR (gallop[2].value, head[2].value, 1e-6f);
    EXPECT_NEAR (gallop[3].value, 1.0f / 7.0f, 1e-6f);
    EXPECT_NEAR (gallop[4].value, head[3].value, 1e-6f);
    EXPECT_EQ (gallop[5], head[4]);
    EXPECT_EQ (gallop[6], head[5]);
    EXPECT_EQ (gallop[33], (ParamChange { 92, 0.9375f }));
    EXPECT_EQ (gallop[34], (ParamChange { 72, 1.0f }));
    const auto triplets = presetValues (9);
    EXPECT_EQ (triplets[1].value, 0.5f);
    EXPECT_NEAR (triplets[5].value, 1.0f / 6.0f, 1e-6f);

    // Capturing the even pattern of 300 ms steps in a 1000 ms pattern with 8 repeats.
    auto even = slotWith (EffectKind::vadovavo, { { 51, 0.25f }, { 53, 0.3f }, { 54, 7.0f / 15.0f }, { 56, 1.0f / 7.0f } });
    const auto captured = captureFreeTaps (even.params.data(), 120.0);
    ASSERT_EQ (captured.size(), 5u);
    EXPECT_EQ (captured[0], (ParamChange { 75, 0.5f }));
    EXPECT_NEAR (captured[1].value, 0.2f, 1e-6f);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (captured[(size_t) k + 2].index, 78 + k);
        EXPECT_NEAR (captured[(size_t) k + 2].value, 0.3f * (k + 1), 1e-5f);
    }
    double first = 0.0;
    EXPECT_EQ (tapDisplayList (even.params.data(), 120.0, &first).size(), 3u);
    EXPECT_NEAR (first, 0.5, 1e-12);
    auto single = slotWith (EffectKind::vadovavo, { { 54, 0.0f } });
    const auto one = captureFreeTaps (single.params.data(), 120.0);
    ASSERT_EQ (one.size(), 2u);
    EXPECT_EQ (one[1].value, 0.0f);

    // Grid editing stores a tap dragged to 0 ms at the first grid step (1/16 at 120 BPM of 1000 ms).
    auto grid = slotWith (EffectKind::vadovavo, { { 75, 1.0f }, { 56, 1.0f / 7.0f } });
    EXPECT_NEAR (tapTimeParam (grid.params.data(), 0.0, 120.0), 0.125f, 1e-6f);

    // Linked cuts: "Low cut" from 10 Hz to 20 Hz doubles "High cut" from 20 kHz, clamped to 1.
    auto linked = slotWith (EffectKind::vadovavo, { { 37, 1.0f }, { 17, 0.0f }, { 18, 1.0f } });
    const auto moved = linkedCutChange (linked.params.data(), 17, 10.0f / 1990.0f);
    ASSERT_EQ (moved.size(), 2u);
    EXPECT_EQ (moved[1], (ParamChange { 18, 1.0f }));
    linked.params[37] = 0.0f;
    EXPECT_EQ (linkedCutChange (linked.params.data(), 17, 0.5f).size(), 1u);
}

TEST (EchoSuiteEchoDrum, TapeVoicingsPlayTheirHeads)
{
    for (double rate : classicRates)
    {
        const int t = (int) std::lround (0.3 * rate);
        // "Studio tape": the first left head at T - 184 samples, the right one at T + 200.
        auto studio = slotWith (EffectKind::vadovavo, { { 74, 0.67f }, { 0, 1.0f }, { 11, 0.0f } });
        const auto out = renderFresh (makeEchoDrum, studio, impulse ((size_t) (t + 600), 0.01f, 0.01f), rate, 256);
        EXPECT_LT (peak (std::vector<float> (out.left.begin(), out.left.begin() + (t - 190))), 1e-7) << rate;
        EXPECT_NEAR ((double) suiteLargestAt (out.left), (double) (t - 184), 6.0) << rate;
        EXPECT_NEAR ((double) suiteLargestAt (out.right), (double) (t + 200), 6.0) << rate;
        // "Ping-pong tape" records both sides into one: the right head sits at 2T + 43.
        auto pingPong = slotWith (EffectKind::vadovavo, { { 74, 0.34f }, { 0, 1.0f }, { 11, 0.0f } });
        const auto pp = renderFresh (makeEchoDrum, pingPong, impulse ((size_t) (2 * t + 900), 0.01f, 0.0f), rate, 256);
        EXPECT_GT (peak (std::vector<float> (pp.right.begin() + 2 * t, pp.right.begin() + 2 * t + 100)), 0.001) << rate;
        EXPECT_LT (peak (std::vector<float> (pp.right.begin(), pp.right.begin() + t)), 1e-7) << rate;
    }
    // Feedback above 0.6 is held at a loop factor of 1.2 and the loop stays bounded.
    auto hot = slotWith (EffectKind::vadovavo, { { 74, 1.0f }, { 0, 1.0f }, { 11, 1.0f }, { 4, 0.02f } });
    const auto loud = renderFresh (makeEchoDrum, hot, sine (200.0, 48000.0, 96000, 0.9f), 48000.0, 512);
    EXPECT_LT (peak (loud.left), 6.0);
    for (float tape : { 0.34f, 0.67f, 1.0f })
        expectSameForAnySplit (makeEchoDrum, slotWith (EffectKind::vadovavo, { { 74, tape }, { 11, 0.5f }, { 4, 0.05f } }), noise (6000, 2), 0.0f);
}

TEST (EchoSuiteEchoDrum, PartitionedConvolverAndTheConvolvedTape)
{
    // A kernel spread over three partitions: the output is the kernel, one partition late.
    std::vector<float> kernel (300, 0.0f);
    kernel[2] = 1.0f;
    kernel[150] = -0.5f;
    kernel[299] = 0.25f;
    PartitionedConvolver convolver;
    convolver.prepare (kernel, 128);
    std::vector<float> out (700);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = convolver.process (i == 0 ? 1.0f : 0.0f);
    for (size_t i = 0; i < out.size(); ++i)
    {
        const float expected = i >= 128 && i - 128 < kernel.size() ? kernel[i - 128] : 0.0f;
        ASSERT_NEAR (out[i], expected, 1e-5f) << i;
    }
    // "Ping-pong tape" with long delays runs its heads through the responses: the left echo peaks at T + 38.
    for (double rate : classicRates)
    {
        const int t = (int) std::lround (0.3 * rate);
        auto slot = slotWith (EffectKind::vadovavo, { { 74, 0.34f }, { 0, 1.0f }, { 11, 0.0f } });
        const auto echoed = renderFresh (makeEchoDrum, slot, impulse ((size_t) (t + 400), 0.01f, 0.01f), rate, 256);
        EXPECT_NEAR ((double) suiteLargestAt (echoed.left), (double) (t + 38), 2.0) << rate;
    }
}
