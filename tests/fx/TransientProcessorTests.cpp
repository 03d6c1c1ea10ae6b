// The Zidevedez Uzovevide on real signals: neutral defaults, attack and release shaping of
// decaying bursts, on/off, the silence pause, and its words, texts and DR state reader.

#include "Classic5TestHelpers.h"
#include "ClassicFxChecks.h"

#include "fx/classic5/TransientProcessor.h"
#include "fx/drmap/DrEffectConversion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::stereofx;

namespace
{
EffectSlot transientSlot (std::initializer_list<std::pair<int, float>> values) { return slotWith (EffectKind::transientProcessor, values); }

/** Bursts of a 2 kHz tone that start at full level and decay quickly, every quarter second. */
Stereo transientBursts (double rate, size_t n)
{
    Stereo s (n);
    const auto period = (size_t) (rate / 4.0);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = (double) (i % period) / rate;
        s.left[i] = s.right[i] = (float) (0.5 * std::exp (-t * 20.0) * std::sin (twoPi * 2000.0 * (double) i / rate));
    }
    return s;
}


/** Level of the first 10 ms of each burst over the level from 100 to 200 ms into it. */
double attackToTail (const Stereo& s, double rate)
{
    const auto period = (size_t) (rate / 4.0);
    double attack = 0.0, tail = 0.0;
    for (size_t start = period; start + period <= s.size(); start += period)
    {
        attack += rms (s.left, start, start + (size_t) (0.01 * rate));
        tail += rms (s.left, start + (size_t) (0.1 * rate), start + (size_t) (0.2 * rate));
    }
    return attack / tail;
}
} // namespace

TEST (TransientProcessor, DefaultsPassQuietSignalsUnchanged)
{
    for (double rate : classicRates)
    {
        const auto input = noise ((size_t) rate / 2, 3, 0.05f);
        const auto out = renderClassic5 (initEffectSlot (EffectKind::transientProcessor), input, rate);
        double worst = 0.0;
        for (size_t i = 0; i < input.size(); ++i)
            worst = std::max (worst, (double) std::abs (out.left[i] - input.left[i]));
        EXPECT_LT (worst, 2e-4) << rate; // the crossover sums to its input; the clipper is gentle here
    }
}

TEST (TransientProcessor, AttackAndReleaseReshapeBursts)
{
    struct Case
    {
        int index;
        float value;
        double lowRatio, highRatio; // relative to the unprocessed ratio
    } cases[] = {
        { 0, 1.0f, 1.15, 3.0 },  // attack boost
        { 0, 0.0f, 0.2, 0.9 },   // attack cut
        { 2, 1.0f, 0.05, 0.95 }, // release boost: the tail rises against the attack
        { 2, 0.0f, 1.05, 10.0 }, // release cut: the tail falls
    };
    for (double rate : { 44100.0, 96000.0 })
    {
        const auto input = transientBursts (rate, (size_t) (rate * 2.0));
        const double dry = attackToTail (input, rate);
        for (const auto& c : cases)
        {
            const auto out = renderClassic5 (transientSlot ({ { c.index, c.value }, { 6, 0.1f } }), input, rate);
            const double ratio = attackToTail (out, rate) / dry;
            EXPECT_GT (ratio, c.lowRatio) << rate << " param " << c.index << " = " << c.value;
            EXPECT_LT (ratio, c.highRatio) << rate << " param " << c.index << " = " << c.value;
        }
    }
}

TEST (TransientProcessor, OffAndSilencePassUntouched)
{
    const double rate = 44100.0;
    const auto input = transientBursts (rate, 20000);
    const auto off = renderClassic5 (transientSlot ({ { 0, 1.0f }, { 8, 0.0f } }), input, rate);
    EXPECT_EQ (off.left, input.left);

    // After 1.5 s plus 88 samples and one more chunk of input at or below 1e-6 the effect pauses.
    auto slot = transientSlot ({ { 0, 1.0f }, { 3, 0.8f } });
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto loud = transientBursts (rate, 8192);
    render (*fx, loud, slot.params.data());
    auto quiet = noise (2 * 44100, 9, 9e-7f);
    const auto quietInput = quiet;
    render (*fx, quiet, slot.params.data());
    EXPECT_NE (quiet.left[1000], quietInput.left[1000]); // still processed (gain above 0 dB)
    for (size_t i = 66238 + 512; i < quiet.size(); ++i)
        ASSERT_EQ (quiet.left[i], quietInput.left[i]) << i;
}

TEST (TransientProcessor, SameOutputForAnyBlockSplit)
{
    const auto input = transientBursts (48000.0, 30000);
    expectSameForAnySplit ([] { return createTransientProcessorEffect(); }, transientSlot ({ { 0, 0.9f }, { 1, 0.6f }, { 2, 0.2f }, { 4, 1.0f }, { 7, 0.7f } }),
                           input, 1e-6f);
}

TEST (TransientProcessor, TextsAndStateReader)
{
    expectTexts ({
        { EffectKind::transientProcessor, 0, 0.5f, "0.0%" },
        { EffectKind::transientProcessor, 0, 1.0f, "100.0%" },
        { EffectKind::transientProcessor, 1, 0.0f, "0.0 %" },
        { EffectKind::transientProcessor, 1, 1.0f, "100.0 %" },
        { EffectKind::transientProcessor, 3, 1.0f, "9.0 dB" },
        { EffectKind::transientProcessor, 4, 0.0f, "Sharp" },
        { EffectKind::transientProcessor, 5, 1.0f, "Slow" },
        { EffectKind::transientProcessor, 6, 0.0f, "5.0 Hz" },
        { EffectKind::transientProcessor, 6, 0.5f, "253.8 Hz" },
        { EffectKind::transientProcessor, 6, 1.0f, "1000.0 Hz" },
        { EffectKind::transientProcessor, 7, 0.5f, "100% Dry/100% Wet" },
        { EffectKind::transientProcessor, 7, 0.0f, "100% Dry/0% Wet" },
        { EffectKind::transientProcessor, 8, 1.0f, "on" },
        { EffectKind::transientProcessor, 9, 1.0f, "" },
    });

    std::vector<std::uint8_t> st (40, 0);
    classic5PutI32 (st, 0, 1);
    classic5PutI32 (st, 4, 160);
    classic5PutI32 (st, 20, 9); // attack shape clamped to 2
    classic5PutI32 (st, 36, 1);
    const auto slot = nativeSlotFromDrState ("Zidevedez Uzovevide", st, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::transientProcessor));
    EXPECT_EQ (slot->params[0], 1.0f);
    EXPECT_EQ (slot->params[4], 1.0f);
    EXPECT_EQ (slot->params[8], 1.0f);
    auto v2 = st;
    classic5PutI32 (v2, 0, 2);
    EXPECT_FALSE (parseTransientDrState (v2).has_value());
    EXPECT_FALSE (parseTransientDrState (std::vector<std::uint8_t> (39, 0)).has_value());
    EXPECT_TRUE (parseTransientDrState (std::vector<std::uint8_t> (40, 0)).has_value());

    unsigned seed = 37;
    for (int round = 0; round < 200; ++round)
    {
        const auto bytes = randomBytes (seed % 64, seed);
        if (const auto p = parseTransientDrState (bytes))
        {
            float params[9];
            transientParamsFromDr (*p, params);
            for (float v : params)
                ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
        }
    }
}
