// The Rurodi Chorus on real signals: tap delay, modulation, stereo offset, dry path, and its
// texts and DR state.

#include "Classic5TestHelpers.h"
#include "ClassicFxChecks.h"

#include "fx/classic5/RurodiChorus.h"
#include "fx/drmap/DrEffectConversion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::rurodichorusfx;

namespace
{
EffectSlot chorusSlot (std::initializer_list<std::pair<int, float>> values) { return slotWith (EffectKind::rurodiChorus, values); }

/** Spread of a tone's level over short windows: a moving delay makes the taps beat. */
double levelSpread (const std::vector<float>& v, double hz, double rate, size_t from)
{
    std::vector<double> levels;
    for (size_t start = from; start + 960 <= v.size(); start += 960)
        levels.push_back (toneLevel (v, hz, rate, start, start + 960));
    const auto [lo, hi] = std::minmax_element (levels.begin(), levels.end());
    return *hi - *lo;
}
} // namespace

TEST (RurodiChorus, TapsReadTheDelayBehindTheInput)
{
    for (double rate : classicRates)
    {
        // Depth 0, delay at the top (30 ms), wet only, the high band with the lowest crossover.
        const auto slot = chorusSlot ({ { 0, 1.0f }, { 1, 0.0f }, { 10, 0.0f }, { 11, 1.0f } });
        const auto out = renderClassic5 (slot, impulse ((size_t) (0.05 * rate), 1.0f, 1.0f, 100), rate);
        const double delay = std::trunc (rate * (29.95 + 0.05) * 4.096) / 4096.0;
        size_t at = 0;
        for (size_t i = 0; i < out.size(); ++i)
            if (std::abs (out.left[i]) > std::abs (out.left[at]))
                at = i;
        EXPECT_NEAR ((double) at, 100.0 + delay, 1.0) << rate;
        EXPECT_NEAR (out.left[at] + out.left[at + 1] + out.left[at - 1], 3.0 * 0.6 * 0.7, 0.05) << rate;
        EXPECT_EQ (out.left[50], 0.0f);
    }
    // Without "Wet only" the dry signal is 0.7 times the input.
    const auto dry = renderClassic5 (initEffectSlot (EffectKind::rurodiChorus), impulse (64, 1.0f, 1.0f, 0), 44100.0);
    EXPECT_FLOAT_EQ (dry.left[0], 0.7f);
}

TEST (RurodiChorus, DepthModulatesAndStereoOffsetsTheRight)
{
    const double rate = 48000.0;
    const auto input = sine (1000.0, rate, 96000);
    const auto still = renderClassic5 (chorusSlot ({ { 1, 0.0f }, { 11, 1.0f }, { 10, 0.0f } }), input, rate);
    const auto moving = renderClassic5 (chorusSlot ({ { 1, 1.0f }, { 11, 1.0f }, { 10, 0.0f } }), input, rate);
    EXPECT_LT (levelSpread (still.left, 1000.0, rate, 9600), 0.01);
    EXPECT_GT (levelSpread (moving.left, 1000.0, rate, 9600), 0.1);

    double differenceAtHalf = 0.0, differenceAtZero = 0.0;
    const auto half = renderClassic5 (chorusSlot ({ { 1, 1.0f }, { 2, 0.5f } }), input, rate);
    const auto zero = renderClassic5 (chorusSlot ({ { 1, 1.0f }, { 2, 0.0f } }), input, rate);
    for (size_t i = 9600; i < input.size(); ++i)
    {
        differenceAtHalf = std::max (differenceAtHalf, (double) std::abs (half.left[i] - half.right[i]));
        differenceAtZero = std::max (differenceAtZero, (double) std::abs (zero.left[i] - zero.right[i]));
    }
    EXPECT_GT (differenceAtHalf, 0.2);
    EXPECT_LT (differenceAtZero, 0.02); // one table step behind only
}

TEST (RurodiChorus, SameOutputForAnyBlockSplit)
{
    expectSameForAnySplit ([] { return createRurodiChorusEffect(); }, chorusSlot ({ { 1, 0.8f }, { 6, 0.5f }, { 7, 0.9f }, { 9, 1.0f } }),
                           noise (20000, 3));
}

TEST (RurodiChorus, TextsAndDrState)
{
    const auto defaults = initEffectSlot (EffectKind::rurodiChorus);
    const char* texts[] = { "15.03 ms", nullptr, "33%", "0.450 Hz", "1.250 Hz", "2.450 Hz", "parabola", "parabola", "parabola", "high", "320 Hz", "off" };
    for (int i = 0; i < paramCount; ++i)
    {
        if (texts[i] != nullptr)
        {
            EXPECT_EQ (formatNativeParam (EffectKind::rurodiChorus, (std::uint32_t) i, defaults.params[(size_t) i], 120.0), texts[i]) << i;
        }
    }
    EXPECT_EQ (stateFromParams (defaults.params.data()), (RawValues { 512, 2250, 341, 1500, 2500, 3500, 23, 0, 0, 0, 2500, 0 }));
    EXPECT_EQ (formatParam (6, 1.0f), "sharp sine");
    EXPECT_EQ (formatParam (6, 0.33f), "parabola");
    EXPECT_EQ (formatParam (9, 25.0f / 100.0f), "high");
    EXPECT_EQ (formatParam (9, 26.0f / 100.0f), "low");
    EXPECT_EQ (formatParam (11, 257.0f / 1024.0f), "on");
    EXPECT_EQ (paramName (12), "");

    std::vector<std::uint8_t> st (52, 0);
    classic5PutI32 (st, 0, 1);
    classic5PutI32 (st, 4, 1024);
    classic5PutI32 (st, 8, 9999); // clamped
    const auto slot = nativeSlotFromDrState ("Rurodi Chorus", st, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::rurodiChorus));
    EXPECT_EQ (slot->params[0], 1.0f);
    EXPECT_EQ (slot->params[1], 1.0f);
    EXPECT_EQ (slot->params[2], 0.0f);
    auto v2 = st;
    classic5PutI32 (v2, 0, 2);
    EXPECT_FALSE (parseState (v2).has_value());
    EXPECT_FALSE (parseState (std::vector<std::uint8_t> (51, 0)).has_value());
}
