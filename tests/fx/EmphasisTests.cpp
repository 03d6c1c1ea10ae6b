// The mastering limiter: its building blocks, oversampler, engine and effect on real signals.

#include "ClassicFxChecks.h"
#include "ClassicOneChecks.h"

#include "fx/classic1/Emphasis.h"
#include "fx/classic1/EmphasisBlocks.h"
#include "fx/classic1/EmphasisOversampler.h"
#include "fx/drmap/DrEffectConversion.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
EffectMaker emphasisMaker()
{
    return [] { return createEffectForSlot (initEffectSlot (EffectKind::drEmphasis)); };
}

float stepValue (int n, int lo, int hi) { return (float) (n - lo) / (float) (hi - lo); }

/** Renders after 0.3 s of silence, past the fade-ins. */
Stereo settledRender (const EffectSlot& slot, const Stereo& signal, double rate, int block = 256)
{
    return classicOneRenderAfter (0.3, slot, signal, rate, block);
}
} // namespace

TEST (EmphasisBlocks, PeakHoldHoldsForItsWindow)
{
    for (int holdLength : { 1, 2 })
    {
        emphasis::PeakHold8 hold;
        hold.setWindow (8.0f * (float) holdLength / 48000.0f);
        hold.setRate (48000.0f);
        std::vector<float> in (40, 0.0f), out (40);
        in[3] = 1.0f;
        hold.process (in.data(), out.data(), 40);
        const int expected = 8 * holdLength + 1;
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ (out[(size_t) i], (i >= 3 && i < 3 + expected) ? 1.0f : 0.0f) << holdLength << " " << i;
    }
}

TEST (EmphasisBlocks, FractionalDelaySettlesOnAWholeDelay)
{
    emphasis::FractionalDelay delay;
    delay.allocate();
    delay.setRate (48000.0f);
    delay.setDelaySamples (10.0);
    std::vector<float> s (48000);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = (float) std::sin (0.01 * (double) i);
    std::vector<float> out (s.size());
    delay.process (s.data(), out.data(), (int) s.size());
    for (size_t i = 40000; i < s.size(); ++i)
        ASSERT_EQ (out[i], s[i - 10]) << i;
}

TEST (EmphasisBlocks, TruePeakFindsTheInterSamplePeak)
{
    emphasis::TruePeakDetector detector;
    detector.buildKernel();
    std::vector<float> in (200, 0.0f), levels (200), scratch (800);
    in[10] = 1.0f;
    detector.process (in.data(), levels.data(), scratch.data(), 200);
    EXPECT_NEAR (scratch[4 * 58], 1.0f, 1e-6f); // 48 samples later
    EXPECT_NEAR (levels[58], 1.0f, 1e-6f);

    // Samples at +-0.707 of a full-scale sine at a quarter of the rate.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (float) std::sin (1.5707963267948966 * (double) i + 0.7853981633974483);
    detector.process (in.data(), levels.data(), scratch.data(), 200);
    // The peak between two samples of +0.707 shows in the level of one of them.
    for (size_t i = 120; i < 200; i += 2)
    {
        EXPECT_NEAR (std::max (levels[i], levels[i + 1]), 1.0f, 0.02f) << i;
        EXPECT_GE (std::min (levels[i], levels[i + 1]), 0.70f) << i;
    }
}

TEST (EmphasisBlocks, StageLimiterPullsALevelOfTwoToHalfGain)
{
    for (bool singlePole : { false, true })
    {
        emphasis::StageLimiter stage (singlePole);
        stage.setTimes (0.004f, 0.004f, 0.004f);
        stage.setRate (48000.0f);
        std::vector<float> levels (4800, 2.0f);
        stage.process (levels.data(), levels.data(), 4800);
        EXPECT_NEAR (levels.back(), 0.5f, 1e-4f) << singlePole;
        EXPECT_EQ (stage.overFraction(), 1.0f);
        for (float g : levels)
            ASSERT_LE (g, 1.0f);
    }
}

TEST (EmphasisOversampler, UpAndDownSettleAtUnityForEveryFactor)
{
    for (int factor : { 2, 4, 8, 16 })
    {
        emphasis::HalfBandCascade up, down;
        const int n = 64;
        std::vector<float> in (n, 1.0f), over ((size_t) (n * factor)), out (n), scratch ((size_t) (16 * n));
        for (int round = 0; round < 20; ++round)
        {
            up.upsample (in.data(), over.data(), n, factor, scratch.data());
            down.downsample (over.data(), out.data(), n, factor, scratch.data());
        }
        for (float v : out)
            EXPECT_NEAR (v, 1.0f, 1e-5f) << factor;
    }
    // The first two outputs of a doubled impulse are the products of the branch coefficients.
    emphasis::HalfBandCascade up;
    std::vector<float> in { 1.0f, 0.0f }, out (4), scratch (32);
    up.upsample (in.data(), out.data(), 2, 2, scratch.data());
    EXPECT_NEAR (out[0], 0.016774667f * 0.13902149f * 0.3325011f * 0.5376611f * 0.7214184f * 0.8821858f, 1e-9f);
    EXPECT_NEAR (out[1], 0.06501319f * 0.2309413f * 0.43649423f * 0.632961f * 0.80378085f * 0.95996875f, 1e-8f);
}

TEST (Emphasis, LatencyFollowsTheStructure)
{
    struct Case
    {
        std::initializer_list<std::pair<int, float>> values;
        int expected;
    } cases[] = {
        { {}, 2381 },
        { { { 4, 1.0f } }, 2392 },                             // M/S adds the mid/side delay
        { { { 13, 1.0f }, { 14, 0.0f } }, 2381 - 2194 },       // loudness compensation drops the look-ahead
        { { { 13, 1.0f } }, 2381 },                            // not while instant recovery is on
        { { { 12, 0.0f } }, 794 + 1411 + 176 },                // hardness 0: a 32 ms peak window
    };
    for (const auto& c : cases)
    {
        const auto slot = slotWith (EffectKind::drEmphasis, c.values);
        auto fx = createEffectForSlot (slot);
        fx->prepare (44100.0);
        EXPECT_EQ (fx->latencySamples(), c.expected) << "before the first block";
        float l[64] {}, r[64] {};
        fx->process (l, r, 64, slot.params.data(), 120.0);
        EXPECT_EQ (fx->latencySamples(), c.expected) << "configured";
    }
}

TEST (Emphasis, AQuietImpulseLeavesAfterTheReportedLatency)
{
    for (double rate : classicRates)
    {
        // Oversampling off: every delay of the path is whole.
        const auto slot = slotWith (EffectKind::drEmphasis, { { 11, 0.0f }, { 15, 0.0f } });
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        const auto lead = (size_t) (0.3 * rate);
        auto s = impulse (lead + 20000, 0.25f, -0.125f, lead);
        render (*fx, s, slot.params.data());
        const auto latency = (size_t) fx->latencySamples();
        EXPECT_EQ (onset (s.left, lead, 1e-4f), lead + latency) << rate;
        const float ceiling = std::pow (10.0f, -0.2f / 20.0f); // the default ceiling scales everything
        EXPECT_NEAR (s.left[lead + latency], 0.25f * ceiling, 1e-4f) << rate;
        EXPECT_NEAR (s.right[lead + latency], -0.125f * ceiling, 1e-4f) << rate;
    }
}

TEST (Emphasis, LoudSignalsStayUnderTheCeiling)
{
    struct Case
    {
        int mode, oversampling;
        bool truePeak;
    } cases[] = { { 0, 2, false }, { 1, 0, false }, { 2, 4, true }, { 3, 1, false } };
    for (double rate : classicRates)
        for (const auto& c : cases)
        {
            const auto slot = slotWith (EffectKind::drEmphasis,
                                        { { 5, stepValue (c.mode, 0, 3) }, { 6, 0.5f }, { 11, stepValue (c.oversampling, 0, 4) }, { 3, c.truePeak ? 1.0f : 0.0f } });
            const auto input = sine (440.0, rate, (size_t) rate, 0.9f); // +12 dB on top drives it well over
            const auto out = settledRender (slot, input, rate);
            const double outPeak = peak (out.left, (size_t) (0.3 * rate));
            const double ceiling = std::pow (10.0, -0.2 / 20.0);
            EXPECT_LT (outPeak, ceiling * 1.005) << rate << " mode " << c.mode;
            EXPECT_GT (outPeak, ceiling * 0.7) << rate << " mode " << c.mode;
        }
}

TEST (Emphasis, DeltaOfAnUntouchedSignalIsNearlySilentAndTogglingItRestarts)
{
    const double rate = 48000.0;
    const auto quiet = sine (1000.0, rate, (size_t) rate, 0.05f);
    const auto delta = slotWith (EffectKind::drEmphasis, { { 1, 1.0f } });
    const auto out = settledRender (delta, quiet, rate);
    EXPECT_LT (rms (out.left, (size_t) (0.5 * rate)), 1e-3 * rms (quiet.left));

    // Toggling Delta while playing fades out, resets and fades back in after 0.1 s.
    auto slot = initEffectSlot (EffectKind::drEmphasis);
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto s = sine (1000.0, rate, (size_t) (1.5 * rate), 0.05f);
    const auto half = (size_t) (0.5 * rate);
    fx->process (s.left.data(), s.right.data(), (int) half, slot.params.data(), 120.0);
    slot.params[1] = 1.0f;
    slot.params[1] = 0.0f;
    slot.params[3] = 1.0f; // a structural change: true peak
    fx->process (s.left.data() + half, s.right.data() + half, (int) (s.size() - half), slot.params.data(), 120.0);
    const auto ms = [rate] (double t) { return (size_t) (t * rate / 1000.0); };
    EXPECT_GT (rms (s.left, half - ms (100), half), 0.02);
    EXPECT_LT (rms (s.left, half + ms (60), half + ms (100)), 1e-4); // muted while it restarts
    EXPECT_GT (rms (s.left, half + ms (400), half + ms (600)), 0.02); // and back
}

TEST (Emphasis, BypassPassesTheInputDelayed)
{
    const double rate = 44100.0;
    const auto slot = slotWith (EffectKind::drEmphasis, { { 0, 1.0f }, { 6, 1.0f }, { 15, 0.0f } });
    const auto input = noise (8000, 3, 0.9f);
    const auto out = settledRender (slot, input, rate);
    const size_t latency = 2381;
    float worst = 0.0f;
    for (size_t i = latency; i < out.size(); ++i)
        worst = std::max (worst, std::abs (out.left[i] - input.left[i - latency]));
    EXPECT_LT (worst, 5e-5f); // the float 20 Hz fade stops about 1e-5 short of fully bypassed
}

TEST (Emphasis, Texts)
{
    expectTexts ({
        { EffectKind::drEmphasis, 0, 1.0f, "On" },
        { EffectKind::drEmphasis, 2, 0.5f, "3" },
        { EffectKind::drEmphasis, 4, 1.0f, "M/S" },
        { EffectKind::drEmphasis, 5, 1.0f, "Steady" },
        { EffectKind::drEmphasis, 6, 0.5f, "+12.0 dB" },
        { EffectKind::drEmphasis, 7, 1.0f, "100%" },
        { EffectKind::drEmphasis, 8, 0.0f, "Off" },
        { EffectKind::drEmphasis, 8, 0.5f, "50%" },
        { EffectKind::drEmphasis, 9, 1.0f, "0.00 dB" },
        { EffectKind::drEmphasis, 9, 0.9912f, "-0.20 dB" },
        { EffectKind::drEmphasis, 9, 0.5f, "-12.70 dB" },
        { EffectKind::drEmphasis, 9, 0.0001f, "-92.40 dB" },
        { EffectKind::drEmphasis, 9, 0.0f, "-inf dB" },
        { EffectKind::drEmphasis, 11, 0.0f, "Off" },
        { EffectKind::drEmphasis, 11, 1.0f, "16x" },
        { EffectKind::drEmphasis, 12, 7.0f / 9.0f, "7" },
        { EffectKind::drEmphasis, 16, 0.5f, "" },
    });
    EXPECT_EQ (emphasis::physicalValue (2, emphasis::paramToInt (2, 0.5f)), 2.0f);
}

TEST (Emphasis, DrStates)
{
    std::vector<std::int32_t> words = { 10, 1, 0, 3, 1, 1, 2, 5000, 2500, 0, 9912, 1, 4, 9, 0 };
    auto bytes = classicOneInts (words);
    bytes.resize (67, 0);
    bytes[64] = 1;
    bytes[65] = 0;
    bytes[66] = 7;
    auto state = emphasis::parseState (bytes);
    ASSERT_TRUE (state.has_value());
    float p[16];
    emphasis::stateToSlotParams (*state, p);
    const float expected[16] = { 1, 0, 2.0f / 3.0f, 1, 1, 2.0f / 3.0f, 0.5f, 0.25f, 0, 0.9912f, 1, 1, 1, 1, 0, 1 };
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (p[i], expected[i]) << i;

    // Version 10 with 65 bytes: only loudness compensation.
    bytes.resize (65);
    state = emphasis::parseState (bytes);
    ASSERT_TRUE (state.has_value());
    EXPECT_EQ (state->values[13], 1);
    EXPECT_EQ (state->values[14], 0);
    EXPECT_EQ (state->values[15], 0);

    // Version 7 counts the envelope order from 0 and has none of the last three.
    words[0] = 7;
    words[3] = 0;
    state = emphasis::parseState (classicOneInts (words, 67));
    ASSERT_TRUE (state.has_value());
    EXPECT_EQ (state->values[2], 1);
    EXPECT_EQ (state->values[13], 0);
    EXPECT_EQ (state->values[14], 0);

    for (std::uint32_t version : { 0u, 11u })
    {
        words[0] = (std::int32_t) version;
        EXPECT_FALSE (emphasis::parseState (classicOneInts (words, 67))) << version;
    }
    words[0] = 9;
    EXPECT_FALSE (emphasis::parseState (classicOneInts (words, 55)));
    EXPECT_TRUE (emphasis::parseState (classicOneInts (words, 56)));

    const auto slot = nativeSlotFromDrState ("Emphasis", classicOneInts (words, 56), 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, static_cast<std::int32_t> (EffectKind::drEmphasis));

    unsigned seed = 113;
    for (int round = 0; round < 3000; ++round)
    {
        auto random = randomBytes ((size_t) (round % 90), seed);
        if (random.size() >= 4 && round % 2 == 0)
            random[0] = (std::uint8_t) (1 + round % 10), random[1] = random[2] = random[3] = 0;
        if (const auto s = emphasis::parseState (random))
        {
            emphasis::stateToSlotParams (*s, p);
            for (float v : p)
                ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
        }
    }
}

TEST (Emphasis, SameOutputForAnyBlockSplitInTheFixedModes)
{
    // Transient and Steady work sample by sample; Versatile and Loud analyse each 512-sample chunk.
    const auto input = noise (12000, 8, 0.9f);
    for (int mode : { 2, 3 })
        expectSameForAnySplit (emphasisMaker(), slotWith (EffectKind::drEmphasis, { { 5, stepValue (mode, 0, 3) }, { 6, 0.3f } }), input);
}

TEST (Emphasis, ProcessesWithoutAllocating)
{
    auto slot = initEffectSlot (EffectKind::drEmphasis);
    auto fx = createEffectForSlot (slot);
    fx->prepare (96000.0);
    auto s = noise (4096, 3);
    test::countedAllocations = 0;
    test::countAllocationsOnThisThread (true);
    for (int k = 0; k < 16; ++k)
    {
        slot.params[(size_t) k] = 0.7f;
        fx->process (s.left.data(), s.right.data(), 4096, slot.params.data(), 120.0);
    }
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}
