// The mixing suite's saturator engine measured on real signals.

#include "ClassicFxChecks.h"

#include "fx/blocks/SaturatorEngine.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::mixsuite::ember;

namespace
{
Stereo runSaturator (const SaturatorSettings& settings, Stereo s, double rate, int block = 256)
{
    SaturatorEngine engine;
    engine.prepare (rate);
    engine.applySettings (settings);
    for (size_t start = 0; start < s.size(); start += (size_t) block)
        engine.process (s.left.data() + start, s.right.data() + start, (int) std::min<size_t> ((size_t) block, s.size() - start));
    return s;
}
} // namespace

TEST (SaturatorEngine, DryOnlyIsTheInputDelayedByTheLatency)
{
    for (double rate : classicRates)
    {
        SaturatorSettings dry;
        dry.mix = 0.0;
        dry.drive = 7.0;
        const auto input = noise (3000, 2);
        const auto out = runSaturator (dry, input, rate);
        SaturatorEngine engine;
        EXPECT_EQ (engine.latency(), 55);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out.left[i], i >= 55 ? input.left[i - 55] : 0.0f) << i;
    }
}

TEST (SaturatorEngine, FullyWetKeepsQuietTonesAndBendsLoudOnes)
{
    for (double rate : classicRates)
    {
        SaturatorSettings wet;
        wet.mix = 1.0;
        wet.drive = 0.0;
        wet.model = 1;
        // A quiet tone keeps about its level: the drive offset, the model's output level and the
        // voicing filter nearly cancel.
        const auto quiet = sine (200.0, rate, (size_t) rate, 0.01f);
        const auto out = runSaturator (wet, quiet, rate);
        const auto from = (size_t) (0.5 * rate);
        EXPECT_NEAR (db (toneLevel (out.left, 200.0, rate, from, out.size()) / 0.01), 0.0, 3.0) << rate;

        // Drive makes harmonics.
        wet.drive = 10.0;
        const auto loud = runSaturator (wet, sine (200.0, rate, (size_t) rate, 0.5f), rate);
        const double fundamental = toneLevel (loud.left, 200.0, rate, from, loud.size());
        const double harmonics = toneLevel (loud.left, 400.0, rate, from, loud.size()) + toneLevel (loud.left, 600.0, rate, from, loud.size());
        EXPECT_GT (harmonics, 0.05 * fundamental) << rate;
    }
}

TEST (SaturatorEngine, ModelsFiltersAndCorrections)
{
    // Out-of-range models clamp.
    const auto input = noise (4000, 3, 0.3f);
    for (auto [given, used] : { std::pair (7, 4), std::pair (-1, 0) })
    {
        SaturatorSettings a, b;
        a.model = given;
        b.model = used;
        a.drive = b.drive = 5.0;
        EXPECT_EQ (runSaturator (a, input, 48000.0).left, runSaturator (b, input, 48000.0).left) << given;
    }
    // Emphasis 0 is a unity filter; tone limits.
    const auto e = emphasisFilter (0.0, 44100.0);
    EXPECT_NEAR (e.b0, 1.0, 1e-12);
    EXPECT_NEAR (e.b1, e.a1, 1e-12);
    EXPECT_NEAR (e.b2, e.a2, 1e-12);
    const auto low = toneHighPass (5.0, false, 44100.0), atTen = toneHighPass (10.0, false, 44100.0);
    EXPECT_DOUBLE_EQ (low.b0, atTen.b0);
    const auto high = toneHighPass (30000.0, false, 44100.0), atTop = toneHighPass (17640.0, false, 44100.0);
    EXPECT_DOUBLE_EQ (high.a1, atTop.a1);
    // Dry correction: 0 dB without wet gain, the table corners otherwise.
    EXPECT_DOUBLE_EQ (dryCorrection (0.7, 0.0), 1.0);
    EXPECT_NEAR (20.0 * std::log10 (dryCorrection (1.0, -24.0)), -19.21, 1e-4);
    EXPECT_NEAR (20.0 * std::log10 (dryCorrection (0.5, -3.0)), (-0.417 - 1.041) / 2.0, 1e-4);
    // The refined table changes model 0's clipper and scales the others'.
    EXPECT_NEAR (refinedModelPreset()[1].r[8], 0.180657, 1e-6);
    EXPECT_NEAR (refinedModelPreset()[0].r[9], 2.69529, 1e-9);
    EXPECT_EQ (modelPreset()[0].r[9], 1.51943);

    SaturatorEngine engine;
    engine.prepare (48000.0);
    engine.applySettings ({});
    EXPECT_EQ (engine.shapeSample (0, 0.0f), 0.0f);
}

TEST (SaturatorEngine, SameOutputForAnyBlockSplitAndNoAllocation)
{
    SaturatorSettings s;
    s.drive = 6.0;
    s.mix = 0.6;
    s.wetGain = -5.0;
    s.emphasis = 4.0;
    s.lowPassFrequency = 8000.0;
    const auto input = noise (6000, 4);
    const auto whole = runSaturator (s, input, 48000.0, 6000);
    for (int block : classicBlocks)
        EXPECT_EQ (runSaturator (s, input, 48000.0, block).left, whole.left) << block;

    SaturatorEngine engine;
    engine.prepare (96000.0);
    engine.applySettings (s);
    auto x = noise (4096, 5);
    test::countedAllocations = 0;
    test::countAllocationsOnThisThread (true);
    engine.process (x.left.data(), x.right.data(), 4096);
    engine.applySettings (SaturatorSettings {});
    engine.reset();
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}
