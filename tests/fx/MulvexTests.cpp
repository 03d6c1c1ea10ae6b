// The twelve-mode multi-effect measured on real signals.

#include "ClassicFxChecks.h"

#include "fx/classic1/Mulvex.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
float modeValue (int mode) { return (float) mode / 11.0f; }

EffectSlot mulvexSlot (int mode, std::initializer_list<std::pair<int, float>> values)
{
    auto slot = slotWith (EffectKind::mulvex, values);
    slot.params[0] = modeValue (mode);
    return slot;
}

EffectMaker mulvexMaker()
{
    return [] { return createNativeEffect (EffectKind::mulvex); };
}

Stereo run (const EffectSlot& slot, Stereo s, double rate, double tempo = 120.0, int block = 256)
{
    return renderFresh (mulvexMaker(), slot, std::move (s), rate, block, tempo);
}
} // namespace

TEST (Mulvex, Texts)
{
    expectTexts ({
        { EffectKind::mulvex, 0, 0.0f, "Distort" },
        { EffectKind::mulvex, 0, 0.5f, "Reverb" },
        { EffectKind::mulvex, 0, 1.0f, "Ring" },
        { EffectKind::mulvex, 0, std::nanf (""), "Distort" },
        { EffectKind::mulvex, 1, 0.0f, "off" },
        { EffectKind::mulvex, 1, 0.01f, "on" },
        { EffectKind::mulvex, 2, 0.25f, "25%" },
        { EffectKind::mulvex, 5, 0.5f, "3/4 (375 ms)" },
        { EffectKind::mulvex, 5, 1.0f, "8/1 (4000 ms)" },
        { EffectKind::mulvex, 7, 0.5f, "+0%" },
        { EffectKind::mulvex, 7, 0.0f, "-100%" },
        { EffectKind::mulvex, 8, 1.0f, "+100%" },
        { EffectKind::mulvex, 9, 0.5f, "Saw" },
        { EffectKind::mulvex, 9, 1.0f, "Square" },
        { EffectKind::mulvex, 10, 0.0f, "-160.0 dB" },
        { EffectKind::mulvex, 10, 1.0f, "0.0 dB" },
        { EffectKind::mulvex, 11, 1.0f, "+24.0 dB" },
        { EffectKind::mulvex, 11, 0.0f, "-24.0 dB" },
        { EffectKind::mulvex, 12, 0.3f, "30%" },
    });
    // Below 20 BPM the milliseconds use 20 BPM.
    EXPECT_EQ (formatNativeParam (EffectKind::mulvex, 5, 0.5f, 10.0), "3/4 (2250 ms)");
}

TEST (Mulvex, BypassLeavesTheBlockAndEveryStateAlone)
{
    for (int mode : { 2, 5, 6, 9 })
    {
        auto on = mulvexSlot (mode, { { 3, 0.8f }, { 4, 0.3f } });
        auto off = on;
        off.params[1] = 0.5f;
        const auto input = noise (3 * 512, 7);
        auto a = createNativeEffect (EffectKind::mulvex), b = createNativeEffect (EffectKind::mulvex);
        a->prepare (48000.0);
        b->prepare (48000.0);
        auto sa = input, sb = input;
        a->process (sa.left.data(), sa.right.data(), 512, on.params.data(), 120.0);
        b->process (sb.left.data(), sb.right.data(), 512, on.params.data(), 120.0);
        auto bypassed = noise (512, 9);
        const auto untouched = bypassed;
        a->process (bypassed.left.data(), bypassed.right.data(), 512, off.params.data(), 120.0);
        EXPECT_EQ (bypassed.left, untouched.left) << mode;
        EXPECT_EQ (bypassed.right, untouched.right) << mode;
        for (int k = 1; k < 3; ++k)
        {
            a->process (sa.left.data() + 512 * k, sa.right.data() + 512 * k, 512, on.params.data(), 120.0);
            b->process (sb.left.data() + 512 * k, sb.right.data() + 512 * k, 512, on.params.data(), 120.0);
        }
        EXPECT_EQ (sa.left, sb.left) << mode;
        EXPECT_EQ (sa.right, sb.right) << mode;
    }
}

TEST (Mulvex, DelayEchoesArriveToTheSample)
{
    struct Case
    {
        float rate, x;
        double tempo, seconds;
    } cases[] = {
        { 1.0f / 8.0f, 1.0f, 120.0, 0.125 },  // 1/4 beat
        { 1.0f / 8.0f, 0.5f, 120.0, 0.125 },  // quieter feedback
        { 1.0f, 1.0f, 60.0, 1.0 },            // 8 beats (8 s) halved three times
        { 0.5f, 1.0f, 300.0, 0.15 },          // 3/4 beat at 300 BPM
    };
    for (double rate : classicRates)
        for (const auto& c : cases)
        {
            const auto slot = mulvexSlot (5, { { 3, c.x }, { 4, 0.5f }, { 5, c.rate } });
            const auto d = (size_t) (c.seconds * rate);
            auto out = run (slot, impulse (2 * d + 10), rate, c.tempo);
            const float f = c.x * c.x;
            EXPECT_FLOAT_EQ (out.left[0], 1.0f);
            EXPECT_EQ (onset (out.left, 1, 1e-6f), d) << rate << " " << c.seconds;
            EXPECT_FLOAT_EQ (out.left[d], f);
            EXPECT_FLOAT_EQ (out.right[2 * d], f * f);
        }
}

TEST (Mulvex, RingModulatorMovesAToneToTheSidebands)
{
    for (double rate : classicRates)
    {
        const auto slot = mulvexSlot (11, { { 3, 0.0f } }); // carrier 32 Hz
        const auto out = run (slot, sine (1000.0, rate, (size_t) rate), rate);
        const size_t from = (size_t) (0.1 * rate), to = out.size();
        EXPECT_NEAR (toneLevel (out.left, 1032.0, rate, from, to), 0.25, 0.01) << rate;
        EXPECT_NEAR (toneLevel (out.right, 968.0, rate, from, to), 0.25, 0.01) << rate;
        EXPECT_LT (toneLevel (out.left, 1000.0, rate, from, to), 0.01) << rate;
    }
}

TEST (Mulvex, StereoDelaysOneSideByUpToTwoMilliseconds)
{
    for (double rate : classicRates)
        for (float x : { 1.0f, 0.0f })
        {
            const auto slot = mulvexSlot (7, { { 3, x }, { 4, 0.0f } });
            const auto out = run (slot, impulse (1000), rate);
            const auto& delayed = x > 0.5f ? out.left : out.right;
            const auto& direct = x > 0.5f ? out.right : out.left;
            double sum = 0.0, weighted = 0.0;
            for (size_t i = 0; i < delayed.size(); ++i)
            {
                sum += delayed[i];
                weighted += delayed[i] * (double) i;
            }
            EXPECT_NEAR (sum, 1.0, 1e-6);
            EXPECT_NEAR (weighted / sum, 0.002 * rate, 1e-3) << rate;
            EXPECT_FLOAT_EQ (direct[0], 1.0f);
            EXPECT_EQ (onset (direct, 1, 0.0f), direct.size());
        }
}

TEST (Mulvex, StutterRepeatsTheFirstPeriodAfterReset)
{
    for (double rate : classicRates)
    {
        const auto slot = mulvexSlot (9, { { 5, 0.0f } }); // 1/8 beat at 120 BPM: 62.5 ms
        const auto period = (size_t) (0.0625 * rate);
        const auto input = noise (3 * period);
        const auto out = run (slot, input, rate);
        for (size_t i = 0; i + 1 < period; ++i)
            ASSERT_EQ (out.left[i], input.left[i]) << i;
        // After the 192-sample cross-fade the second and third periods replay the first.
        for (size_t p = 1; p < 3; ++p)
        {
            float worst = 0.0f;
            for (size_t i = 200; i + 2 < period; ++i)
                worst = std::max (worst, std::abs (out.right[p * period + i] - input.right[i]));
            EXPECT_LT (worst, 1e-6f) << rate << " period " << p;
        }
    }
}

TEST (Mulvex, FilterIsALowPassUpToTheMiddleAndAHighPassAbove)
{
    for (double rate : classicRates)
    {
        auto fx = createNativeEffect (EffectKind::mulvex);
        const auto low = mulvexSlot (4, { { 3, 0.1f }, { 4, 0.0f } });
        const auto high = mulvexSlot (4, { { 3, 1.0f }, { 4, 0.0f } });
        const auto gain = [&] (const EffectSlot& slot, double hz) {
            fx->prepare (rate);
            return gainAt (*fx, slot.params.data(), hz, rate);
        };
        EXPECT_GT (gain (low, 100.0) - gain (low, 5000.0), 30.0) << rate;
        EXPECT_GT (gain (high, 5000.0) - gain (high, 100.0), 30.0) << rate;
    }
}

TEST (Mulvex, FlangerAtItsShortestDelayCombsTheInput)
{
    for (double rate : classicRates)
    {
        // Two samples of delay, no feedback: once the rate has settled, an impulse comes back
        // inverted one ring step later (the write follows the read).
        const auto slot = mulvexSlot (2, { { 3, 0.0f }, { 4, 0.0f } });
        auto in = impulse (6000, 1.0f, 0.5f, 5000);
        const auto out = run (slot, in, rate);
        EXPECT_FLOAT_EQ (out.left[5000], 1.0f) << rate;
        EXPECT_NEAR (out.left[5003], -1.0f, 1e-5f) << rate;
        EXPECT_NEAR (out.right[5003], -0.5f, 1e-5f) << rate;
        EXPECT_NEAR (rms (out.left, 4900, 6000), std::sqrt (2.0 / 1100.0), 1e-5) << rate;
        auto fx = createNativeEffect (EffectKind::mulvex);
        fx->prepare (rate);
        EXPECT_NEAR (gainAt (*fx, slot.params.data(), rate / 6.0, rate), 6.02, 0.1) << rate;
    }
}

TEST (Mulvex, VowelLiftsItsFormants)
{
    for (double rate : classicRates)
    {
        auto fx = createNativeEffect (EffectKind::mulvex);
        const auto slot = mulvexSlot (10, { { 3, 0.0f }, { 4, 1.0f / 1.86f } }); // vowel 0, no shift
        fx->prepare (rate);
        const double formant = gainAt (*fx, slot.params.data(), 700.0, rate);
        fx->prepare (rate);
        const double between = gainAt (*fx, slot.params.data(), 1600.0, rate);
        EXPECT_GT (formant - between, 10.0) << rate;
        EXPECT_GT (formant, 15.0) << rate;
    }
}

TEST (Mulvex, DistortionShapesOnlyTheLowPassedPart)
{
    for (double rate : classicRates)
    {
        const auto full = mulvexSlot (0, { { 3, 1.0f }, { 4, 1.0f } }); // tone 1: everything is shaped
        const auto out = run (full, sine (200.0, rate, (size_t) (0.5 * rate)), rate);
        EXPECT_NEAR (peak (out.left, 1000), 0.5, 0.01) << rate; // the make-up gain keeps 0.5 at 0.5
        const size_t from = (size_t) (0.1 * rate);
        EXPECT_GT (toneLevel (out.left, 600.0, rate, from, out.size()), 0.05) << rate;

        const auto clean = mulvexSlot (0, { { 2, 0.0f } });
        const auto dry = run (clean, sine (200.0, rate, 2000), rate);
        const auto input = sine (200.0, rate, 2000);
        for (size_t i = 0; i < dry.size(); ++i)
            ASSERT_NEAR (dry.left[i], input.left[i], 1e-6f);
    }
}

TEST (Mulvex, LoFiQuantisesToItsStep)
{
    const auto slot = mulvexSlot (1, { { 3, 0.0f }, { 4, 0.0f } });
    const double step = 2.0 / 65536.0;
    const auto input = noise (4000);
    const auto out = run (slot, input, 48000.0);
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double units = out.left[i] / step;
        ASSERT_NEAR (units, std::round (units), 1e-3) << i;
        ASSERT_LE (std::abs (out.left[i] - input.left[i]), step / 2 + 1e-9) << i;
    }
}

TEST (Mulvex, ReverbTailGrowsWithX)
{
    mulvex::PlateReverb plate;
    plate.prepare (96000.0);
    EXPECT_EQ (plate.lineLength (0), 681);
    EXPECT_EQ (plate.lineLength (5), 21374);

    for (double rate : classicRates)
    {
        const auto tail = [&] (float x) {
            const auto out = run (mulvexSlot (6, { { 3, x }, { 4, 0.5f } }), impulse ((size_t) (1.5 * rate)), rate);
            return rms (out.left, (size_t) (0.5 * rate), (size_t) (1.0 * rate));
        };
        const double shortTail = tail (0.4f), longTail = tail (1.0f);
        EXPECT_GT (shortTail, 0.0) << rate;
        EXPECT_GT (longTail, 10.0 * shortTail) << rate;
    }
    // The dry signal passes at full level.
    const auto out = run (mulvexSlot (6, {}), impulse (100), 48000.0);
    EXPECT_NEAR (out.left[0], 1.0f, 1e-6f);
}

TEST (Mulvex, TrancerDucksOncePerPeriod)
{
    const double rate = 48000.0;
    const auto slot = mulvexSlot (8, { { 3, 1.0f }, { 4, 0.0f }, { 5, 1.0f / 8.0f } }); // 1/4 beat = 6000 samples
    auto fx = createNativeEffect (EffectKind::mulvex);
    fx->prepare (rate);
    Stereo s (48000);
    std::fill (s.left.begin(), s.left.end(), 0.5f);
    std::fill (s.right.begin(), s.right.end(), 0.5f);
    const double ticksPerSample = 960.0 * 120.0 / 60.0 / rate;
    for (size_t start = 0; start < s.size(); start += 250)
    {
        fx->setPosition ((double) start * ticksPerSample);
        fx->process (s.left.data() + start, s.right.data() + start, 250, slot.params.data(), 120.0);
    }
    const size_t period = 6000;
    for (size_t p = 2; p < 7; ++p)
    {
        const size_t at = p * period;
        EXPECT_LT (s.left[at + 300], 0.05f) << p;         // ducked on the beat
        EXPECT_GT (s.left[at + period * 19 / 20], 0.25f) << p; // open again before the next one
        EXPECT_NEAR (s.left[at + 1000], s.left[at + period + 1000], 1e-3f) << p;
    }
}

TEST (Mulvex, InputZeroSilencesAndOutputScales)
{
    const auto quiet = mulvexSlot (11, { { 10, 0.0f } });
    EXPECT_EQ (peak (run (quiet, noise (1000), 48000.0).left), 0.0);
    const auto louder = mulvexSlot (5, { { 3, 0.0f }, { 11, 0.5f + 6.0f / 48.0f } });
    const auto out = run (louder, impulse (10), 48000.0);
    EXPECT_NEAR (out.left[0], 1.9952623f, 1e-5f);
}

TEST (Mulvex, SameOutputForAnyBlockSplit)
{
    const auto input = noise (12000, 4);
    for (int mode = 0; mode < 12; ++mode)
    {
        if (mode == 8)
            continue; // the gate restarts from the song position each block
        SCOPED_TRACE (mode);
        expectSameForAnySplit (mulvexMaker(), mulvexSlot (mode, { { 3, 0.7f }, { 4, 0.6f }, { 5, 0.0f } }), input);
    }
}

TEST (Mulvex, EveryModeProcessesWithoutAllocating)
{
    auto fx = createNativeEffect (EffectKind::mulvex);
    fx->prepare (96000.0);
    auto s = noise (2048, 3);
    std::vector<EffectSlot> slots;
    for (int mode = 0; mode < 12; ++mode)
        slots.push_back (mulvexSlot (mode, { { 3, 0.9f }, { 4, 0.2f }, { 9, 0.5f } }));
    test::countedAllocations = 0;
    test::countAllocationsOnThisThread (true);
    for (int mode = 0; mode < 12; ++mode)
    {
        const auto& slot = slots[(size_t) mode];
        fx->setPosition (100.0 * mode);
        fx->process (s.left.data(), s.right.data(), 2048, slot.params.data(), 128.0);
    }
    fx->reset();
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}
