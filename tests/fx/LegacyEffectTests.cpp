// The legacy DO Rodive effects measured on real signals.

#include "ClassicFxChecks.h"

#include "fx/EffectDescriptors.h"
#include "fx/ParamText.h"
#include "fx/legacy/LegacyEffects.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
EffectMaker makerOf (EffectKind kind)
{
    return [kind] { return createNativeEffect (kind); };
}

double mean (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += v[i];
    return sum / (double) (to - from);
}

/** Index of the largest magnitude from a position on. */
size_t peakIndex (const std::vector<float>& v, size_t from = 0, size_t to = 0)
{
    to = to == 0 ? v.size() : to;
    size_t best = from;
    for (size_t i = from; i < to; ++i)
        if (std::abs (v[i]) > std::abs (v[best]))
            best = i;
    return best;
}
} // namespace

TEST (LegacyEffects, PhaseInverterNegatesTheChosenChannel)
{
    const auto input = noise (1000, 3);
    struct Case
    {
        float invert;
        float leftSign, rightSign;
    } cases[] = { { 1.0f, 1.0f, -1.0f }, { 0.0f, 1.0f, 1.0f }, { 0.5f, -1.0f, 1.0f }, { 0.3f, 1.0f, 1.0f }, { 0.7f, 1.0f, -1.0f } };
    for (const auto& c : cases)
    {
        const auto slot = slotWith (EffectKind::drPhaseInverter, { { 0, c.invert } });
        const auto out = renderFresh (makerOf (EffectKind::drPhaseInverter), slot, input, 48000.0, 256);
        for (size_t i = 0; i < input.size(); ++i)
        {
            ASSERT_EQ (out.left[i], c.leftSign * input.left[i]) << c.invert;
            ASSERT_EQ (out.right[i], c.rightSign * input.right[i]) << c.invert;
        }
    }
}

TEST (LegacyEffects, CenterRemovesDcAndLeavesTheBlockAloneWhenOff)
{
    for (double rate : classicRates)
    {
        auto input = sine (1000.0, rate, (size_t) rate * 2, 0.25f);
        for (auto& x : input.left)
            x += 0.3f;
        for (auto& x : input.right)
            x -= 0.2f;
        const auto on = renderFresh (makerOf (EffectKind::drCenter), initEffectSlot (EffectKind::drCenter), input, rate, 256);
        const size_t tail = input.size() / 2;
        EXPECT_NEAR (mean (on.left, tail, input.size()), 0.0, 1e-3) << rate;
        EXPECT_NEAR (mean (on.right, tail, input.size()), 0.0, 1e-3) << rate;
        EXPECT_NEAR (toneLevel (on.left, 1000.0, rate, tail, input.size()), 0.25, 0.01) << "the tone passes";

        const auto off = renderFresh (makerOf (EffectKind::drCenter), slotWith (EffectKind::drCenter, { { 0, 0.0f } }), input, rate, 256);
        EXPECT_EQ (off.left, input.left);
        EXPECT_EQ (off.right, input.right);
    }
}

TEST (LegacyEffects, BassBoostRaisesItsFrequencyAndAmountZeroIsExact)
{
    for (double rate : classicRates)
    {
        const auto input = noise ((size_t) rate / 2, 5);
        const auto flat = renderFresh (makerOf (EffectKind::drBassBoost), slotWith (EffectKind::drBassBoost, { { 1, 0.0f } }), input, rate, 256);
        EXPECT_EQ (flat.left, input.left);
        EXPECT_EQ (flat.right, input.right);

        // A critically damped low-pass at the chosen frequency added five times to the dry signal:
        // +15.6 dB well below it, about +8.6 dB at it, nothing far above it.
        for (auto [freqParam, hz] : { std::pair { 0.0f, 20.0 }, std::pair { 1.0f, 100.0 }, std::pair { 0.5f, 60.0 } })
        {
            const auto slot = slotWith (EffectKind::drBassBoost, { { 0, freqParam }, { 1, 1.0f } });
            const auto gain = [&] (double at)
            {
                auto fx = createNativeEffect (EffectKind::drBassBoost);
                fx->prepare (rate);
                return gainAt (*fx, slot.params.data(), at, rate);
            };
            EXPECT_NEAR (gain (hz / 5.0), 15.0, 0.6) << rate << " " << hz;
            EXPECT_NEAR (gain (hz), 8.6, 0.3) << rate << " " << hz;
            EXPECT_NEAR (gain (hz * 40.0), 0.0, 0.1) << rate << " " << hz;
        }
    }
}

TEST (LegacyEffects, SevenBandEqGainsSitAtTheirDesignRateFrequencies)
{
    struct Case
    {
        int band;
        float value;
        double hz; // at 44.1 kHz
        double expectedDb;
    } cases[] = {
        { 3, 1.0f, 1500.0, 18.0 }, { 1, 0.0f, 250.0, -18.0 }, { 4, 0.75f, 3000.0, 9.0 },
        { 0, 1.0f, 63.0, 9.0 },    { 6, 0.0f, 8000.0, -9.0 }, // the shelves are half way at their frequency
    };
    for (double rate : classicRates)
        for (const auto& c : cases)
        {
            const auto slot = slotWith (EffectKind::dr7BandEq, { { c.band, c.value } });
            auto fx = createNativeEffect (EffectKind::dr7BandEq);
            fx->prepare (rate);
            // The design rate stays 44100 Hz, so every band moves with the running rate.
            const double hz = c.hz * rate / 44100.0;
            if (hz >= rate / 2.2)
                continue;
            EXPECT_NEAR (gainAt (*fx, slot.params.data(), hz, rate), c.expectedDb, 0.6) << rate << " band " << c.band;
        }
}

TEST (LegacyEffects, SevenBandEqAtZeroPassesTheSignalAndReactsToASmallStepAtOnce)
{
    const auto input = noise (48000, 9);
    auto fx = createNativeEffect (EffectKind::dr7BandEq);
    fx->prepare (48000.0);
    auto slot = initEffectSlot (EffectKind::dr7BandEq);
    auto s = input;
    // 60 chunks: every band has gone idle after 48.
    render (*fx, s, slot.params.data(), 120.0, 512);
    EXPECT_EQ (s.left, input.left);

    slot.params[3] = 1801.0f / 3600.0f; // 0.01 dB
    auto t = sine (1500.0 * 48000.0 / 44100.0, 48000.0, 24000);
    const auto dry = t;
    render (*fx, t, slot.params.data(), 120.0, 512);
    bool changed = false;
    for (size_t i = 0; i < t.size() && ! changed; ++i)
        changed = t.left[i] != dry.left[i];
    EXPECT_TRUE (changed);
    EXPECT_NEAR (db (rms (t.left, 12000) / rms (dry.left, 12000)), 0.01, 0.003);
}

TEST (LegacyEffects, DelayEchoesLandOnTheSample)
{
    struct Case
    {
        double rate, hostTempo;
        float tempoParam, timeParam;
        size_t expectedLength;
    } cases[] = {
        { 44100.0, 0.0, 0.0f, 0.13333334f, 14175 },         // no host tempo: 140 BPM, three sixteenths
        { 48000.0, 120.0, 0.0f, 0.13333334f, 18000 },       // host tempo
        { 96000.0, 120.0, 0.0f, 0.0f, 12000 },              // one sixteenth
        { 48000.0, 90.0, 140.0f / 1024.0f, 1.0f, 128000 },  // fixed 90 BPM, 16 sixteenths; host tempo ignored
        { 44100.0, 60.0, 0.0f, 1.0f, 176400 },              // the longest delay at 60 BPM: four seconds
    };
    for (const auto& c : cases)
    {
        auto slot = slotWith (EffectKind::drDelay1, { { 3, c.tempoParam }, { 4, c.timeParam } });
        const auto input = impulse (c.expectedLength * 2 + 100, 1.0f, 0.5f);
        const auto out = renderFresh (makerOf (EffectKind::drDelay1), slot, input, c.rate, 256, c.hostTempo);
        EXPECT_EQ (peakIndex (out.left, 1), c.expectedLength) << c.rate;
        // Input gain 338/1024, feedback 0.5 of 0.99; the loop low-pass is open at Cutoff 1.
        const float gain = 338.0f / 1024.0f;
        EXPECT_FLOAT_EQ (out.left[c.expectedLength], gain);
        EXPECT_FLOAT_EQ (out.right[c.expectedLength], 0.5f * gain);
        EXPECT_EQ (peakIndex (out.left, c.expectedLength + 1), 2 * c.expectedLength) << c.rate;
        EXPECT_FLOAT_EQ (out.left[2 * c.expectedLength], gain * 0.495f);
    }
}

TEST (LegacyEffects, DelayStereoModesRouteTheEchoes)
{
    const size_t L = 18000; // 120 BPM, three sixteenths at 48 kHz
    const auto input = impulse (L * 4 + 10, 1.0f, 0.0f);
    auto normal = renderFresh (makerOf (EffectKind::drDelay1), initEffectSlot (EffectKind::drDelay1), input, 48000.0, 1000);
    auto inverted = renderFresh (makerOf (EffectKind::drDelay1), slotWith (EffectKind::drDelay1, { { 5, 0.5f } }), input, 48000.0, 1000);
    auto pingPong = renderFresh (makerOf (EffectKind::drDelay1), slotWith (EffectKind::drDelay1, { { 5, 1.0f } }), input, 48000.0, 1000);
    for (size_t k = 1; k <= 3; ++k)
    {
        const size_t at = k * L;
        EXPECT_GT (normal.left[at], 0.01f) << k;
        EXPECT_EQ (normal.right[at], 0.0f) << k;
        EXPECT_EQ (inverted.left[at], 0.0f) << k;
        EXPECT_GT (inverted.right[at], 0.01f) << k;
        // Ping-pong: first echo on the right, then alternating.
        const bool onRight = (k % 2) == 1;
        EXPECT_EQ (onRight ? pingPong.left[at] : pingPong.right[at], 0.0f) << k;
        EXPECT_GT (onRight ? pingPong.right[at] : pingPong.left[at], 0.01f) << k;
    }
}

TEST (LegacyEffects, DelayLengthChangeClearsEchoesAndFeedbackChangeDoesNot)
{
    const size_t L = 18000;
    for (int changed : { 4, 1 })
    {
        auto fx = createNativeEffect (EffectKind::drDelay1);
        fx->prepare (48000.0);
        auto slot = initEffectSlot (EffectKind::drDelay1);
        auto s = impulse (L + 1000, 1.0f, 1.0f);
        render (*fx, s, slot.params.data(), 120.0, 1000);
        slot.params[(size_t) changed] = changed == 4 ? 0.2f : 0.8f;
        Stereo rest (3 * L);
        render (*fx, rest, slot.params.data(), 120.0, 1000);
        if (changed == 4)
            EXPECT_EQ (peak (rest.left), 0.0) << "a new length starts with an empty line";
        else
            EXPECT_GT (peak (rest.left), 0.05) << "echoes in flight keep sounding";
    }
}

TEST (LegacyEffects, DelayCutoffDarkensTheRepeats)
{
    const auto input = noise (48000, 11);
    const auto slot = slotWith (EffectKind::drDelay1, { { 2, 0.2f }, { 1, 0.0f }, { 0, 1.0f } });
    auto wet = renderFresh (makerOf (EffectKind::drDelay1), slot, input, 48000.0, 256);
    for (size_t i = 0; i < input.size(); ++i)
        wet.left[i] -= input.left[i];
    // p = (21^0.2 - 1) / 20: a one-pole low-pass near 2.9 kHz at 48 kHz.
    const double low = toneLevel (wet.left, 100.0, 48000.0, 18000, 48000);
    const double high = toneLevel (wet.left, 15000.0, 48000.0, 18000, 48000);
    EXPECT_GT (low, 4.0 * high);
}

TEST (LegacyEffects, OutputIsTheSameForAnyBlockSplit)
{
    const auto input = noise (30000, 21);
    const EffectKind kinds[] = { EffectKind::drPhaseInverter, EffectKind::drCenter, EffectKind::drBassBoost, EffectKind::dr7BandEq,
                                 EffectKind::drDelay1 };
    for (auto kind : kinds)
    {
        auto slot = initEffectSlot (kind);
        for (size_t i = 0; i < describeNativeEffect (kind).params.size(); ++i)
            slot.params[i] = 0.15f + 0.1f * (float) i;
        SCOPED_TRACE (effectKindName (kind));
        // The per-chunk flush of tiny states follows the block starts: differences stay at rounding level.
        expectSameForAnySplit (makerOf (kind), slot, input, 1e-5f, 100.0);
    }
}

TEST (LegacyEffects, ParameterTexts)
{
    expectTexts ({
        { EffectKind::drPhaseInverter, 0, 1.0f, "Right" },   { EffectKind::drPhaseInverter, 0, 0.5f, "Left" },
        { EffectKind::drPhaseInverter, 0, 0.0f, "None" },    { EffectKind::drPhaseInverter, 1, 0.0f, "" },
        { EffectKind::drCenter, 0, 0.5f, "On" },             { EffectKind::drCenter, 0, 0.49f, "Off" },
        { EffectKind::drBassBoost, 0, 0.0f, "20 Hz" },       { EffectKind::drBassBoost, 0, 1.0f, "100 Hz" },
        { EffectKind::drBassBoost, 1, 0.75f, "75%" },        { EffectKind::drBassBoost, 2, 0.75f, "" },
        { EffectKind::dr7BandEq, 0, 0.5f, "+0.0 dB" },       { EffectKind::dr7BandEq, 6, 1.0f, "+18.0 dB" },
        { EffectKind::dr7BandEq, 3, 0.0f, "-18.0 dB" },      { EffectKind::dr7BandEq, 7, 0.0f, "" },
        { EffectKind::drDelay1, 0, 0.330078125f, "33%" },    { EffectKind::drDelay1, 3, 0.0f, "Host" },
        { EffectKind::drDelay1, 3, 1.0f, "280 BPM" },        { EffectKind::drDelay1, 4, 0.13333334f, "3/16" },
        { EffectKind::drDelay1, 4, 1.0f, "16/16" },          { EffectKind::drDelay1, 5, 0.5f, "Inverted stereo" },
        { EffectKind::drDelay1, 5, 1.0f, "Ping-pong" },      { EffectKind::drDelay1, 6, 1.0f, "" },
    });
}
