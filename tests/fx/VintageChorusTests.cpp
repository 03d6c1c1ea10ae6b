// The Vintage Chorus on real signals: the default preset sweep, hiss seeded by the instance, the
// noise gate, the synced LFO, and its texts and DR state.

#include "Classic5TestHelpers.h"
#include "ClassicFxChecks.h"

#include "fx/classic5/VintageChorus.h"
#include "fx/drmap/DrEffectConversion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::vintagechorusfx;

namespace
{
EffectSlot vintageSlot (std::initializer_list<std::pair<int, float>> values) { return slotWith (EffectKind::vintageChorus, values); }

Stereo renderVintage (int instance, const EffectSlot& slot, Stereo s, double rate, double startTicks = -1.0)
{
    auto fx = createVintageChorusEffect (instance);
    fx->prepare (rate);
    for (size_t start = 0; start < s.size(); start += 256)
    {
        const int n = (int) std::min<size_t> (256, s.size() - start);
        if (startTicks >= 0.0)
            fx->setPosition (startTicks + (double) start * 2.0 * 960.0 / rate);
        fx->process (s.left.data() + start, s.right.data() + start, n, slot.params.data(), 120.0);
    }
    return s;
}

/** The delay of the wet copy of an impulse: the largest output after the dry sample. */
size_t wetDelay (const std::vector<float>& v, size_t from)
{
    size_t at = from + 1;
    for (size_t i = from + 1; i < v.size(); ++i)
        if (std::abs (v[i]) > std::abs (v[at]))
            at = i;
    return at - from;
}
} // namespace

TEST (VintageChorus, DefaultPresetSweepsBetweenItsDelays)
{
    // "Chorus 1": the wet delay moves between 1.08 and 5.23 ms at 0.4 Hz; no hiss for a clean read.
    for (double rate : classicRates)
    {
        const auto slot = vintageSlot ({ { 13, 0.0f } });
        size_t shortest = 1000000, longest = 0;
        for (double at : { 0.3, 0.9, 1.5, 2.1 })
        {
            const auto pos = (size_t) (at * rate);
            const auto out = renderVintage (0, slot, impulse (pos + (size_t) (0.01 * rate), 1.0f, 1.0f, pos), rate);
            const size_t d = wetDelay (out.left, pos);
            shortest = std::min (shortest, d);
            longest = std::max (longest, d);
            EXPECT_GE ((double) d, 0.00105 * rate) << rate;
            EXPECT_LE ((double) d, 0.0053 * rate) << rate;
        }
        EXPECT_GT ((double) (longest - shortest), 0.001 * rate) << rate;
    }
}

TEST (VintageChorus, HissFollowsTheInstanceAndTheGateSilencesIt)
{
    const double rate = 44100.0;
    Stereo silence (44100);
    const auto a = renderVintage (0, vintageSlot ({ { 13, 1.0f } }), silence, rate);
    const auto b = renderVintage (1, vintageSlot ({ { 13, 1.0f } }), silence, rate);
    EXPECT_GT (rms (a.left, 4410), 1e-5);
    EXPECT_NE (a.left, b.left);
    // Hiss off: silence stays silent.
    EXPECT_EQ (peak (renderVintage (0, vintageSlot ({ { 13, 0.0f } }), silence, rate).left), 0.0);
    // The gate closes on the hiss alone after its hold and fades by 20 dB per 0.15 s.
    const auto gated = renderVintage (0, vintageSlot ({ { 13, 1.0f }, { 14, 1.0f } }), silence, rate);
    EXPECT_LT (rms (gated.left, 33075), 0.01 * rms (a.left, 33075));
}

TEST (VintageChorus, SyncedLfoStartsAtItsStartPhase)
{
    // Custom mode, synced, start phase 0.25: the LFO starts at its maximum, so the delay starts
    // at "Delay time 2" (here 10 ms) rather than at the middle of the sweep.
    const double rate = 48000.0;
    const auto slot = vintageSlot ({ { 0, 1.0f }, { 15, 1.0f }, { 16, 0.25f }, { 5, 0.0f }, { 6, 1.0f }, { 13, 0.0f }, { 2, 0.0f } });
    const auto pos = (size_t) (0.2 * rate);
    const auto out = renderVintage (0, slot, impulse (pos + 1000, 1.0f, 1.0f, pos), rate, 0.0);
    EXPECT_NEAR ((double) wetDelay (out.left, pos), 0.01 * rate, 0.0005 * rate);
}

TEST (VintageChorus, SameOutputForAnyBlockSplit)
{
    expectSameForAnySplit ([] { return createVintageChorusEffect (2); }, vintageSlot ({ { 0, 1.0f }, { 10, 0.5f }, { 3, 1.0f } }), noise (12000, 6), 1e-6f);
}

TEST (VintageChorus, TextsAndDrState)
{
    expectTexts ({
        { EffectKind::vintageChorus, 0, 0.0f, "Chorus 1" },
        { EffectKind::vintageChorus, 0, 1.0f, "custom" },
        { EffectKind::vintageChorus, 2, 1.0f, "10.00 Hz" },
        { EffectKind::vintageChorus, 5, 0.01f, "0.30 ms" },
        { EffectKind::vintageChorus, 7, 0.5f, "50% wet" },
        { EffectKind::vintageChorus, 11, 0.5f, "50 Hz" },
        { EffectKind::vintageChorus, 13, 0.0f, "off" },
        { EffectKind::vintageChorus, 13, 0.5f, "-65.0 dB" },
        { EffectKind::vintageChorus, 9, 1.0f, "inverted" },
    });
    EXPECT_EQ (paramName (16), "LFO start phase");
    EXPECT_EQ (paramName (17), "");

    std::vector<std::uint8_t> st (72, 0);
    classic5PutI32 (st, 0, 1);
    classic5PutI32 (st, 4, 2);
    classic5PutI32 (st, 4 + 4 * 2, 245760);
    const auto slot = nativeSlotFromDrState ("Vintage Chorus", st, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::vintageChorus));
    EXPECT_EQ (slot->params[0], 1.0f);
    EXPECT_EQ (slot->params[2], 1.0f);
    auto v2 = st;
    classic5PutI32 (v2, 0, 2);
    EXPECT_FALSE (parseState (v2).has_value());
    EXPECT_FALSE (parseState (std::vector<std::uint8_t> (71, 0)).has_value());
}
