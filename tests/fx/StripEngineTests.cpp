// The mixing suite's channel strip engine measured on real signals.

#include "ClassicFxChecks.h"

#include "fx/blocks/StripEngine.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::mixsuite::ridge;

namespace
{
Stereo runStrip (const StripSettings& settings, Stereo s, double rate, int block = 256)
{
    StripEngine engine;
    engine.update (settings);
    engine.prepare (rate);
    for (size_t start = 0; start < s.size(); start += (size_t) block)
        engine.process (s.left.data() + start, s.right.data() + start, (int) std::min<size_t> ((size_t) block, s.size() - start));
    return s;
}

double stripGainAt (const StripSettings& settings, double hz, double rate, float amplitude = 0.5f)
{
    const auto out = runStrip (settings, sine (hz, rate, (size_t) rate, amplitude), rate);
    return db (rms (out.left, out.size() / 2) / (amplitude / std::sqrt (2.0)));
}
} // namespace

TEST (StripEngine, OrdersAndTheirNames)
{
    EXPECT_EQ (orderName (0), "DsDpEqCo");
    EXPECT_EQ (orderName (1), "DsDpCoEq");
    EXPECT_EQ (orderName (9), "DpEqCoDs");
    EXPECT_EQ (orderName (23), "CoEqDpDs");
    EXPECT_EQ (orderName (99), "CoEqDpDs");
    EXPECT_EQ (moduleOrder (23), (std::array<int, 4> { 3, 2, 1, 0 }));
    EXPECT_NEAR (curveFromDb (2.0), 16.734, 1e-12);
    EXPECT_NEAR (curveFromDb (-36.0), 8.477, 1e-12);
    EXPECT_NEAR (expCurve (-10.0), 0.852 * std::exp (-0.561), 1e-12);
}

TEST (StripEngine, LatencyFollowsTheLookAheads)
{
    struct Case
    {
        double rate;
        int expected;
    } cases[] = { { 48000.0, 528 }, { 192000.0, 2112 }, { 44100.0, 44 + 441 } };
    for (const auto& c : cases)
    {
        StripSettings s;
        s.dsLookAhead = s.dpLookAhead = 1;
        StripEngine engine;
        engine.update (s);
        engine.prepare (c.rate);
        EXPECT_EQ (engine.latency(), c.expected) << c.rate;
        // Modules off still carry the delay: the output is the input, latency late.
        const auto input = noise (4000, 2);
        auto out = input;
        engine.process (out.left.data(), out.right.data(), (int) out.size());
        for (size_t i = (size_t) c.expected; i < out.size(); ++i)
            ASSERT_EQ (out.left[i], input.left[i - (size_t) c.expected]) << i;
    }
    StripEngine capped;
    StripSettings s;
    s.dpLookAhead = 1;
    capped.update (s);
    capped.prepare (384000.0);
    EXPECT_EQ (capped.latency(), 2047);
}

TEST (StripEngine, EqualiserBellsAndHighPass)
{
    for (double rate : classicRates)
    {
        StripSettings s;
        s.eqOn = 1;
        s.bell1Frequency = 1000.0;
        s.bell1Gain = 6.0;
        s.highPassFrequency = 100.0;
        EXPECT_NEAR (stripGainAt (s, 1000.0, rate), 6.0, 0.3) << rate;
        EXPECT_LT (stripGainAt (s, 25.0, rate), -20.0) << rate;
        s.bell1Gain = 0.0;
        s.bell2Frequency = 5000.0;
        s.bell2Gain = -9.0;
        EXPECT_NEAR (stripGainAt (s, 5000.0, rate), -9.0, 0.3) << rate;
    }
}

TEST (StripEngine, CompressorGateAndClipper)
{
    for (double rate : classicRates)
    {
        StripSettings s;
        s.coOn = 1;
        s.compressorThreshold = -20.0;
        s.ratio = 4.0;
        // A tone peaking 14 dB over the threshold comes out 10.5 dB quieter.
        const auto out = runStrip (s, sine (1000.0, rate, (size_t) rate, 0.5f), rate);
        EXPECT_NEAR (db (peak (out.left, out.size() / 2) / 0.5), -10.5, 0.5) << rate;

        // Soft knee at the threshold: m · 5.875² / 23.5.
        s.softKnee = 1;
        Stereo dc ((size_t) rate);
        std::fill (dc.left.begin(), dc.left.end(), 0.1f);
        std::fill (dc.right.begin(), dc.right.end(), 0.1f);
        const auto knee = runStrip (s, dc, rate);
        EXPECT_NEAR (db (knee.left.back() / 0.1), -0.75 * 5.875 * 5.875 / 23.5, 0.01) << rate;

        // Gate at -40 dB mutes a tone at -60 dB.
        StripSettings gated;
        gated.coOn = 1;
        gated.gateThreshold = -40.0;
        const auto quiet = runStrip (gated, sine (1000.0, rate, (size_t) rate, 0.001f), rate);
        EXPECT_LT (peak (quiet.left, quiet.size() / 2), 1e-7) << rate;
    }
    // The clipper's curve.
    StripSettings clip;
    clip.coOn = 1;
    clip.clipper = 1;
    Stereo values (3);
    values.left = { 3.0f, 1.0f, -0.5f };
    values.right = values.left;
    const auto out = runStrip (clip, values, 48000.0);
    EXPECT_NEAR (out.left[0], 2.0f, 1e-6f);
    EXPECT_NEAR (out.left[1], 1.375f, 1e-6f);
    EXPECT_NEAR (out.left[2], -0.734375f, 1e-6f);
}

TEST (StripEngine, DeEsserTakesDownTheHighBandOnly)
{
    for (double rate : classicRates)
    {
        StripSettings s;
        s.dsOn = 1;
        s.dsFrequency = 4000.0;
        s.dsThreshold = -30.0;
        const double bright = stripGainAt (s, 8000.0, rate), dark = stripGainAt (s, 300.0, rate);
        EXPECT_LT (bright, -3.0) << rate;
        EXPECT_NEAR (dark, 0.0, 0.5) << rate;
        StripEngine engine;
        engine.update (s);
        engine.prepare (rate);
        auto tone = sine (8000.0, rate, 4800);
        engine.process (tone.left.data(), tone.right.data(), 4800);
        EXPECT_GT (engine.dsReduction(), 3.0f) << rate;
    }
    // The de-plosive's side chain: 84 Hz and +5.17 dB at 100 Hz.
    StripSettings dp;
    dp.dpOn = 1;
    dp.dpFrequency = 100.0;
    dp.dpThreshold = -6.0;
    EXPECT_LT (stripGainAt (dp, 40.0, 48000.0), -1.0);
    EXPECT_NEAR (stripGainAt (dp, 3000.0, 48000.0), 0.0, 0.5);
}

TEST (StripEngine, SameOutputForAnyBlockSplitAndNoAllocation)
{
    StripSettings s;
    s.dsOn = s.dpOn = s.eqOn = s.coOn = 1;
    s.dsFrequency = 6000.0;
    s.dsLookAhead = 1;
    s.bell1Gain = 4.0;
    s.compressorThreshold = -12.0;
    s.order = 13;
    const auto input = noise (6000, 4);
    const auto whole = runStrip (s, input, 48000.0, 6000);
    for (int block : classicBlocks)
        EXPECT_EQ (runStrip (s, input, 48000.0, block).left, whole.left) << block;

    StripEngine engine;
    engine.prepare (48000.0);
    auto x = noise (2048, 5);
    test::countedAllocations = 0;
    test::countAllocationsOnThisThread (true);
    engine.update (s);
    engine.process (x.left.data(), x.right.data(), 2048);
    engine.reset();
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}
