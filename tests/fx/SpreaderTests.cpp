// The Spreader on real signals: the crossover sum at neutral settings, mono bass, separation,
// the width delay, enable, and its texts and DR state reader.

#include "Classic5TestHelpers.h"
#include "ClassicFxChecks.h"

#include "fx/classic5/Spreader.h"
#include "fx/drmap/DrEffectConversion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::stereofx;

namespace
{
EffectSlot spreaderSlot (std::initializer_list<std::pair<int, float>> values) { return slotWith (EffectKind::spreader, values); }


Stereo sideSine (double hz, double rate, size_t n)
{
    auto s = sine (hz, rate, n);
    for (auto& v : s.right)
        v = -v;
    return s;
}
} // namespace

TEST (Spreader, NeutralSettingsKeepTheLevel)
{
    // Width 0, separation 0.5, no mono: the crossover sum, an all-pass, so levels stay.
    for (double rate : classicRates)
        for (double hz : { 60.0, 1000.0, 8000.0 })
        {
            const auto out = renderClassic5 (spreaderSlot ({ { 0, 0.0f }, { 2, 0.5f } }), sideSine (hz, rate, (size_t) rate / 2), rate);
            EXPECT_NEAR (db (rms (out.left, out.size() / 2) / (0.5 / std::sqrt (2.0))), 0.0, 0.05) << rate << " " << hz;
            EXPECT_NEAR (db (rms (out.right, out.size() / 2) / (0.5 / std::sqrt (2.0))), 0.0, 0.05) << rate << " " << hz;
        }
}

TEST (Spreader, MonoBassAndSeparation)
{
    const double rate = 48000.0;
    // A side-only bass under a 500 Hz bypass vanishes with "Mono bass".
    const auto bass = renderClassic5 (spreaderSlot ({ { 0, 0.0f }, { 2, 0.5f }, { 3, 1.0f } }), sideSine (50.0, rate, 48000), rate);
    EXPECT_LT (db (rms (bass.left, 24000) / (0.5 / std::sqrt (2.0))), -30.0);
    // Separation 0 makes the band above the bypass mono.
    const auto narrow = renderClassic5 (spreaderSlot ({ { 0, 0.0f }, { 1, 0.0f } }), noise (48000, 4), rate);
    double diff = 0.0;
    for (size_t i = 24000; i < narrow.size(); ++i)
        diff = std::max (diff, (double) std::abs (narrow.left[i] - narrow.right[i]));
    EXPECT_LT (diff, 0.02);
    // Separation 1 doubles the side of the high band.
    const auto wide = renderClassic5 (spreaderSlot ({ { 0, 0.0f }, { 1, 1.0f } }), sideSine (3000.0, rate, 48000), rate);
    EXPECT_NEAR (db (rms (wide.left, 24000) / (0.5 / std::sqrt (2.0))), 6.02, 0.1);
}

TEST (Spreader, WidthAddsADelayedCrossFeed)
{
    // A mono impulse comes back in the side signal after the width delay (280 samples at 44.1 kHz).
    for (double rate : classicRates)
    {
        const auto out = renderClassic5 (spreaderSlot ({ { 0, 1.0f } }), impulse (12000, 0.5f, 0.5f, 8000), rate);
        size_t at = 8000;
        float best = 0.0f;
        for (size_t i = 8000; i < out.size(); ++i)
            if (std::abs (out.left[i] - out.right[i]) > best)
            {
                best = std::abs (out.left[i] - out.right[i]);
                at = i;
            }
        const int expected = (int) ((float) rate * 0.0063492064f);
        EXPECT_NEAR ((double) at - 8000.0, (double) expected, 3.0) << rate;
        EXPECT_GT (best, 0.1f);
    }
}

TEST (Spreader, EnableOffGlidesToTheDryInput)
{
    const double rate = 44100.0;
    const auto input = noise (44100, 6);
    const auto out = renderClassic5 (spreaderSlot ({ { 0, 1.0f }, { 1, 1.0f }, { 4, 0.0f } }), input, rate);
    for (size_t i = 22050; i < input.size(); ++i)
        ASSERT_NEAR (out.left[i], input.left[i], 1e-5f) << i;
}

TEST (Spreader, SameOutputForAnyBlockSplit)
{
    expectSameForAnySplit ([] { return createSpreaderEffect(); }, spreaderSlot ({ { 0, 0.7f }, { 1, 0.8f }, { 2, 0.3f }, { 3, 1.0f } }), noise (20000, 8),
                           1e-6f);
}

TEST (Spreader, TextsAndStateReader)
{
    expectTexts ({
        { EffectKind::spreader, 0, 0.5f, "50%" },
        { EffectKind::spreader, 1, 0.5f, "0%" },
        { EffectKind::spreader, 1, 0.0f, "-100%" },
        { EffectKind::spreader, 2, 0.01f, "10 Hz" },
        { EffectKind::spreader, 2, 0.5f, "500 Hz" },
        { EffectKind::spreader, 2, 1.0f, "10000 Hz" },
        { EffectKind::spreader, 3, 1.0f, "on" },
        { EffectKind::spreader, 4, 0.0f, "off" },
        { EffectKind::spreader, 5, 0.0f, "" },
    });

    std::vector<std::uint8_t> st (24, 0);
    classic5PutI32 (st, 0, 65539);
    classic5PutI32 (st, 4, 2500);
    classic5PutI32 (st, 8, -20000); // separation clamped
    classic5PutI32 (st, 12, 500);   // low bypass clamped to 1000
    classic5PutI32 (st, 20, 1);
    const auto slot = nativeSlotFromDrState ("Spreader", st, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::spreader));
    EXPECT_EQ (slot->params[0], 0.25f);
    EXPECT_EQ (slot->params[1], 0.0f);
    EXPECT_EQ (slot->params[2], 0.0f);
    EXPECT_EQ (slot->params[4], 1.0f);
    EXPECT_EQ (spreaderDrFromParams (slot->params.data()).width, 2500);
    auto old = st;
    classic5PutI32 (old, 0, 65537);
    EXPECT_FALSE (parseSpreaderDrState (old).has_value());
    EXPECT_FALSE (parseSpreaderDrState (std::vector<std::uint8_t> (st.begin(), st.end() - 1)).has_value());

    unsigned seed = 38;
    for (int round = 0; round < 200; ++round)
    {
        auto bytes = randomBytes (seed % 40, seed);
        if (bytes.size() >= 4 && (round & 1))
            classic5PutI32 (bytes, 0, 65538);
        if (const auto p = parseSpreaderDrState (bytes))
        {
            float params[5];
            spreaderParamsFromDr (*p, params);
            for (float v : params)
                ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
        }
    }
}
