// Rurodi Delay 3 on real signals: synced and free echo times, ping pong, reset, block splits,
// and its words, texts and DR state reader.

#include "Classic5TestHelpers.h"
#include "ClassicFxChecks.h"

#include "fx/EffectDescriptors.h"
#include "fx/delays/Delay3Effect.h"
#include "fx/drmap/DrEffectConversion.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::drdelay;

namespace
{
EffectSlot delay3Slot (std::initializer_list<std::pair<int, int>> words)
{
    Delay3DrState s;
    const auto defaults = initEffectSlot (EffectKind::rurodiDelay3);
    auto slot = defaults;
    for (auto [i, w] : words)
    {
        // The slot value of a word: its place in the parameter's range.
        static const int lo[delay3ParamCount] = { 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -3000, 0 };
        static const int hi[delay3ParamCount] = { 6000, 3, 1, 1, 768, 6000, 1000, 6000, 6000, 6000, 6000, 6000, 6000,
                                                  1, 6000, 3, 6000, 6000, 6000, 6000, 6000, 60000, 6000, 6000, 3000, 6000 };
        slot.params[(size_t) i] = (float) (w - lo[i]) / (float) (hi[i] - lo[i]);
    }
    return slot;
}

/** The index of the largest magnitude from `from` on. */
size_t loudestAfter (const std::vector<float>& v, size_t from)
{
    size_t at = from;
    for (size_t i = from; i < v.size(); ++i)
        if (std::abs (v[i]) > std::abs (v[at]))
            at = i;
    return at;
}

} // namespace

TEST (Delay3, EchoTimesSyncedAndFree)
{
    struct Case
    {
        int sync, time;
        double tempo;
        double seconds;
    } cases[] = {
        { 1, 192, 120.0, 0.5 },  // the default: one beat at 120
        { 1, 192, 0.0, 0.5 },    // no tempo given counts as 120
        { 1, 96, 90.0, 60.0 / 90.0 * 0.5 },
        { 0, 768, 120.0, 1.0 },  // free time at the top: 1 s
        { 0, 1, 120.0, 0.001 },  // and at the bottom: 1 ms
    };
    for (double rate : classicRates)
        for (const auto& c : cases)
        {
            // No dry, no feedback: only the first echo comes out.
            const auto slot = delay3Slot ({ { 2, c.sync }, { 4, c.time }, { 25, 0 }, { 14, 0 } });
            const auto expected = (size_t) (int) (c.seconds * rate);
            const auto out = renderClassic5 (slot, impulse (expected + 4000, 0.5f, 0.5f, 100), rate, 256, c.tempo);
            const size_t at = loudestAfter (out.left, 100);
            EXPECT_NEAR ((double) at, (double) (100 + expected), 2.0) << rate << " time " << c.time << " sync " << c.sync;
            EXPECT_GT (std::abs (out.left[at]), 0.2f);
            EXPECT_EQ (createEffectForSlot (slot)->latencySamples(), 0);
        }
}

TEST (Delay3, PingPongAlternatesSides)
{
    const double rate = 48000.0;
    const auto slot = delay3Slot ({ { 1, 2 }, { 25, 0 }, { 14, 4000 }, { 4, 48 } }); // a quarter beat
    const size_t echo = (size_t) (int) (0.125 * rate);
    const auto out = renderClassic5 (slot, impulse (4 * echo + 2000, 0.5f, 0.0f, 100), rate);
    for (int k = 1; k <= 3; ++k)
    {
        const size_t from = 100 + (size_t) k * echo - 200, to = from + 400;
        const double l = rms (out.left, from, to), r = rms (out.right, from, to);
        const bool right = (k & 1) != 0;
        EXPECT_GT (right ? r : l, 10.0 * (right ? l : r)) << "echo " << k;
    }
}

TEST (Delay3, ResetDropsTheEchoesWithoutAllocating)
{
    const double rate = 44100.0;
    const auto slot = delay3Slot ({ { 25, 0 } });
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto s = noise (8192, 3);
    render (*fx, s, slot.params.data());
    Stereo silence (44100);
    test::countedAllocations = 0;
    test::countAllocationsOnThisThread (true);
    fx->reset();
    render (*fx, silence, slot.params.data());
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
    EXPECT_EQ (peak (silence.left), 0.0);
    EXPECT_EQ (peak (silence.right), 0.0);
}

TEST (Delay3, SameOutputForAnyBlockSplit)
{
    const auto input = noise (24000, 6, 0.4f);
    for (int type : { 0, 1, 2, 3 })
        expectSameForAnySplit ([] { return createDelay3Effect(); },
                               delay3Slot ({ { 1, type }, { 4, 20 }, { 9, 3000 }, { 11, 4000 }, { 18, 2000 }, { 21, 40000 }, { 24, 1500 } }), input);
}

TEST (Delay3, WordsTextsAndStateReader)
{
    const auto defaults = initEffectSlot (EffectKind::rurodiDelay3);
    const char* texts[] = { "100%", "True stereo", "On", "Off", "4:00 (26 ms unsynced)", "50%", "50%", "100%", "50%",
                            "0%", "0%", "0%", "0%", "Saturate", "50%", "Low pass", "100%", "0%",
                            "0%", "0%", "0%", "100%", "100%", "100%", "0%", "100%" };
    const auto& d = describeNativeEffect (EffectKind::rurodiDelay3);
    for (int i = 0; i < delay3ParamCount; ++i)
    {
        EXPECT_EQ (formatNativeParam (EffectKind::rurodiDelay3, (std::uint32_t) i, defaults.params[(size_t) i], 120.0), texts[i]) << i;
        EXPECT_STREQ (delay3ParamName (i), d.params[(size_t) i].name) << i;
    }
    EXPECT_EQ (formatDelay3Param (1, 2.0f / 3.0f), "Ping pong");
    EXPECT_EQ (formatDelay3Param (24, 0.0f), "-100%");
    EXPECT_EQ (formatDelay3Param (24, 0.5f), "0%");
    EXPECT_EQ (formatDelay3Param (15, 1.0f), "Off");
    EXPECT_EQ (formatDelay3Param (26, 1.0f), "");
    EXPECT_STREQ (delay3ParamName (26), "");
    EXPECT_EQ (delay3ParamFromWord (2, 1), 1.0f);
    EXPECT_EQ (delay3ParamFromWord (24, 3000), 1.0f);
    EXPECT_EQ (delay3ParamFromWord (21, 90000), 1.0f);

    std::vector<std::uint8_t> st (108, 0);
    classic5PutI32 (st, 0, 1);
    classic5PutI32 (st, 4 + 4 * 1, 2);      // ping pong
    classic5PutI32 (st, 4 + 4 * 4, 99999);  // time beyond its range
    classic5PutI32 (st, 4 + 4 * 24, -3000); // colour at its bottom
    const auto s = parseDelay3DrState (st);
    ASSERT_TRUE (s.has_value());
    const auto slot = nativeSlotFromDrState ("rurodi delay 3", st, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::rurodiDelay3));
    EXPECT_FLOAT_EQ (slot->params[1], 2.0f / 3.0f);
    EXPECT_EQ (slot->params[4], 1.0f);
    EXPECT_EQ (slot->params[24], 0.0f);

    EXPECT_FALSE (parseDelay3DrState (std::vector<std::uint8_t> (st.begin(), st.end() - 1)).has_value());
    auto v2 = st;
    classic5PutI32 (v2, 0, 2);
    EXPECT_FALSE (parseDelay3DrState (v2).has_value());

    unsigned seed = 34;
    for (int round = 0; round < 200; ++round)
    {
        auto bytes = randomBytes (seed % 160, seed);
        if (bytes.size() >= 4 && (round & 1))
            classic5PutI32 (bytes, 0, 1);
        if (const auto parsed = parseDelay3DrState (bytes))
        {
            float params[delay3ParamCount];
            delay3ParamsFromDr (*parsed, params);
            for (float p : params)
                ASSERT_TRUE (p >= 0.0f && p <= 1.0f);
        }
    }
}
