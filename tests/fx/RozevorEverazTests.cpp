// The oversampled phaser measured on real signals, and the reader of its saved DR state.

#include "ClassicFxChecks.h"
#include "ClassicOneChecks.h"

#include "fx/classic1/RozevorEveraz.h"
#include "fx/drmap/DrEffectConversion.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
EffectMaker rozevorMaker()
{
    return [] { return createNativeEffect (EffectKind::rozevorEveraz); };
}

/** "Manual freq." for a frequency in Hz. */
float manualFor (double hz) { return (float) (std::log2 (hz / 1.25) / 14.0); }

/** Manual sweep at hz, no feedback, half wet: a notch where the four stages turn by 180 degrees. */
EffectSlot notchSlot (double hz, bool engine2, bool hq)
{
    return slotWith (EffectKind::rozevorEveraz,
                     { { 3, 1.0f }, { 4, manualFor (hz) }, { 2, 0.0f }, { 21, 0.5f }, { 33, engine2 ? 1.0f : 0.0f }, { 34, 0.5f }, { 5, hq ? 1.0f : 0.0f } });
}

} // namespace

TEST (RozevorEveraz, DryPathIsTheInputDelayedByTheReportedLatency)
{
    for (double rate : classicRates)
        for (bool hq : { false, true })
        {
            // Engine V1 has no decimation filter: with no wet share the interpolator is a pure delay
            // (apart from the 5 Hz input high-pass).
            auto slot = notchSlot (1000.0, false, hq);
            slot.params[21] = 0.0f;
            auto fx = createNativeEffect (EffectKind::rozevorEveraz);
            fx->prepare (rate);
            auto s = impulse (400, 1.0f, -0.5f, 10);
            render (*fx, s, slot.params.data());
            const auto at = (size_t) (10 + fx->latencySamples());
            EXPECT_EQ (fx->latencySamples(), 44);
            EXPECT_NEAR (s.left[at], 1.0f, 1e-3f) << rate << " hq " << hq;
            EXPECT_NEAR (s.right[at], -0.5f, 1e-3f);
            s.left[at] = s.right[at] = 0.0f;
            EXPECT_LT (peak (s.left), 1e-3) << rate << " hq " << hq;
            EXPECT_LT (peak (s.right), 1e-3);
        }
}

TEST (RozevorEveraz, FourStagesNotchWhereTheyTurnByHalfACycle)
{
    // A first-order all-pass turns by 45 degrees at tan(22.5 degrees) of its corner frequency.
    const double corner = 2000.0, notch = corner * std::tan (3.141592653589793 / 8.0);
    for (double rate : classicRates)
        for (bool engine2 : { false, true })
            for (bool hq : { false, true })
            {
                const auto slot = notchSlot (corner, engine2, hq);
                auto fx = createNativeEffect (EffectKind::rozevorEveraz);
                fx->prepare (rate);
                EXPECT_LT (gainAt (*fx, slot.params.data(), notch, rate), -25.0) << rate << " V2 " << engine2 << " hq " << hq;
                fx->prepare (rate);
                EXPECT_NEAR (gainAt (*fx, slot.params.data(), corner, rate), 0.0, 0.5) << rate << " V2 " << engine2 << " hq " << hq;
                fx->prepare (rate);
                EXPECT_NEAR (gainAt (*fx, slot.params.data(), 100.0, rate), 0.0, 0.5) << rate;
            }
}

TEST (RozevorEveraz, SwappedSweepEndsGiveTheSameSweep)
{
    auto a = slotWith (EffectKind::rozevorEveraz, { { 0, 0.3f }, { 1, 0.8f }, { 6, 0.6f }, { 9, 0.4f } });
    auto b = a;
    std::swap (b.params[0], b.params[1]);
    const auto input = noise (20000);
    const auto outA = renderFresh (rozevorMaker(), a, input, 48000.0, 256);
    const auto outB = renderFresh (rozevorMaker(), b, input, 48000.0, 256);
    EXPECT_EQ (outA.left, outB.left);
    EXPECT_EQ (outA.right, outB.right);
}

TEST (RozevorEveraz, DelayEchoArrivesAfterItsTimeAndLeansToOneSide)
{
    for (double rate : classicRates)
    {
        // Delay 0.1 s, full mix, no feedback, open filters; "Delay stereo" 0 puts the echo left, the dry signal right.
        const auto slot = slotWith (EffectKind::rozevorEveraz,
                                    { { 12, 1.0f }, { 14, 1.0f }, { 15, 0.0f }, { 16, 0.1f }, { 19, 1.0f }, { 21, 0.0f }, { 33, 0.0f } });
        auto fx = createNativeEffect (EffectKind::rozevorEveraz);
        fx->prepare (rate);
        const auto settle = (size_t) rate; // the read position glides to its length first
        auto s = impulse (settle + (size_t) (0.2 * rate), 1.0f, 1.0f, settle);
        render (*fx, s, slot.params.data());
        const auto echo = settle + 44 + (size_t) (0.1 * rate);
        size_t loudest = settle + 100;
        for (size_t i = settle + 100; i < s.size(); ++i)
            if (std::abs (s.left[i]) > std::abs (s.left[loudest]))
                loudest = i;
        EXPECT_NEAR ((double) loudest, (double) echo, 1.0) << rate;
        EXPECT_GT (s.left[loudest], 0.5f) << rate;
        EXPECT_NEAR (s.right[settle + 44], 1.4144271f, 2e-3f) << rate; // the dry side at about +3 dB
        EXPECT_NEAR (s.left[settle + 44], 0.0f, 1e-3f) << rate;
        EXPECT_LT (peak (s.right, settle + 100), 1e-3) << rate;
    }
}

TEST (RozevorEveraz, DriveBendsOnlyTheSaturatingEngine)
{
    for (bool engine2 : { false, true })
    {
        const auto slot = slotWith (EffectKind::rozevorEveraz, { { 3, 1.0f }, { 4, manualFor (3000.0) }, { 21, 1.0f }, { 33, engine2 ? 1.0f : 0.0f }, { 34, 1.0f } });
        const double rate = 48000.0;
        const auto out = renderFresh (rozevorMaker(), slot, sine (500.0, rate, 24000), rate, 256);
        const double third = toneLevel (out.left, 1500.0, rate, 12000, 24000), fundamental = toneLevel (out.left, 500.0, rate, 12000, 24000);
        if (engine2)
            EXPECT_GT (third / fundamental, 0.01);
        else
            EXPECT_LT (third / fundamental, 1e-4);
    }
}

TEST (RozevorEveraz, GateClosesOnNoiseAloneAndStaysOpenWithoutNoise)
{
    const double rate = 44100.0;
    const auto gated = slotWith (EffectKind::rozevorEveraz, { { 22, 0.5f }, { 24, 1.0f } });
    const auto out = renderFresh (rozevorMaker(), gated, Stereo (2 * (size_t) rate), rate, 256);
    EXPECT_GT (rms (out.left, 0, 400), 0.0);
    EXPECT_LT (rms (out.left, (size_t) (1.5 * rate)), 1e-3 * rms (out.left, 0, 400));

    const auto open = slotWith (EffectKind::rozevorEveraz, { { 24, 1.0f } });
    const auto plain = slotWith (EffectKind::rozevorEveraz, {});
    const auto input = noise (10000);
    EXPECT_EQ (renderFresh (rozevorMaker(), open, input, rate, 256).left, renderFresh (rozevorMaker(), plain, input, rate, 256).left);
}

TEST (RozevorEveraz, SameOutputForAnyBlockSplit)
{
    const auto input = noise (9000, 5);
    expectSameForAnySplit (rozevorMaker(), initEffectSlot (EffectKind::rozevorEveraz), input);
    expectSameForAnySplit (rozevorMaker(),
                           slotWith (EffectKind::rozevorEveraz, { { 5, 1.0f }, { 6, 0.7f }, { 8, 1.0f }, { 9, 0.6f }, { 11, 0.25f }, { 12, 1.0f }, { 14, 0.5f }, { 16, 0.01f }, { 18, 0.5f }, { 22, 0.3f }, { 24, 1.0f }, { 25, 0.5f } }),
                           input);
}

TEST (RozevorEveraz, ProcessesWithoutAllocating)
{
    auto fx = createNativeEffect (EffectKind::rozevorEveraz);
    fx->prepare (96000.0);
    auto slot = slotWith (EffectKind::rozevorEveraz, { { 12, 1.0f }, { 13, 1.0f }, { 22, 0.2f }, { 24, 1.0f }, { 7, 1.0f } });
    auto s = noise (2048, 3);
    test::countedAllocations = 0;
    test::countAllocationsOnThisThread (true);
    for (int k = 0; k < 4; ++k)
    {
        slot.params[16] = 0.1f * (float) k;
        fx->setPosition (480.0 * k);
        fx->process (s.left.data(), s.right.data(), 2048, slot.params.data(), 128.0);
    }
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}

TEST (RozevorEveraz, DrStatesOfThreeVersions)
{
    // Version 3: the 36 DR parameters in order; 22 and 23 trade places in the slot.
    std::vector<std::int32_t> v3 (37, 0);
    v3[0] = 3;
    v3[1 + 0] = 125;     // "Min freq." at its bottom
    v3[1 + 1] = 2048000; // "Max freq." at its top
    v3[1 + 2] = 3000;    // "Feedback" half
    v3[1 + 16] = 768;
    v3[1 + 21] = 25;
    v3[1 + 22] = 1;    // mono input
    v3[1 + 23] = 1500; // noise
    v3[1 + 33] = 1;
    v3[1 + 34] = 327500;
    v3[1 + 35] = 7; // clamps to 1
    auto slot = rozevorEverazSlotFromDrState (fxtest::classicOneInts (v3));
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, static_cast<std::int32_t> (EffectKind::rozevorEveraz));
    const std::pair<int, float> expected[] = { { 0, 0.0f }, { 1, 1.0f }, { 2, 0.5f }, { 16, 1.0f }, { 21, 0.25f }, { 22, 0.25f }, { 23, 1.0f }, { 33, 1.0f }, { 34, 0.5f }, { 35, 1.0f }, { 6, 0.0f } };
    for (auto [i, v] : expected)
        EXPECT_FLOAT_EQ (slot->params[(size_t) i], v) << i;

    // Version 2 turns the saturating engine, the drive and the inverted feedback off.
    v3[0] = 2;
    slot = rozevorEverazSlotFromDrState (fxtest::classicOneInts (v3));
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->params[33], 0.0f);
    EXPECT_EQ (slot->params[35], 0.0f);
    EXPECT_EQ (slot->params[23], 1.0f);

    // Version 1 stores 32 values in its own order: its value 12 is DR parameter 23 (noise), its
    // value 31 the tension.
    std::vector<std::int32_t> v1 (33, 0);
    v1[0] = 1;
    v1[1 + 12] = 6000;
    v1[1 + 31] = 3000;
    v1[1 + 13] = 1; // HQ
    slot = rozevorEverazSlotFromDrState (fxtest::classicOneInts (v1));
    ASSERT_TRUE (slot.has_value());
    EXPECT_FLOAT_EQ (slot->params[22], 1.0f);
    EXPECT_FLOAT_EQ (slot->params[9], 0.5f);
    EXPECT_FLOAT_EQ (slot->params[5], 1.0f);
    EXPECT_EQ (slot->params[24], 0.0f);
    EXPECT_EQ (slot->params[33], 0.0f);

    // Sizes and versions.
    EXPECT_FALSE (rozevorEverazSlotFromDrState (fxtest::classicOneInts (v3, 147)));
    v3[0] = 3;
    EXPECT_TRUE (rozevorEverazSlotFromDrState (fxtest::classicOneInts (v3, 148)));
    EXPECT_FALSE (rozevorEverazSlotFromDrState (fxtest::classicOneInts (v1, 131)));
    v3[0] = 4;
    EXPECT_FALSE (rozevorEverazSlotFromDrState (fxtest::classicOneInts (v3)));
    EXPECT_FALSE (rozevorEverazSlotFromDrState ({ 3, 0, 0 }));

    // The import reaches the same reader.
    v3[0] = 3;
    const auto imported = nativeSlotFromDrState ("Rozevor Everaz", fxtest::classicOneInts (v3), 120.0);
    ASSERT_TRUE (imported.has_value());
    EXPECT_EQ (imported->params, rozevorEverazSlotFromDrState (fxtest::classicOneInts (v3))->params);
}

TEST (RozevorEveraz, RandomAndTruncatedStatesGiveASlotInRangeOrNothing)
{
    unsigned seed = 24;
    for (int round = 0; round < 4000; ++round)
    {
        auto bytes = randomBytes ((size_t) (round % 200), seed);
        if (bytes.size() >= 4 && round % 3 != 0)
        {
            bytes[0] = (std::uint8_t) (1 + round % 3);
            bytes[1] = bytes[2] = bytes[3] = 0;
        }
        if (const auto slot = rozevorEverazSlotFromDrState (bytes))
            for (float v : slot->params)
                ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
    }
}

TEST (RozevorEveraz, Texts)
{
    expectTexts ({
        { EffectKind::rozevorEveraz, 0, 0.0f, "1 Hz" },
        { EffectKind::rozevorEveraz, 8, 1.0f, "sine" },
        { EffectKind::rozevorEveraz, 8, 0.0f, "triangle" },
        { EffectKind::rozevorEveraz, 25, 1.0f, "30.0 dB" },
        { EffectKind::rozevorEveraz, 34, 0.0f, "-15.0 dB" },
        { EffectKind::rozevorEveraz, 5, 0.5f, "on" },
    });
}
