// The loudness maximizer measured on real signals, its texts and its DR state reader.

#include "ClassicFxChecks.h"
#include "ClassicOneChecks.h"

#include "fx/classic1/Emphasizer.h"
#include "fx/drmap/DrEffectConversion.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
EffectMaker emphasizerMaker()
{
    return [] { return createNativeEffect (EffectKind::emphasizer); };
}

/** Renders after 0.3 s of silence, past the fade-ins. */
Stereo settledRender (const EffectSlot& slot, const Stereo& signal, double rate, int block = 256)
{
    return classicOneRenderAfter (0.3, slot, signal, rate, block);
}
} // namespace

TEST (Emphasizer, QuietSignalsPassDelayedByTheReportedLatency)
{
    for (double rate : classicRates)
    {
        auto fx = createNativeEffect (EffectKind::emphasizer);
        fx->prepare (rate);
        const int latency = fx->latencySamples();
        EXPECT_EQ (latency, (int) std::lround (0.002 * rate));
        const auto out = settledRender (initEffectSlot (EffectKind::emphasizer), impulse (1000, 0.1f, -0.05f), rate);
        EXPECT_EQ (onset (out.left, 0, 1e-6f), (size_t) latency) << rate;
        // The float fades stop a few units of 1e-5 short of 1.
        EXPECT_NEAR (out.left[(size_t) latency], 0.1f * 0.9999f, 0.1f * 3e-5f) << rate;
        EXPECT_NEAR (out.right[(size_t) latency], -0.05f * 0.9999f, 0.05f * 3e-5f) << rate;
        EXPECT_LT (peak (out.left, (size_t) latency + 1), 1e-6) << rate;
    }
}

TEST (Emphasizer, LimitsLoudSignalsBelowFullScale)
{
    struct Case
    {
        float inputGain, emphasis, softClipping;
    } cases[] = { { 0.5f, 0.5013f, 0.0f }, { 1.0f, 0.2f, 0.0f }, { 1.0f, 0.9f, 1.0f }, { 0.25f, 0.0f, 1.0f } };
    for (double rate : classicRates)
        for (const auto& c : cases)
        {
            const auto slot = slotWith (EffectKind::emphasizer, { { 0, c.inputGain }, { 1, c.emphasis }, { 2, c.softClipping } });
            const auto out = settledRender (slot, sine (220.0, rate, (size_t) rate, 0.9f), rate);
            const double outPeak = peak (out.left, (size_t) (0.5 * rate));
            EXPECT_LE (outPeak, 1.0) << rate;
            // The limiter pulls the peaks to about -0.1 dB; the clipper catches what gets past.
            EXPECT_GT (outPeak, 0.8) << rate << " gain " << c.inputGain;
        }
}

TEST (Emphasizer, LevelMatchingDividesByTheInputGain)
{
    for (double rate : classicRates)
    {
        // 24 dB of input gain on a quiet tone stays under the ceiling; matching undoes the gain.
        const auto matched = slotWith (EffectKind::emphasizer, { { 0, 1.0f }, { 3, 1.0f } });
        const auto plain = slotWith (EffectKind::emphasizer, { { 0, 1.0f } });
        const auto input = sine (1000.0, rate, (size_t) (0.5 * rate), 0.01f);
        const auto from = (size_t) (0.25 * rate);
        const double outMatched = rms (settledRender (matched, input, rate).left, from);
        const double outPlain = rms (settledRender (plain, input, rate).left, from);
        EXPECT_NEAR (db (outPlain / outMatched), 24.0, 0.05) << rate;
        EXPECT_NEAR (db (outMatched / rms (input.left, from)), 0.0, 0.05) << rate;
    }
}

TEST (Emphasizer, BypassGivesTheDelayedInputAndOutputZeroMutes)
{
    for (double rate : classicRates)
    {
        const auto bypassed = slotWith (EffectKind::emphasizer, { { 0, 1.0f }, { 4, 1.0f } });
        const auto input = noise (4000, 2, 0.9f);
        const auto out = settledRender (bypassed, input, rate);
        const auto d = (size_t) (0.002 * rate);
        float worst = 0.0f;
        for (size_t i = d; i < out.size(); ++i)
            worst = std::max (worst, std::abs (out.left[i] - 0.9999f * input.left[i - d]));
        EXPECT_LT (worst, 1e-5f) << rate;

        const auto muted = slotWith (EffectKind::emphasizer, { { 5, 0.0f } });
        EXPECT_LT (peak (settledRender (muted, input, rate).right), 3e-5) << rate;
    }
}

TEST (Emphasizer, OutputLevelFollowsItsLaw)
{
    const double rate = 48000.0;
    // Output 0.5: g = 0.1 (e^(ln 11 / 2) - 1) = 0.2317, about -12.7 dB.
    const auto slot = slotWith (EffectKind::emphasizer, { { 5, 0.5f } });
    const auto input = sine (500.0, rate, 24000, 0.1f);
    const auto out = settledRender (slot, input, rate);
    const double expected = 20.0 * std::log10 (0.1 * (std::exp (2.3978953 * 0.5) - 1.0) * 0.9999);
    EXPECT_NEAR (db (rms (out.left, 12000) / rms (input.left, 12000)), expected, 0.02);
}

TEST (Emphasizer, Texts)
{
    expectTexts ({
        { EffectKind::emphasizer, 0, 0.0f, "+0.0 dB" },
        { EffectKind::emphasizer, 0, 1.0f, "+24.0 dB" },
        { EffectKind::emphasizer, 0, 0.5f, "+12.0 dB" },
        { EffectKind::emphasizer, 1, 0.5013f, "50%" },
        { EffectKind::emphasizer, 2, 0.0f, "Hard" },
        { EffectKind::emphasizer, 2, 1.0f, "Soft" },
        { EffectKind::emphasizer, 3, 1.0f, "On" },
        { EffectKind::emphasizer, 4, 0.2f, "Off" },
        { EffectKind::emphasizer, 5, 1.0f, "0.0 dB" },
        { EffectKind::emphasizer, 5, 0.0f, "-inf dB" },
        { EffectKind::emphasizer, 6, 0.5f, "" },
    });
}

TEST (Emphasizer, DrStates)
{
    // Version 2: six values and the flag byte.
    auto bytes = classicOneInts ({ 2, 5000, 10000, 1, 0, 1, 2500 });
    bytes.push_back (0);
    auto state = emphasizer::parseState (bytes);
    ASSERT_TRUE (state.has_value());
    EXPECT_FALSE (state->flag);
    float params[6];
    emphasizer::stateToParams (*state, params);
    const float expected[6] = { 0.5f, 1.0f, 1.0f, 0.0f, 1.0f, 0.25f };
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ (params[i], expected[i]) << i;

    // Version 1: five values of 24 bytes; "Output" stays at 10000 and the flag counts as set.
    state = emphasizer::parseState (classicOneInts ({ 1, 20000, -4, 5, 0, 0 }));
    ASSERT_TRUE (state.has_value());
    EXPECT_TRUE (state->flag);
    EXPECT_EQ (state->values[5], 10000);
    emphasizer::stateToParams (*state, params);
    EXPECT_EQ (params[0], 1.0f);
    EXPECT_EQ (params[1], 0.0f);
    EXPECT_EQ (params[2], 1.0f);
    EXPECT_EQ (params[5], 1.0f);

    EXPECT_FALSE (emphasizer::parseState (classicOneInts ({ 3, 0, 0, 0, 0, 0, 0, 0 })));
    EXPECT_FALSE (emphasizer::parseState (classicOneInts ({ 2, 0, 0, 0, 0, 0 }, 27)));
    EXPECT_FALSE (emphasizer::parseState (classicOneInts ({ 1, 0, 0, 0, 0 }, 23)));
    EXPECT_FALSE (emphasizer::parseState ({ 1, 0, 0 }));

    const auto slot = nativeSlotFromDrState ("Emphasizer", bytes, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, static_cast<std::int32_t> (EffectKind::emphasizer));
    EXPECT_FLOAT_EQ (slot->params[5], 0.25f);

    unsigned seed = 93;
    for (int round = 0; round < 3000; ++round)
    {
        auto random = randomBytes ((size_t) (round % 40), seed);
        if (random.size() >= 4 && round % 2 == 0)
            random[1] = random[2] = random[3] = 0, random[0] = (std::uint8_t) (round % 4);
        if (const auto s = emphasizer::parseState (random))
        {
            emphasizer::stateToParams (*s, params);
            for (float p : params)
                ASSERT_TRUE (p >= 0.0f && p <= 1.0f);
        }
    }
}

TEST (Emphasizer, SameOutputForAnyBlockSplit)
{
    const auto input = noise (8000, 6, 0.9f);
    expectSameForAnySplit (emphasizerMaker(), slotWith (EffectKind::emphasizer, { { 0, 0.5f } }), input);
    expectSameForAnySplit (emphasizerMaker(), slotWith (EffectKind::emphasizer, { { 0, 0.3f }, { 1, 0.9f }, { 2, 1.0f } }), input);
}

TEST (Emphasizer, ParameterChangesProcessWithoutAllocating)
{
    auto fx = createNativeEffect (EffectKind::emphasizer);
    fx->prepare (44100.0);
    auto slot = initEffectSlot (EffectKind::emphasizer);
    auto s = noise (1500, 3);
    fx->process (s.left.data(), s.right.data(), 1500, slot.params.data(), 120.0);
    test::countedAllocations = 0;
    test::countAllocationsOnThisThread (true);
    for (int k = 0; k < 6; ++k)
    {
        slot.params[(size_t) k] = 0.7f;
        fx->process (s.left.data(), s.right.data(), 1500, slot.params.data(), 120.0);
    }
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}
