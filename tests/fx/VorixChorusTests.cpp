// The Vorix Chorus on real signals: instance-seeded phases, dry/wet law, voice delays, high pass,
// and its texts and DR state.

#include "Classic5TestHelpers.h"
#include "ClassicFxChecks.h"

#include "fx/classic5/Classic5DrStates.h"
#include "fx/classic5/VorixChorus.h"
#include "fx/drmap/DrEffectConversion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::vorixchorusfx;

namespace
{
EffectSlot vorixSlot (std::initializer_list<std::pair<int, float>> values) { return slotWith (EffectKind::vorixChorus, values); }

Stereo renderInstance (int instance, const EffectSlot& slot, Stereo s, double rate)
{
    auto fx = createVorixChorusEffect (instance);
    fx->prepare (rate);
    render (*fx, s, slot.params.data(), 120.0, 256);
    return s;
}
} // namespace

TEST (VorixChorus, InstancesStartFromDifferentPhases)
{
    const double rate = 44100.0;
    const auto slot = vorixSlot ({ { 9, 1.0f }, { 3, 1.0f } });
    const auto input = noise (8192, 2);
    const auto a = renderInstance (0, slot, input, rate);
    const auto again = renderInstance (0, slot, input, rate);
    const auto b = renderInstance (1, slot, input, rate);
    EXPECT_EQ (a.left, again.left);
    EXPECT_NE (a.left, b.left);
    EXPECT_EQ (lcgAdvance (0), 1u);
    EXPECT_EQ (lcgAdvance (1), 214013u + 2531011u);
    // The slot's 4-byte state carries the instance.
    auto numbered = slot;
    numbered.state = { 1, 0, 0, 0 };
    auto fx = createEffectForSlot (numbered);
    fx->prepare (rate);
    auto s = input;
    render (*fx, s, numbered.params.data());
    EXPECT_EQ (s.left, b.left);
}

TEST (VorixChorus, DryWetLawAndVoiceDelay)
{
    for (double rate : classicRates)
    {
        struct Case
        {
            float mix, dryAtZero;
        } cases[] = { { 0.0f, 1.0f }, { 0.5f, std::sqrt (0.5f) }, { 1.0f, 0.0f } };
        // After prepare the first block glides from the defaults (90 % in 50 ms): measure later.
        const auto at = (size_t) (0.3 * rate);
        for (const auto& c : cases)
        {
            const auto out = renderClassic5 (vorixSlot ({ { 9, c.mix } }), impulse (at + 64, 1.0f, 1.0f, at), rate);
            EXPECT_NEAR (out.left[at], c.dryAtZero, 1e-3f) << rate << " " << c.mix;
        }
        // Wet only, shortest delay: the first voice answers after about 2 ms, nothing before.
        const auto wet = renderClassic5 (vorixSlot ({ { 9, 1.0f }, { 0, 0.0f }, { 3, 0.0f } }), impulse (at + (size_t) (0.05 * rate), 1.0f, 1.0f, at), rate);
        const size_t first = onset (wet.left, at, 0.01f) - at;
        EXPECT_GT ((double) first, 0.0019 * rate) << rate;
        EXPECT_LT ((double) first, 0.0025 * rate) << rate;
    }
}

TEST (VorixChorus, HighPassRemovesBassFromTheWetSignal)
{
    const double rate = 48000.0;
    const auto input = sine (60.0, rate, 48000);
    const auto open = renderClassic5 (vorixSlot ({ { 9, 1.0f } }), input, rate);
    const auto cut = renderClassic5 (vorixSlot ({ { 9, 1.0f }, { 8, 1.0f } }), input, rate);
    EXPECT_LT (db (rms (cut.left, 24000) / rms (open.left, 24000)), -30.0);
}

TEST (VorixChorus, SameOutputForAnyBlockSplit)
{
    expectSameForAnySplit ([] { return createVorixChorusEffect (3); }, vorixSlot ({ { 6, 1.0f }, { 8, 0.3f }, { 1, 0.9f } }), noise (16000, 5));
}

TEST (VorixChorus, TextsAndDrState)
{
    expectTexts ({
        { EffectKind::vorixChorus, 0, 0.4f, "40.0" },
        { EffectKind::vorixChorus, 6, 1.0f, "on" },
        { EffectKind::vorixChorus, 7, 1.0f, "22000 Hz" },
        { EffectKind::vorixChorus, 8, 0.0f, "off" },
        { EffectKind::vorixChorus, 8, 1.0f, "1090 Hz" },
        { EffectKind::vorixChorus, 9, 0.5f, "50.0% wet" },
    });
    EXPECT_EQ (paramName (10), "LFO phase difference");
    EXPECT_EQ (paramName (11), "");

    std::vector<std::uint8_t> st (48, 0);
    classic5PutI32 (st, 0, 2);
    classic5PutI32 (st, 4 + 4 * 7, 7140);
    classic5PutI32 (st, 4 + 4 * 9, 2000); // clamped
    const auto slot = nativeSlotFromDrState ("Vorix Chorus", st, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::vorixChorus));
    EXPECT_EQ (slot->params[7], 0.0f);
    EXPECT_EQ (slot->params[9], 1.0f);
    EXPECT_TRUE (slot->state.empty());
    auto v3 = st;
    classic5PutI32 (v3, 0, 3);
    EXPECT_FALSE (parseState (v3).has_value());
    EXPECT_FALSE (classic5SlotFromDrState ("vorix chorus", st).has_value()); // names match exactly
}
