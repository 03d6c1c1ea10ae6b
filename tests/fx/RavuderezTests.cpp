// The compressor: its texts, curves and envelope, and the engine measured on rendered signals.

#include "DynamicsTestSignals.h"

#include "fx/dynamics/CrestEnvelope.h"
#include "fx/dynamics/DynScales.h"
#include "fx/weave/FacetParams.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
double ravuderezGainDb (const Stereo& out, double amplitude, size_t from)
{
    return db (rms (out.left, from) / (amplitude / std::sqrt (2.0)));
}
} // namespace

TEST (Ravuderez, Texts)
{
    using fxtest::TextCase;
    constexpr auto k = EffectKind::crestCompressor;
    fxtest::expectTexts ({
        TextCase { k, 1, 0.7f, "-18.0 dB" },
        TextCase { k, 2, 0.6f, "4.47 : 1" },
        TextCase { k, 2, 1.0f, "100 : 1" },
        TextCase { k, 2, 0.0f, "1.00 : 1" },
        TextCase { k, 5, 0.68f, "7.84 ms" },
        TextCase { k, 6, 0.55f, "208 ms" },
        TextCase { k, 6, 1.0f, "2.50 s" },
        TextCase { k, 10, 0.1f, "1.00 ms" },
        TextCase { k, 10, 0.09f, "off" },
        TextCase { k, 33, 0.16f, "off" },
        TextCase { k, 33, 0.17f, "2x" },
        TextCase { k, 38, 0.0f, "-inf dB" },
        TextCase { k, 38, 0.25f, "-18.0 dB" },
        TextCase { k, 38, 0.5f, "+0.0 dB" },
        TextCase { k, 43, 0.5f, "C" },
        TextCase { k, 43, 0.25f, "50% L" },
        TextCase { k, 43, 1.0f, "100% R" },
        TextCase { k, 49, 0.003f, "Off" },
        TextCase { k, 49, 0.008f, "Channel 1" },
        TextCase { k, 16, 1.2f, "120%" },
        TextCase { k, 35, 1.2f, "120%" },
        TextCase { k, 0, 0.3f, "Upward" },
        TextCase { k, 50, 0.2f, "Smooth" },
        TextCase { k, 11, 1.0f, "bright" },
        TextCase { k, 18, 0.5f, "Low Cut" },
        TextCase { k, 19, 0.3f, "110 Hz" },
        TextCase { k, 21, 0.5f, "Q 1.00" },
        TextCase { k, 22, 0.125f, "12 dB/oct" },
        TextCase { k, 46, 0.5f, "1/4" },
        TextCase { k, 47, 0.5f, "100%" },
        TextCase { k, 7, 0.5f, "on" },
    });
    EXPECT_LT (dyn::crest::dryDb (1e-6f), -150.0);
    EXPECT_DOUBLE_EQ (dyn::crest::dryDb (0.25f), -18.0);
    EXPECT_DOUBLE_EQ (dyn::crest::dryDb (1.0f), 36.0);
    EXPECT_EQ (dyn::crest::paramFromDryDb (-119.0), 0.0f);
    EXPECT_NEAR (dyn::crest::paramFromDryDb (-18.0), 0.25f, 1e-6);
    auto slot = initEffectSlot (EffectKind::crestCompressor);
    slot.params[50] = 0.2f;
    slot.params[0] = 0.6f;
    EXPECT_EQ (dyn::crest::effectiveStyle (slot.params.data()), 11);
}

TEST (RavuderezCurves, RatioOneChangesNothingAndLimitsHold)
{
    for (int style = 0; style < 14; ++style)
        for (double level : { -90.0, -40.0, -10.0, 0.0 })
            EXPECT_EQ (std::abs (dyn::crest::styleCurveGainDb (style, level, -20.0, 1.0, 6.0, 60.0)), 0.0) << style << " " << level;
    for (int style : { 3, 4 })
        for (double level = -100.0; level <= 0.0; level += 5.0)
        {
            const double g = dyn::crest::styleCurveGainDb (style, level, -30.0, 100.0, 0.0, 20.0);
            EXPECT_LE (g, 20.0) << style;
            EXPECT_GE (g, -20.0) << style;
        }
    // Range 0 still allows 0.01 dB.
    auto slot = fxtest::slotWith (EffectKind::crestCompressor, { { 4, 0.0f }, { 1, 0.0f } });
    EXPECT_NEAR (dyn::crest::curveGainDb (slot.params.data(), 0.0), -0.01, 1e-12);
    // Vari-mu grows its ratio with the level above the threshold.
    const double small = -dyn::crest::styleCurveGainDb (5, -26.0, -30.0, 4.0, 0.0, 60.0) / 4.0;
    const double large = -dyn::crest::styleCurveGainDb (5, -10.0, -30.0, 4.0, 0.0, 60.0) / 20.0;
    EXPECT_GT (large, small);
}

TEST (RavuderezCurves, CharacterShapersAndTriggerGate)
{
    EXPECT_EQ (dyn::crest::characterShape (1, 1.0f), 1.0f);
    EXPECT_LT (dyn::crest::characterShape (1, 20.0f), 8.5f);
    EXPECT_GE (dyn::crest::characterShape (1, -20.0f), -4.5f);
    EXPECT_LE (dyn::crest::characterShape (2, 100.0f), 16.0f);
    EXPECT_LE (dyn::crest::characterShape (3, 1000.0f), 7.75f);
    EXPECT_EQ (dyn::crest::characterShape (0, 3.0f), 3.0f);
    auto slot = fxtest::slotWith (EffectKind::crestCompressor, { { 46, 0.5f }, { 47, 0.5f }, { 48, 0.1f } });
    for (auto [beats, on] : std::initializer_list<std::pair<double, float>> { { 0.0, 1.0f }, { 0.09, 1.0f }, { 0.11, 0.0f }, { 1.05, 1.0f }, { -0.5, 0.0f } })
        EXPECT_EQ (dyn::crest::triggerGateAt (slot.params.data(), beats), on) << beats;
}

TEST (RavuderezEnvelope, LinkHoldAndUnityRatio)
{
    using namespace dyn::crest;
    auto slot = initEffectSlot (EffectKind::crestCompressor);
    auto* p = slot.params.data();
    const auto settings = makeEnvelopeSettings (p, -40.0, 48000.0);
    std::vector<float> a (2000, 0.9f), b (2000, 0.01f), g0 (2000), g1 (2000);
    for (auto [link, equal] : std::initializer_list<std::pair<double, bool>> { { 1.0, true }, { 0.999, true }, { 0.998, false } })
    {
        GainEnvelope envelope;
        envelope.computeGains (a.data(), b.data(), 2000, link, 0, settings, g0.data(), g1.data());
        EXPECT_EQ (g0.back() == g1.back(), equal) << link;
    }

    p[2] = 0.0f; // 1 : 1
    GainEnvelope unity;
    const double reduction = unity.computeGains (a.data(), b.data(), 2000, 0.0, 0, makeEnvelopeSettings (p, -40.0, 48000.0), g0.data(), g1.data());
    EXPECT_EQ (reduction, 0.0);
    for (size_t i = 0; i < g0.size(); ++i)
        ASSERT_EQ (g0[i], 1.0f);

    // "Hold" 0.5 at 48 kHz: 125 ms = 6000 samples without release after the last rise.
    p[2] = 0.6f;
    p[8] = 0.5f;
    const auto held = makeEnvelopeSettings (p, -40.0, 48000.0);
    EXPECT_EQ (held.holdSamples, 6000);
    DetectorState state;
    for (int i = 0; i < 5000; ++i)
        envelopeGainDb (state, 1.0, held);
    const double settled = state.env;
    for (int i = 0; i < 5990; ++i)
        envelopeGainDb (state, 0.0, held);
    EXPECT_EQ (state.env, settled);
    for (int i = 0; i < 20; ++i)
        envelopeGainDb (state, 0.0, held);
    EXPECT_LT (state.env, settled);

    // A gain delay of d gives the gain of d samples earlier, 1 during the first d samples.
    p[8] = 0.0f;
    GainEnvelope delayed;
    delayed.computeGains (a.data(), a.data(), 2000, 1.0, 100, makeEnvelopeSettings (p, -40.0, 48000.0), g0.data(), g1.data());
    GainEnvelope direct;
    std::vector<float> h0 (2000), h1 (2000);
    direct.computeGains (a.data(), a.data(), 2000, 1.0, 0, makeEnvelopeSettings (p, -40.0, 48000.0), h0.data(), h1.data());
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ (g0[i], 1.0f);
    for (size_t i = 100; i < 2000; ++i)
        ASSERT_EQ (g0[i], h0[i - 100]);
}

TEST (RavuderezEnvelope, UpwardLiftsAtMostThirtyDecibelsAndNeverAboveTheThreshold)
{
    using namespace dyn::crest;
    auto slot = fxtest::slotWith (EffectKind::crestCompressor, { { 0, 0.3f }, { 2, 1.0f } }); // Upward, 100 : 1, -18 dB
    const auto s = makeEnvelopeSettings (slot.params.data(), -40.0, 48000.0);
    struct Case
    {
        double levelDb, maxLift, minLift;
    };
    for (const auto& c : std::initializer_list<Case> { { -60.0, 30.0, 1.0 }, { -110.0, 0.0, -60.0 } })
    {
        DetectorState state;
        double g = 0.0;
        for (int i = 0; i < 96000; ++i)
            g = envelopeGainDb (state, std::pow (10.0, c.levelDb / 20.0), s);
        EXPECT_LE (g, c.maxLift + 1e-9) << c.levelDb;
        EXPECT_GE (g, c.minLift) << c.levelDb;
    }
}

TEST (Ravuderez, DefaultsSettleOnTheirReductionAndMakeUp)
{
    const auto slot = initEffectSlot (EffectKind::crestCompressor);
    for (double rate : classicRates)
    {
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        auto s = dynConstant ((size_t) (rate * 2), 1.0f);
        render (*fx, s, slot.params.data(), 120.0, 512);
        EXPECT_NEAR (fx->readout (0) * 30.0, 13.13, 0.05) << rate;
        EXPECT_NEAR (db (s.left.back()), -13.13 + 3.09, 0.05) << rate;
        EXPECT_EQ (fx->latencySamples(), 0);
    }
}

TEST (Ravuderez, ReportedLatencyMatchesTheImpulse)
{
    struct Case
    {
        float maxLookahead, oversampling;
        int at48k;
    };
    for (const auto& c : std::initializer_list<Case> { { 0.0f, 0.0f, 0 }, { 1.0f, 0.0f, 960 }, { 1.0f, 0.4f, 1015 }, { 0.0f, 1.0f, 55 }, { 0.4f, 0.7f, 96 + 55 } })
        for (double rate : classicRates)
        {
            const auto slot = fxtest::slotWith (EffectKind::crestCompressor, { { 2, 0.0f }, { 10, c.maxLookahead }, { 33, c.oversampling } });
            auto fx = createEffectForSlot (slot);
            fx->prepare (rate);
            auto s = impulse (4096, 0.5f, 0.5f, 100);
            render (*fx, s, slot.params.data(), 120.0, 256);
            const size_t at = dynPeakIndex (s.left);
            EXPECT_EQ ((int) at - 100, fx->latencySamples()) << rate;
            if (rate == 48000.0)
            {
                EXPECT_EQ (fx->latencySamples(), c.at48k);
            }
        }
}

TEST (Ravuderez, LookaheadCatchesTheOnset)
{
    // 20 ms of look-ahead at its maximum: the gain is down before the burst leaves the delay.
    for (double rate : classicRates)
    {
        auto input = Stereo ((size_t) (rate * 0.3));
        const auto burst = (size_t) (rate * 0.1);
        for (size_t i = burst; i < input.size(); ++i)
            input.left[i] = input.right[i] = 1.0f;
        auto firstGain = [&] (float lookahead)
        {
            const auto slot = fxtest::slotWith (EffectKind::crestCompressor, { { 10, 1.0f }, { 9, lookahead }, { 34, 0.0f }, { 5, 0.3f } });
            const auto out = renderFresh (dynSlotMaker (slot), slot, input, rate, 256);
            return out.left[burst + (size_t) std::lround (0.02 * rate)];
        };
        EXPECT_LT (firstGain (1.0f), 0.3f) << rate;
        EXPECT_GT (firstGain (0.0f), 0.9f) << rate;
    }
}

TEST (Ravuderez, DetectorEqualiserSteersTheCompression)
{
    // A 24 dB/oct low cut at 2 kHz on the detector: bass passes, treble is compressed.
    const auto slot = fxtest::slotWith (EffectKind::crestCompressor, { { 18, facet::paramFromBandType (facet::lowCut) },
                                                                       { 19, facet::paramFromFreq (2000.0) },
                                                                       { 22, facet::paramFromSlope (24) },
                                                                       { 34, 0.0f } });
    for (double rate : classicRates)
    {
        const auto low = renderFresh (dynSlotMaker (slot), slot, sine (100.0, rate, (size_t) rate, 0.5f), rate, 256);
        const auto high = renderFresh (dynSlotMaker (slot), slot, sine (8000.0, rate, (size_t) rate, 0.5f), rate, 256);
        EXPECT_GT (ravuderezGainDb (low, 0.5, low.size() / 2), -0.5) << rate;
        EXPECT_LT (ravuderezGainDb (high, 0.5, high.size() / 2), -5.0) << rate;
    }
}

TEST (Ravuderez, ListenMixDryAndLinkModes)
{
    const double rate = 48000.0;
    Stereo input (9600);
    for (size_t i = 0; i < input.size(); ++i)
    {
        input.left[i] = 0.6f * (float) std::sin (twoPi * 300.0 * i / rate);
        input.right[i] = 0.2f * (float) std::sin (twoPi * 700.0 * i / rate);
    }
    struct Case
    {
        std::initializer_list<std::pair<int, float>> values;
        double leftFactor, rightFactor; // output = factor × input of the same channel
        bool listen;
    };
    const std::initializer_list<Case> cases {
        { { { 17, 1.0f } }, 0.0, 0.0, true },                                    // detector sum, no delay
        { { { 35, 0.0f } }, 1.0, 1.0, false },                                   // mix 0, dry off: the dry signal
        { { { 35, 0.0f }, { 38, 0.5f } }, 2.0, 2.0, false },                     // mix 0, dry 0 dB: doubled
        { { { 35, 0.0f }, { 37, 0.5f + 6.0f / 72.0f } }, 1.9953, 1.9953, false }, // "Output" +6 dB
    };
    for (const auto& c : cases)
    {
        auto slot = initEffectSlot (EffectKind::crestCompressor);
        for (auto [i, v] : c.values)
            slot.params[(size_t) i] = v;
        const auto out = renderFresh (dynSlotMaker (slot), slot, input, rate, 256);
        for (size_t i = 0; i < input.size(); ++i)
        {
            const double expectedL = c.listen ? (input.left[i] + input.right[i]) / 2.0 : c.leftFactor * input.left[i];
            const double expectedR = c.listen ? expectedL : c.rightFactor * input.right[i];
            ASSERT_NEAR (out.left[i], expectedL, 1e-4) << i;
            ASSERT_NEAR (out.right[i], expectedR, 1e-4) << i;
        }
    }
    // "Mid > side" on a mono input: the mid's gain stays at 1, the side is empty.
    const auto midToSide = fxtest::slotWith (EffectKind::crestCompressor, { { 40, 0.75f }, { 34, 0.0f } });
    auto mono = sine (440.0, rate, 9600, 0.9f);
    const auto out = renderFresh (dynSlotMaker (midToSide), midToSide, mono, rate, 256);
    for (size_t i = 0; i < mono.size(); ++i)
        ASSERT_NEAR (out.left[i], mono.left[i], 1e-5) << i;
    const auto withMakeUp = fxtest::slotWith (EffectKind::crestCompressor, { { 40, 0.75f } });
    const auto raised = renderFresh (dynSlotMaker (withMakeUp), withMakeUp, mono, rate, 256);
    EXPECT_NEAR (db (peak (raised.left) / peak (mono.left)), 3.09, 0.02);
}

TEST (Ravuderez, HostTriggerPulsesOnlyWhileThePlayerRuns)
{
    // Trigger at 1/4, 100 %, 10 % and 120 BPM: a 0 dBFS pulse for the first 50 ms of every beat.
    const auto slot = fxtest::slotWith (EffectKind::crestCompressor, { { 45, 0.5f }, { 34, 0.0f }, { 5, 0.0f } });
    const double rate = 48000.0;
    for (int playing : { 1, 0 })
    {
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        const auto input = sine (440.0, rate, 48000, 0.05f);
        auto s = input;
        for (size_t start = 0; start < s.size(); start += 480)
        {
            fx->setPosition ((double) start / rate * 2.0 * 960.0);
            fx->setIntState (playing);
            fx->process (s.left.data() + start, s.right.data() + start, 480, slot.params.data(), 120.0);
        }
        // Inside the pulse of the second beat (0.5 s + 20..40 ms) and late in the beat (0.5 s + 400 ms).
        const double during = rms (s.left, 24960, 25920) / rms (input.left, 24960, 25920);
        const double after = rms (s.left, 43000, 44000) / rms (input.left, 43000, 44000);
        if (playing == 1)
        {
            EXPECT_LT (during, 0.3);
            EXPECT_GT (after, during);
        }
        else
        {
            EXPECT_NEAR (during, 1.0, 1e-6);
            EXPECT_NEAR (after, 1.0, 1e-6);
        }
    }
}

TEST (Ravuderez, SidechainFallsBackToTheOwnInput)
{
    const auto slot = fxtest::slotWith (EffectKind::crestCompressor, { { 15, 1.0f }, { 34, 0.0f } });
    const double rate = 48000.0;
    const auto key = sine (100.0, rate, 9600, 1.0f);
    auto run = [&] (bool withKey)
    {
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        auto s = sine (440.0, rate, 9600, 0.05f); // far below the threshold by itself
        for (size_t start = 0; start < s.size(); start += 2500)
        {
            const int n = (int) std::min<size_t> (2500, s.size() - start);
            if (withKey)
                fx->setSidechain (key.left.data() + start, key.right.data() + start);
            fx->process (s.left.data() + start, s.right.data() + start, n, slot.params.data(), 120.0);
        }
        return ravuderezGainDb (s, 0.05, 4800);
    };
    EXPECT_LT (run (true), -6.0);
    EXPECT_NEAR (run (false), 0.0, 0.01);
}

TEST (Ravuderez, ReadoutsDescribeTheLastSubBlock)
{
    const auto slot = initEffectSlot (EffectKind::crestCompressor);
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    auto s = dynConstant (2500, 0.9f);
    for (size_t i = 2048; i < s.size(); ++i) // the last 452 samples are quiet
        s.left[i] = s.right[i] = 0.1f;
    fx->process (s.left.data(), s.right.data(), 2500, slot.params.data(), 120.0);
    EXPECT_FLOAT_EQ (fx->readout (2), 0.1f);
    EXPECT_EQ (fx->readout (1), 0.0f);
    EXPECT_GT (fx->readout (0), 0.0f);
}

TEST (Ravuderez, SameOutputForAnyBlockSplit)
{
    for (float oversampling : { 0.0f, 0.4f, 1.0f })
    {
        const auto slot = fxtest::slotWith (EffectKind::crestCompressor,
                                            { { 33, oversampling }, { 11, 0.7f }, { 10, 0.4f }, { 9, 0.1f }, { 7, 1.0f }, { 40, 0.25f }, { 38, 0.3f },
                                              { 18, 0.125f }, { 0, 0.4f }, { 35, 0.7f } });
        expectSameForAnySplit (dynSlotMaker (slot), slot, noise (5000, 4, 0.8f), 1e-6f);
    }
}
