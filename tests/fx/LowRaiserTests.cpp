// The bass enhancer measured on real signals, its texts and its DR state reader.

#include "ClassicFxChecks.h"
#include "ClassicOneChecks.h"

#include "fx/classic1/LowRaiser.h"
#include "fx/drmap/DrEffectConversion.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
EffectMaker raiserMaker (const EffectSlot& slot)
{
    return [slot] { return createEffectForSlot (slot); };
}

double gainOf (const EffectSlot& slot, double hz, double rate)
{
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    return gainAt (*fx, slot.params.data(), hz, rate);
}
} // namespace

TEST (LowRaiser, LatencyIsTheLookAheadAndTheOutputStartsThere)
{
    for (double rate : classicRates)
        for (float lookAhead : { 1.0f, 0.0f })
        {
            // Switched off, the output is the dry path: the inverted input through two all-passes.
            const auto slot = slotWith (EffectKind::drLowRaiser, { { 0, 0.0f }, { 4, lookAhead } });
            auto fx = createEffectForSlot (slot);
            fx->prepare (rate);
            const int expected = lookAhead > 0.5f ? (int) std::nearbyint (rate * 0.01) : 0;
            EXPECT_EQ (fx->latencySamples(), expected);
            const auto lead = (size_t) (0.5 * rate);
            auto s = noise (lead, 3, 0.1f);
            s.left.resize (lead + 4000, 0.0f);
            s.right.resize (lead + 4000, 0.0f);
            s.left[lead + 1000] = s.right[lead + 1000] = 1.0f;
            render (*fx, s, slot.params.data());
            // The impulse leaves almost whole after exactly the latency (the two all-passes each
            // turn high frequencies over, so it comes out upright).
            const size_t at = lead + 1000 + (size_t) expected;
            EXPECT_GT (s.left[at], 0.9f) << rate << " look-ahead " << lookAhead;
            EXPECT_LT (std::abs (s.left[at - 1]), 0.05f) << rate << " look-ahead " << lookAhead;
        }
}

TEST (LowRaiser, SwitchedOffItIsAnAllPass)
{
    for (double rate : classicRates)
    {
        const auto off = slotWith (EffectKind::drLowRaiser, { { 0, 0.0f } });
        for (double hz : { 40.0, 120.0, 1000.0, 8000.0 })
            EXPECT_NEAR (gainOf (off, hz, rate), 0.0, 0.1) << rate << " " << hz;
        const auto dryOnly = slotWith (EffectKind::drLowRaiser, { { 1, 0.0f }, { 12, 1.0f } });
        for (double hz : { 30.0, 300.0 })
            EXPECT_NEAR (gainOf (dryOnly, hz, rate), 0.0, 0.1) << rate << " multiband " << hz;
    }
}

TEST (LowRaiser, LiftsTheLowBandWithHarmonics)
{
    for (double rate : classicRates)
        for (float multiband : { 0.0f, 1.0f })
        {
            const auto slot = slotWith (EffectKind::drLowRaiser, { { 12, multiband } });
            auto fx = createEffectForSlot (slot);
            fx->prepare (rate);
            auto s = sine (50.0, rate, (size_t) (2.5 * rate), 0.5f);
            render (*fx, s, slot.params.data());
            const auto from = (size_t) (1.5 * rate), to = s.size();
            const double fundamental = toneLevel (s.left, 50.0, rate, from, to);
            const double second = toneLevel (s.left, 100.0, rate, from, to), third = toneLevel (s.left, 150.0, rate, from, to);
            EXPECT_GT (fundamental, 0.1) << rate;
            EXPECT_GT (second, 0.1 * fundamental) << rate << " multiband " << multiband;
            EXPECT_GT (third, 0.02 * fundamental) << rate << " multiband " << multiband;
        }
}

TEST (LowRaiser, BandSwitchesKeepTheirSide)
{
    const double rate = 48000.0;
    const auto highOnly = slotWith (EffectKind::drLowRaiser, { { 14, 0.0f } });
    EXPECT_NEAR (gainOf (highOnly, 2000.0, rate), 0.0, 0.2);
    EXPECT_LT (gainOf (highOnly, 30.0, rate), -20.0);
    const auto lowOnly = slotWith (EffectKind::drLowRaiser, { { 13, 0.0f } });
    EXPECT_LT (gainOf (lowOnly, 3000.0, rate), -20.0);
}

TEST (LowRaiser, SilenceIsLeftUntouchedAndStopsTheWork)
{
    const double rate = 44100.0;
    const auto slot = initEffectSlot (EffectKind::drLowRaiser);
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    // Quiet from the start: every block comes back unchanged.
    Stereo quiet (20000);
    for (size_t i = 0; i < quiet.size(); ++i)
        quiet.left[i] = quiet.right[i] = (i % 2 ? 1e-7f : -5e-7f);
    auto s = quiet;
    render (*fx, s, slot.params.data());
    EXPECT_EQ (s.left, quiet.left);

    // After sound, the engine keeps running for about a second, then leaves silence alone.
    auto loud = noise (4096, 2, 0.5f);
    render (*fx, loud, slot.params.data());
    Stereo tail ((size_t) (1.5 * rate));
    render (*fx, tail, slot.params.data(), 120.0, 512);
    EXPECT_GT (peak (std::vector<float> (tail.left.begin(), tail.left.begin() + 2000)), 1e-4); // the ringing tail
    const auto lastSecond = std::vector<float> (tail.left.begin() + (long) (1.2 * rate), tail.left.end());
    EXPECT_EQ (peak (lastSecond), 0.0);
}

TEST (LowRaiser, Texts)
{
    expectTexts ({
        { EffectKind::drLowRaiser, 0, 0.3f, "Off" },
        { EffectKind::drLowRaiser, 0, 0.5f, "On" },
        { EffectKind::drLowRaiser, 1, 0.5f, "50%" },
        { EffectKind::drLowRaiser, 2, 1.0f, "12.0 dB" },
        { EffectKind::drLowRaiser, 3, 1.0f, "0.0 dB" },
        { EffectKind::drLowRaiser, 6, 0.5f, "9.0 dB" },
        { EffectKind::drLowRaiser, 8, 0.5f, "0.00" },
        { EffectKind::drLowRaiser, 8, 1.0f, "0.99" },
        { EffectKind::drLowRaiser, 10, 0.892f, "100 Hz" },
        { EffectKind::drLowRaiser, 11, 0.0f, "20 Hz" },
        { EffectKind::drLowRaiser, 11, 1.0f, "120 Hz" },
        { EffectKind::drLowRaiser, 12, 1.0f, "On" },
    });
}

TEST (LowRaiser, DrStates)
{
    std::vector<std::int32_t> words { 6, 1, 5000, 10000, 0, 1, 0, 20000, -4, 5000, 10000, 8920, 0, 1, 0, 1 };
    auto state = lowraiser::parseState (classicOneInts (words));
    ASSERT_TRUE (state.valid);
    float p[15];
    lowraiser::stateToParams (state, p);
    const float expected[15] = { 1, 0.5f, 1, 0, 1, 0, 1, 0, 0.5f, 1, 0.892f, 0, 1, 0, 1 };
    for (int i = 0; i < 15; ++i)
        EXPECT_FLOAT_EQ (p[i], expected[i]) << i;
    const auto slot = nativeSlotFromDrState ("Low Raiser", classicOneInts (words), 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, static_cast<std::int32_t> (EffectKind::drLowRaiser));

    EXPECT_FALSE (lowraiser::parseState (classicOneInts (words, 63)).valid);
    for (std::int32_t version : { 5, 7 })
    {
        words[0] = version;
        EXPECT_FALSE (lowraiser::parseState (classicOneInts (words)).valid) << version;
    }
    unsigned seed = 95;
    for (int round = 0; round < 3000; ++round)
    {
        auto random = randomBytes ((size_t) (round % 80), seed);
        if (random.size() >= 4 && round % 2 == 0)
            random[0] = 6, random[1] = random[2] = random[3] = 0;
        const auto s = lowraiser::parseState (random);
        if (s.valid)
        {
            lowraiser::stateToParams (s, p);
            for (float v : p)
                ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
        }
    }
}

TEST (LowRaiser, SameOutputForAnyBlockSplit)
{
    const auto input = noise (10000, 4);
    for (const auto& slot : { initEffectSlot (EffectKind::drLowRaiser),
                              slotWith (EffectKind::drLowRaiser, { { 4, 0.0f }, { 7, 0.7f }, { 8, 0.9f }, { 12, 1.0f }, { 5, 1.0f } }) })
        expectSameForAnySplit (raiserMaker (slot), slot, input);
}

TEST (LowRaiser, ProcessesWithoutAllocating)
{
    auto slot = initEffectSlot (EffectKind::drLowRaiser);
    auto fx = createEffectForSlot (slot);
    fx->prepare (96000.0);
    auto s = noise (4096, 3);
    test::countedAllocations = 0;
    test::countAllocationsOnThisThread (true);
    for (int k = 0; k < 15; ++k)
    {
        slot.params[(size_t) k] = 0.3f;
        fx->process (s.left.data(), s.right.data(), 4096, slot.params.data(), 120.0);
    }
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}
