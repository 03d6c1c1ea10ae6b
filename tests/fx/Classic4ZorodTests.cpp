// Zorod Uzuzozude: the drive, the saturation bound, the smoothing, the texts and the DR state.

#include "ClassicFxChecks.h"

#include "fx/drbasic/ZorodUzuzozude.h"
#include "fx/drmap/DrEffectConversion.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
double zorodLevelDb (const EffectSlot& slot, double hz, double rate, float amplitude)
{
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto s = sine (hz, rate, (size_t) (rate / 2), amplitude);
    render (*fx, s, slot.params.data());
    return db (toneLevel (s.left, hz, rate, s.size() / 2, s.size()) / amplitude);
}
} // namespace

TEST (Classic4Zorod, SmallSignalGainAndDrive)
{
    for (double rate : classicRates)
    {
        // A quiet low tone (driven to about 0.05, well above the curve's 1/32767 steps) sees the
        // slope of the sine curve at zero, pi/2, times the drive: 1, 26, or 2501 with x100.
        const auto defaults = initEffectSlot (EffectKind::rurodiZorodUzuzozude);
        const double unity = zorodLevelDb (defaults, 60.0, rate, 0.05f);
        EXPECT_NEAR (unity, db (3.141592653589793 / 2.0), 0.3) << rate;
        const auto driven = slotWith (EffectKind::rurodiZorodUzuzozude, { { 2, 1.0f } });
        const auto hundred = slotWith (EffectKind::rurodiZorodUzuzozude, { { 2, 1.0f }, { 3, 1.0f } });
        EXPECT_NEAR (zorodLevelDb (driven, 60.0, rate, 0.05f / 26.0f) - unity, db (26.0), 0.2) << rate;
        EXPECT_NEAR (zorodLevelDb (hundred, 60.0, rate, 0.05f / 2501.0f) - unity, db (2501.0), 0.2) << rate;
    }
}

TEST (Classic4Zorod, OutputStaysInsideTheBound)
{
    unsigned seed = 5;
    for (int round = 0; round < 40; ++round)
    {
        const auto r = randomBytes (6, seed);
        auto slot = initEffectSlot (EffectKind::rurodiZorodUzuzozude);
        for (int i = 0; i < 6; ++i)
            slot.params[(size_t) i] = r[(size_t) i] / 255.0f;
        slot.params[2] = 1.0f;
        auto fx = createEffectForSlot (slot);
        fx->prepare (44100.0);
        auto s = noise (4096, (unsigned) round, 4.0f);
        render (*fx, s, slot.params.data());
        for (size_t i = 0; i < s.size(); ++i)
            ASSERT_LE (std::abs (s.left[i]), 0.99995f) << round << " " << i;
    }
}

TEST (Classic4Zorod, PostGainFadesWithTheSmoothing)
{
    auto slot = initEffectSlot (EffectKind::rurodiZorodUzuzozude);
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    auto s = sine (200.0, 48000.0, 96000, 0.1f);
    render (*fx, s, slot.params.data(), 120.0, 4800);
    const double before = rms (s.left, 80000, 96000);
    slot.params[5] = 0.0f;
    auto t = sine (200.0, 48000.0, 96000, 0.1f);
    render (*fx, t, slot.params.data(), 120.0, 4800);
    // The smoothing's time constant is 4000 samples: after 4000 samples the squared gain has lost
    // 63 % of its way, after 80000 it is gone.
    const double early = rms (t.left, 3600, 4400);
    EXPECT_NEAR (early / before, std::exp (-1.0), 0.06);
    EXPECT_LT (rms (t.left, 80000, 96000), before * 1e-6);
    const EffectMaker make = [] { return createNativeEffect (EffectKind::rurodiZorodUzuzozude); };
    expectSameForAnySplit (make, slotWith (EffectKind::rurodiZorodUzuzozude, { { 0, 0.7f }, { 2, 0.4f }, { 4, 0.6f } }), noise (5000, 9));
}

TEST (Classic4Zorod, TextsAndDrState)
{
    const auto k = EffectKind::rurodiZorodUzuzozude;
    expectTexts ({ { k, 0, 0.0f, "0%" }, { k, 1, 0.5f, "50%" }, { k, 3, 0.5f, "On" }, { k, 3, 0.49f, "Off" }, { k, 5, 1.0f, "100%" }, { k, 6, 0.3f, "" } });

    std::vector<std::uint8_t> st (28, 0);
    const std::int32_t words[7] = { 3, 2500, 10000, 7000, 5, -3, 20000 };
    std::memcpy (st.data(), words, 28);
    const auto slot = nativeSlotFromDrState ("Rurodi Zorod Uzuzozude", st, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (k));
    const float expected[6] = { 0.25f, 1.0f, 0.7f, 1.0f, 0.0f, 1.0f };
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ (slot->params[(size_t) i], expected[i]) << i;
    auto newer = st;
    newer[0] = 4;
    EXPECT_FALSE (drbasic::readZorodUzuzozudeState (newer).has_value());
    EXPECT_FALSE (drbasic::readZorodUzuzozudeState (std::vector<std::uint8_t> (st.begin(), st.end() - 1)).has_value());
    const auto table = drbasic::zorodShaperTable();
    EXPECT_EQ (table[32768], 0.0f);
    EXPECT_EQ (table[32767], -0.0f);
    EXPECT_NEAR (table[0], -1.0f, 1e-6f);
    EXPECT_NEAR (table[65535], 1.0f, 1e-6f);
}
