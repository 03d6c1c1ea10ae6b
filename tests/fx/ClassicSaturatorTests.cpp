// The "Classic" voicing of the saturation effect: its five characters, cuts, tone and latency.

#include "SuiteChecks.h"

#include "fx/blocks/ClassicSaturator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
auto makeEmber = [] { return createNativeEffect (EffectKind::ember); };

/** Levels of the first three harmonics of a 200 Hz tone after the classic path. */
std::array<double, 3> classicHarmonics (std::initializer_list<std::pair<int, float>> values, double rate)
{
    auto slot = slotWith (EffectKind::ember, values);
    slot.params[72] = 1.0f;
    const auto out = renderFresh (makeEmber, slot, sine (200.0, rate, (size_t) rate, 0.5f), rate, 512);
    const size_t from = out.size() / 2;
    return { toneLevel (out.left, 200.0, rate, from, out.size()), toneLevel (out.left, 400.0, rate, from, out.size()),
             toneLevel (out.left, 600.0, rate, from, out.size()) };
}
} // namespace

TEST (ClassicSaturator, DryMixIsTheInputDelayedBy55AndTheOutputLevelApplies)
{
    for (double rate : classicRates)
    {
        const auto input = noise (3000, 5);
        auto slot = slotWith (EffectKind::ember, { { 72, 1.0f }, { 81, 0.0f }, { 82, 0.75f }, { 74, 1.0f } });
        const auto out = renderFresh (makeEmber, slot, input, rate, 256);
        const float gain = (float) std::pow (10.0, -6.0 / 20.0);
        for (size_t i = 55; i < input.size(); ++i)
            ASSERT_NEAR (out.left[i], input.left[i - 55] * gain, 1e-6f) << rate;
        auto fx = makeEmber();
        fx->prepare (rate);
        EXPECT_EQ (fx->latencySamples(), 55);
    }
}

TEST (ClassicSaturator, CharactersDriveAndCuts)
{
    for (double rate : classicRates)
    {
        // Quiet and undriven, every character keeps the level within a few dB.
        for (float style : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
        {
            auto slot = slotWith (EffectKind::ember, { { 72, 1.0f }, { 73, style }, { 74, 0.0f } });
            EXPECT_NEAR (suiteToneGainDb (EffectKind::ember, slot, 1000.0, rate, 0.01f), 0.0, 4.0) << style << " " << rate;
        }
        // Drive adds harmonics; the triode's bias makes even ones, the console's stay mostly odd.
        const auto console0 = classicHarmonics ({ { 73, 0.25f }, { 74, 0.0f } }, rate);
        const auto console = classicHarmonics ({ { 73, 0.25f }, { 74, 0.3f } }, rate);
        const auto triode = classicHarmonics ({ { 73, 0.75f }, { 74, 0.3f } }, rate);
        EXPECT_GT (console[2] / console[0], 2.0 * console0[2] / console0[0]) << rate;
        EXPECT_GT (console[2] / console[0], 3.0 * console[1] / console[0]) << rate;
        EXPECT_GT (triode[1] / triode[0], 3.0 * console[1] / console[0]) << rate;
        // Punish drives harder still.
        const auto punished = classicHarmonics ({ { 73, 0.25f }, { 74, 0.3f }, { 75, 1.0f } }, rate);
        const auto plain = classicHarmonics ({ { 73, 0.25f }, { 74, 0.3f } }, rate);
        EXPECT_GT (punished[2] / punished[0], 2.0 * plain[2] / plain[0]) << rate;

        // A 1 kHz low cut removes 100 Hz: gentle second order, steep fourth.
        const auto cut = [rate] (float steep)
        { return suiteToneGainDb (EffectKind::ember, slotWith (EffectKind::ember, { { 72, 1.0f }, { 76, 1.0f }, { 80, steep } }), 100.0, rate, 0.01f); };
        EXPECT_NEAR (cut (0.0f), -40.0, 2.0) << rate;
        EXPECT_LT (cut (1.0f), -70.0) << rate;
        // Tone tilts: +12 dB lifts the top against the bottom.
        auto bright = slotWith (EffectKind::ember, { { 72, 1.0f }, { 78, 1.0f } });
        EXPECT_GT (suiteToneGainDb (EffectKind::ember, bright, 8000.0, rate, 0.01f) - suiteToneGainDb (EffectKind::ember, bright, 100.0, rate, 0.01f), 10.0) << rate;
    }
    auto busy = slotWith (EffectKind::ember, { { 72, 1.0f }, { 73, 1.0f }, { 74, 0.8f }, { 77, 1.0f }, { 78, 0.3f }, { 81, 0.6f } });
    expectSameForAnySplit (makeEmber, busy, noise (6000, 2), 0.0f);
}

TEST (ClassicSaturator, LawVariantsAreOnlyForPunishedCharacters)
{
    for (int style = 0; style < 5; ++style)
    {
        const auto& plain = dsp::classicVoicing (style, false);
        const auto& law = dsp::classicVoicing (style, true);
        EXPECT_GT (law.hardness, plain.hardness);
        EXPECT_GT (law.driveDb, plain.driveDb);
    }
    EXPECT_EQ (&dsp::classicVoicing (9, false), &dsp::classicVoicing (4, false));
    EXPECT_EQ (&dsp::classicVoicing (-2, false), &dsp::classicVoicing (0, false));
}
