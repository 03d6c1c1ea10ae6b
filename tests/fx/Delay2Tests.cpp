// Rurodi Delay 2 on real signals: echo times to the sample, feedback, filter, routings, stereo
// offset and input pan, and its DR state reader.

#include "Classic5TestHelpers.h"
#include "ClassicFxChecks.h"

#include "fx/EffectDescriptors.h"
#include "fx/delays/Delay2Effect.h"
#include "fx/drmap/DrEffectConversion.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::drdelay;

namespace
{
using Words = Delay2Engine::Words;

EffectSlot delay2Slot (std::initializer_list<std::pair<int, int>> changes)
{
    Delay2DrState s;
    s.words[2] = 0;   // no dry: only echoes come out
    s.words[3] = 0;   // a single echo
    for (auto [i, w] : changes)
        s.words[(size_t) i] = w;
    auto slot = initEffectSlot (EffectKind::rurodiDelay2);
    delay2ParamsFromDr (s, slot.params.data());
    return slot;
}


int expectedDelay (double rate, int time, double tempo)
{
    return std::max (1, (int) std::nearbyint ((double) (int) rate * time * 0.3125 / (double) (float) tempo));
}

} // namespace

TEST (Delay2, EchoArrivesAfterTheSyncedTime)
{
    struct Case
    {
        int time;
        double tempo;
    } cases[] = { { 144, 120.0 }, { 1, 120.0 }, { 768, 120.0 }, { 96, 0.0 }, { 200, 93.0 } };
    for (double rate : classicRates)
        for (const auto& c : cases)
        {
            const int delay = expectedDelay (rate, c.time, c.tempo > 0.0 ? c.tempo : 120.0);
            const auto out = renderClassic5 (delay2Slot ({ { 4, c.time } }), impulse ((size_t) delay + 2000, 1.0f, 1.0f, 100), rate, 256, c.tempo);
            EXPECT_EQ (onset (out.left, 0, 0.05f), (size_t) (100 + delay)) << rate << " time " << c.time;
            EXPECT_EQ (onset (out.right, 0, 0.05f), (size_t) (100 + delay)) << rate << " time " << c.time;
        }
    EXPECT_EQ (expectedDelay (44100.0, 144, 120.0), 16538); // 16537.5 rounds to even
    EXPECT_EQ (expectedDelay (44100.0, 768, 120.0), 88200);
}

TEST (Delay2, FeedbackAndCutoffShapeTheRepeats)
{
    // At 44.1 kHz and cutoff 100 % the filter passes the echo unchanged.
    const double rate = 44100.0;
    const int delay = expectedDelay (rate, 48, 120.0);
    struct Case
    {
        int feedback, cutoff;
        float first, ratio;
    } cases[] = { { 127, 128, 1.0f, 0.9921875f }, { 64, 128, 1.0f, 0.5f }, { 0, 128, 1.0f, 0.0f }, { 127, 0, 0.0f, 0.0f } };
    for (const auto& c : cases)
    {
        const auto out = renderClassic5 (delay2Slot ({ { 4, 48 }, { 3, c.feedback }, { 7, c.cutoff } }), impulse (5 * (size_t) delay, 1.0f, 1.0f, 10), rate);
        EXPECT_FLOAT_EQ (out.left[10 + (size_t) delay], c.first) << c.feedback << " " << c.cutoff;
        EXPECT_NEAR (out.left[10 + 2 * (size_t) delay], c.first * c.ratio, 1e-6) << c.feedback;
        EXPECT_NEAR (out.left[10 + 3 * (size_t) delay], c.first * c.ratio * c.ratio, 1e-6) << c.feedback;
    }
    // Above 44.1 kHz the same setting filters a little: 0.91875 at 48 kHz.
    Delay2Engine e;
    e.init (delay2WordsFromParams (delay2Slot ({}).params.data()), 48000.0, 120.0, 512, true);
    EXPECT_FLOAT_EQ (e.cutoffCoefficient(), 0.91875f);
}

TEST (Delay2, RoutingsOfTheModes)
{
    const double rate = 48000.0;
    const int delay = expectedDelay (rate, 48, 120.0);
    struct Case
    {
        int mode;
        bool firstRight, secondRight, thirdRight;
    } cases[] = { { 0, false, false, false }, { 1, true, true, true }, { 2, true, false, true } };
    for (const auto& c : cases)
    {
        auto slot = delay2Slot ({ { 4, 48 }, { 3, 100 }, { 6, c.mode } });
        const auto out = renderClassic5 (slot, impulse (4 * (size_t) delay + 100, 1.0f, 0.0f, 10), rate);
        for (int k = 1; k <= 3; ++k)
        {
            const size_t from = 10 + (size_t) (k * delay) - 2, to = from + 40;
            const double l = rms (out.left, from, to), r = rms (out.right, from, to);
            const bool right = k == 1 ? c.firstRight : (k == 2 ? c.secondRight : c.thirdRight);
            EXPECT_GT (right ? r : l, 0.01) << "mode " << c.mode << " echo " << k;
            EXPECT_LT (right ? l : r, 1e-6) << "mode " << c.mode << " echo " << k;
        }
    }
}

TEST (Delay2, StereoOffsetDelaysOneSide)
{
    for (double rate : classicRates)
        for (int offsetWord : { 512, -512, 256 })
        {
            const int delay = expectedDelay (rate, 48, 120.0);
            const float power = std::pow (1001.0f, (float) std::abs (offsetWord) / 512.0f) - 1.0f;
            const int offset = (int) std::nearbyint ((float) rate * power * 50.0f / 100000.0f);
            const auto out = renderClassic5 (delay2Slot ({ { 4, 48 }, { 5, offsetWord } }), impulse ((size_t) (delay + offset + 1000), 1.0f, 1.0f, 10), rate);
            const size_t late = 10 + (size_t) (delay + offset), onTime = 10 + (size_t) delay;
            EXPECT_EQ (onset (out.left, 0, 0.05f), offsetWord < 0 ? late : onTime) << rate << " " << offsetWord;
            EXPECT_EQ (onset (out.right, 0, 0.05f), offsetWord > 0 ? late : onTime) << rate << " " << offsetWord;
        }
}

TEST (Delay2, InputPanFoldsTheOtherSideIn)
{
    const double rate = 44100.0;
    const int delay = expectedDelay (rate, 48, 120.0);
    // Hard left: the left input at half level, the right input folded into the left at half level.
    const auto out = renderClassic5 (delay2Slot ({ { 4, 48 }, { 0, -128 } }), impulse ((size_t) delay + 100, 1.0f, 0.5f, 10), rate);
    EXPECT_NEAR (out.left[10 + (size_t) delay], 0.5f + 0.25f, 1e-6);
    EXPECT_NEAR (out.right[10 + (size_t) delay], 0.0f, 1e-6);
    // The dry path is immediate and follows "Dry".
    auto dry = delay2Slot ({ { 2, 128 } });
    const auto direct = renderClassic5 (dry, impulse (200, 0.5f, 0.5f, 10), rate);
    EXPECT_FLOAT_EQ (direct.left[10], 0.5f);
    EXPECT_EQ (createEffectForSlot (dry)->latencySamples(), 0);
}

TEST (Delay2, SameOutputForAnyBlockSplit)
{
    auto input = noise (30000, 8);
    for (int mode : { 0, 2 })
        expectSameForAnySplit ([] { return createDelay2Effect(); }, delay2Slot ({ { 4, 30 }, { 3, 110 }, { 5, 200 }, { 6, mode }, { 7, 90 }, { 2, 100 } }),
                               input, 1e-6f);
}

TEST (Delay2, TempoChangesReuseTheReservedRing)
{
    const auto slot = delay2Slot ({ { 4, 768 }, { 3, 100 } });
    auto fx = createEffectForSlot (slot);
    fx->prepare (96000.0);
    auto s = noise (512, 4);
    test::countedAllocations = 0;
    test::countAllocationsOnThisThread (true);
    for (double tempo : { 120.0, 10.0, 60.0, 999.0, 0.0, 3.0, 45.0 })
        fx->process (s.left.data(), s.right.data(), 512, slot.params.data(), tempo);
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
}

TEST (Delay2, StateReaderAndTexts)
{
    std::vector<std::uint8_t> st (32, 0);
    classic5PutI32 (st, 0, -300);  // clamped to -128
    classic5PutI32 (st, 16, 5000); // time clamped to 768
    classic5PutI32 (st, 24, 7);    // mode clamped to 2
    EXPECT_FALSE (parseDelay2DrState (std::vector<std::uint8_t> (st.begin(), st.end() - 1)).has_value());
    const auto s = parseDelay2DrState (st);
    ASSERT_TRUE (s.has_value());
    EXPECT_EQ (s->words[0], -128);
    EXPECT_EQ (s->words[4], 768);
    EXPECT_EQ (s->words[6], 2);
    const auto slot = nativeSlotFromDrState ("RURODI DELAY 2", st, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::rurodiDelay2));
    EXPECT_EQ (slot->params[0], 0.0f);
    EXPECT_EQ (slot->params[4], 1.0f);
    EXPECT_EQ (delay2WordsFromParams (slot->params.data()), s->words);

    const auto defaults = initEffectSlot (EffectKind::rurodiDelay2);
    EXPECT_EQ (delay2WordsFromParams (defaults.params.data()), Delay2DrState {}.words);
    const char* texts[] = { "0%", "100%", "100%", "50%", "3:00", "0.0 ms", "Normal", "100%" };
    for (int i = 0; i < delay2WordCount; ++i)
    {
        EXPECT_EQ (formatNativeParam (EffectKind::rurodiDelay2, (std::uint32_t) i, defaults.params[(size_t) i], 120.0), texts[i]) << i;
        EXPECT_STREQ (delay2ParamName (i), describeNativeEffect (EffectKind::rurodiDelay2).params[(size_t) i].name);
    }
    EXPECT_EQ (formatDelay2Param (5, 1.0f), "500.0 ms");
    EXPECT_EQ (formatDelay2Param (5, 0.0f), "-500.0 ms");
    EXPECT_EQ (formatDelay2Param (5, 7.0f), "500.0 ms"); // the word is clamped, not the value
    EXPECT_EQ (formatDelay2Param (3, 1.0f), "100%");
    EXPECT_EQ (formatDelay2Param (6, 1.0f), "Ping pong");
    EXPECT_EQ (formatDelay2Param (8, 1.0f), "");
    EXPECT_STREQ (delay2ParamName (8), "");

    unsigned seed = 33;
    for (int round = 0; round < 200; ++round)
    {
        const auto bytes = randomBytes (seed % 64, seed);
        if (const auto parsed = parseDelay2DrState (bytes))
        {
            float params[delay2WordCount];
            delay2ParamsFromDr (*parsed, params);
            for (float p : params)
                ASSERT_TRUE (p >= 0.0f && p <= 1.0f);
        }
    }
}
