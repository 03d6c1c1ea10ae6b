// Mixing suite: oversampler, console channel block, "Rara Channel", conversions and value texts.

#include "SuiteChecks.h"

#include "fx/suites/mixsuite/ChannelBlock.h"
#include "fx/suites/mixsuite/EmberCurves.h"
#include "fx/suites/mixsuite/EmberParams.h"
#include "fx/suites/mixsuite/KilnChannel.h"
#include "fx/suites/mixsuite/Leveler.h"
#include "fx/suites/mixsuite/LinkedEdits.h"
#include "fx/suites/mixsuite/ModernEngine.h"
#include "fx/suites/mixsuite/MixParams.h"
#include "fx/suites/mixsuite/MixSuite.h"
#include "fx/suites/mixsuite/Oversampler.h"
#include "fx/suites/mixsuite/Saturator.h"
#include "fx/suites/mixsuite/Strip.h"
#include "fx/suites/mixsuite/VoicedCompressor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::mixsuite;

namespace
{
std::vector<float> oversampledImpulseResponse (int factor, int length, float (*work) (float))
{
    dsp::Oversampler os;
    os.setFactor (factor);
    std::vector<float> out ((size_t) length);
    for (int i = 0; i < length; ++i)
        out[(size_t) i] = os.process (i == 0 ? 1.0f : 0.0f, work);
    return out;
}

float identity (float x) { return x; }

} // namespace

TEST (MixSuiteOversampler, FactorChoosesStagesAndLatencyStays55)
{
    struct Case { int factor, stages, inputPad, outputPad; };
    for (auto c : { Case { 0, 1, 0, 8 }, Case { 1, 1, 0, 8 }, Case { 2, 1, 0, 8 }, Case { 3, 1, 0, 8 }, Case { 4, 2, 2, 2 },
                    Case { 7, 2, 2, 2 }, Case { 8, 3, 6, 0 }, Case { 16, 3, 6, 0 } })
    {
        dsp::Oversampler os;
        os.setFactor (c.factor);
        EXPECT_EQ (os.stageCount, c.stages) << c.factor;
        EXPECT_EQ (os.inputDelayLength, c.inputPad) << c.factor;
        EXPECT_EQ (os.outputDelayLength, c.outputPad) << c.factor;
        EXPECT_EQ (os.latency(), 55);
    }
}

TEST (MixSuiteOversampler, ImpulseReturnsCentredAt55AndDcIsUnity)
{
    for (int factor : { 2, 4, 8 })
    {
        const auto response = oversampledImpulseResponse (factor, 200, identity);
        EXPECT_EQ (suiteLargestAt (response), 55u) << factor;
        EXPECT_GT (response[55], 0.8f) << factor;
        // Linear phase: the response is symmetric about its centre.
        for (int k = 1; k < 40; ++k)
            EXPECT_NEAR (response[(size_t) (55 - k)], response[(size_t) (55 + k)], 1e-4f) << factor << " " << k;

        dsp::Oversampler os;
        os.setFactor (factor);
        float y = 0.0f;
        for (int i = 0; i < 400; ++i)
            y = os.process (1.0f, identity);
        EXPECT_NEAR (y, 1.0f, 1e-5f) << factor;
    }
}

TEST (MixSuiteOversampler, PassesLowTonesAndStopsImages)
{
    // A squaring work doubles frequencies; what lands above the base Nyquist must be filtered away.
    for (int factor : { 2, 4, 8 })
    {
        dsp::Oversampler os;
        os.setFactor (factor);
        const double rate = 48000.0;
        std::vector<float> out (9600);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = os.process (0.5f * (float) std::sin (twoPi * 1000.0 * (double) i / rate), identity);
        EXPECT_NEAR (toneLevel (out, 1000.0, rate, 4800, 9600), 0.5, 0.005) << factor;

        dsp::Oversampler squarer;
        squarer.setFactor (factor);
        std::vector<float> squared (9600);
        for (size_t i = 0; i < squared.size(); ++i)
            squared[i] = squarer.process ((float) std::sin (twoPi * 15000.0 * (double) i / rate), [] (float x) { return x * x; });
        // 30 kHz folds to 18 kHz without filtering; the half-band chain keeps it far down.
        EXPECT_LT (toneLevel (squared, 18000.0, rate, 4800, 9600), 0.01) << factor;
    }
}

TEST (MixSuiteOversampler, SameFactorKeepsStateAndChangeClearsIt)
{
    dsp::Oversampler os;
    os.setFactor (4);
    for (int i = 0; i < 30; ++i)
        os.process (1.0f, identity);
    os.setFactor (5); // still 4x: nothing cleared
    float kept = os.process (1.0f, identity);
    EXPECT_GT (std::abs (kept), 0.0f);
    os.setFactor (2);
    EXPECT_EQ (os.process (0.0f, identity), 0.0f);
}

TEST (MixSuiteChannelBlock, MixZeroIsInputDelayedBy55)
{
    for (double rate : classicRates)
    {
        ridge::ChannelBlock block;
        block.prepare (rate);
        auto s = noise (2000, 3);
        const auto input = s;
        block.drive (s.left.data(), s.right.data(), (int) s.size(), 3, 0.7f, 4.0f, 2.0f, 0.0f);
        for (size_t i = 0; i < 55; ++i)
            EXPECT_EQ (s.left[i], 0.0f);
        for (size_t i = 55; i < s.size(); ++i)
        {
            ASSERT_EQ (s.left[i], input.left[i - 55]) << rate << " " << i;
            ASSERT_EQ (s.right[i], input.right[i - 55]) << rate << " " << i;
        }
    }
}

TEST (MixSuiteChannelBlock, UnityAtOneKilohertzTimesThePointGain)
{
    struct Case { int model; float amount; double gainDb; };
    for (double rate : classicRates)
        for (auto c : { Case { 1, 0.0f, 0.46 }, Case { 2, 0.0f, 0.1 }, Case { 4, 1.0f, 0.783 }, Case { 5, 0.5f, 0.134 } })
        {
            ridge::ChannelBlock block;
            block.prepare (rate);
            auto s = sine (1000.0, rate, (size_t) (rate * 0.5), 0.01f);
            block.drive (s.left.data(), s.right.data(), (int) s.size(), c.model, c.amount, 2.0f, 0.5f, 1.0f);
            const double level = toneLevel (s.left, 1000.0, rate, s.size() / 2, s.size());
            EXPECT_NEAR (db (level / 0.01), c.gainDb, 0.05) << rate << " model " << c.model;
        }
}

TEST (MixSuiteChannelBlock, SaturateModelClipsByAmountAndIsAsymmetric)
{
    const auto low = ridge::interpolateDriveModel (0, 0.0f);
    const auto high = ridge::interpolateDriveModel (0, 1.0f);
    EXPECT_NEAR (low.clipDb, 20.0f, 1e-5f);
    EXPECT_NEAR (high.clipDb, -28.0f, 1e-5f);
    const auto mid = ridge::interpolateDriveModel (1, 0.125f); // halfway between the first two points
    EXPECT_NEAR (mid.clipDb, 22.25f, 1e-4f);

    // Amount 1: a loud sine is squeezed towards the -28 dB clip level, negative half lower.
    ridge::ChannelBlock block;
    block.prepare (48000.0);
    auto s = sine (100.0, 48000.0, 48000, 0.9f);
    block.drive (s.left.data(), s.right.data(), (int) s.size(), 0, 1.0f, 1.0f, 1.0f, 1.0f);
    float top = 0.0f, bottom = 0.0f;
    for (size_t i = 24000; i < s.size(); ++i)
    {
        top = std::max (top, s.left[i]);
        bottom = std::min (bottom, s.left[i]);
    }
    EXPECT_LT (top, 0.2f);
    EXPECT_GT (top, 0.02f);
    EXPECT_LT (-bottom, top * 1.05f);
}

TEST (MixSuiteChannelBlock, SmallAmountChangesKeepTheDesign)
{
    // Two blocks: one whose amount moved by 0.0001 matches the unchanged run exactly.
    auto run = [] (float secondAmount) {
        ridge::ChannelBlock block;
        block.prepare (48000.0);
        auto s = sine (200.0, 48000.0, 1024, 0.8f);
        block.drive (s.left.data(), s.right.data(), 512, 6, 0.5f, 1.0f, 1.0f, 1.0f);
        block.drive (s.left.data() + 512, s.right.data() + 512, 512, 6, secondAmount, 1.0f, 1.0f, 1.0f);
        return s;
    };
    const auto same = run (0.5f), nudged = run (0.5001f), moved = run (0.6f);
    EXPECT_EQ (same.left, nudged.left);
    EXPECT_NE (same.left, moved.left);
}

TEST (MixSuiteKiln, LatencyImpulseSplitsAndRates)
{
    auto make = [] { return createNativeEffect (EffectKind::kilnChannel); };
    auto slot = initEffectSlot (EffectKind::kilnChannel);
    for (double rate : classicRates)
    {
        auto fx = make();
        EXPECT_EQ (fx->latencySamples(), 55);
        // Bypassed (no group), an impulse comes back unchanged 55 samples later.
        auto bypassed = slotWith (EffectKind::kilnChannel, { { 6, 1.0f } });
        const auto out = renderFresh (make, bypassed, impulse (256, 0.5f, -0.25f), rate, 64);
        EXPECT_EQ (suiteLargestAt (out.left), 55u);
        EXPECT_EQ (out.left[55], 0.5f);
        EXPECT_EQ (out.right[55], -0.25f);
        // Driven, the impulse's strongest sample still lies at the latency.
        const auto driven = renderFresh (make, slot, impulse (512, 0.1f, 0.1f), rate, 256);
        EXPECT_NEAR ((double) suiteLargestAt (driven.left), 55.0, 2.0) << rate;
    }
    expectSameForAnySplit (make, slotWith (EffectKind::kilnChannel, { { 2, 0.6f }, { 3, 0.9f }, { 4, 0.0f } }), noise (6000, 7), 0.0f);
}

TEST (MixSuiteKiln, GroupBypassReachesEveryMemberOfTheGroup)
{
    auto a = createNativeEffect (EffectKind::kilnChannel);
    auto b = createNativeEffect (EffectKind::kilnChannel);
    auto c = createNativeEffect (EffectKind::kilnChannel);
    for (auto* fx : { a.get(), b.get(), c.get() })
        fx->prepare (48000.0);
    const float group3 = 3.0f / 8.0f, group4 = 4.0f / 8.0f;
    auto slotA = slotWith (EffectKind::kilnChannel, { { 5, group3 }, { 6, 1.0f }, { 3, 1.0f } });
    auto slotB = slotWith (EffectKind::kilnChannel, { { 5, group3 }, { 3, 1.0f } });
    auto slotC = slotWith (EffectKind::kilnChannel, { { 5, group4 }, { 3, 1.0f } });

    // A bypassed channel returns its input delayed; a driven one changes it.
    auto isBypassed = [] (Effect& fx, const EffectSlot& slot) {
        auto s = sine (300.0, 48000.0, 2048, 0.9f);
        const auto input = s;
        render (fx, s, slot.params.data(), 120.0, 2048);
        for (size_t i = 55; i < s.size(); ++i)
            if (s.left[i] != input.left[i - 55])
                return false;
        return true;
    };
    a->reset();
    EXPECT_TRUE (isBypassed (*a, slotA));
    EXPECT_EQ (ridge::groupBypassCount[3].load(), 1);
    b->reset();
    EXPECT_TRUE (isBypassed (*b, slotB));
    c->reset();
    EXPECT_FALSE (isBypassed (*c, slotC));

    // Moving the asking channel to group 5 moves its count in the same block.
    slotA.params[5] = 5.0f / 8.0f;
    a->reset();
    EXPECT_TRUE (isBypassed (*a, slotA));
    EXPECT_EQ (ridge::groupBypassCount[3].load(), 0);
    EXPECT_EQ (ridge::groupBypassCount[5].load(), 1);
    b->reset();
    EXPECT_FALSE (isBypassed (*b, slotB));

    // Back in group 3, then deleted: the group's bypass ends with it.
    slotA.params[5] = group3;
    a->reset();
    isBypassed (*a, slotA);
    b->reset();
    EXPECT_TRUE (isBypassed (*b, slotB));
    a.reset();
    EXPECT_EQ (ridge::groupBypassCount[3].load(), 0);
    b->reset();
    EXPECT_FALSE (isBypassed (*b, slotB));

    // With no group, the switch bypasses only this channel and touches no counter.
    auto lone = slotWith (EffectKind::kilnChannel, { { 6, 1.0f } });
    c->reset();
    EXPECT_TRUE (isBypassed (*c, lone));
    for (int g = 0; g < 9; ++g)
        EXPECT_EQ (ridge::groupBypassCount[g].load(), 0) << g;
}

TEST (MixSuiteKiln, NoiseFloorOnlyWithoutNoiseReduction)
{
    auto fx = createNativeEffect (EffectKind::kilnChannel);
    fx->prepare (48000.0);
    Stereo silence (48000);
    auto quiet = initEffectSlot (EffectKind::kilnChannel);
    render (*fx, silence, quiet.params.data());
    EXPECT_EQ (peak (silence.left), 0.0);

    auto noisy = slotWith (EffectKind::kilnChannel, { { 4, 0.0f } });
    Stereo s (48000);
    render (*fx, s, noisy.params.data());
    EXPECT_NEAR (db (rms (s.left, 1000)), -113.9, 0.3);
    EXPECT_NEAR (db (rms (s.right, 1000)), -113.9, 0.3);
    // "Main out" scales the floor; the two channels are not the same noise.
    auto louder = slotWith (EffectKind::kilnChannel, { { 4, 0.0f }, { 8, 0.75f } });
    Stereo t (48000);
    render (*fx, t, louder.params.data());
    EXPECT_NEAR (db (rms (t.left, 1000)), -113.9 + 12.0, 0.3);
    EXPECT_NE (t.left[5000], t.right[5000]);
}

TEST (MixSuiteKiln, ReadoutsFollowMainInAndOut)
{
    auto fx = createNativeEffect (EffectKind::kilnChannel);
    fx->prepare (48000.0);
    auto slot = slotWith (EffectKind::kilnChannel, { { 6, 1.0f }, { 7, 0.625f }, { 8, 0.375f } }); // +6 dB in, -6 dB out
    auto s = sine (500.0, 48000.0, 4800, 0.25f);
    for (size_t i = 0; i < s.size(); ++i)
        s.right[i] *= 0.5f;
    render (*fx, s, slot.params.data(), 120.0, 4800);
    EXPECT_NEAR (fx->readout (4), 0.5f, 0.01f);
    EXPECT_NEAR (fx->readout (5), 0.25f, 0.01f);
    EXPECT_NEAR (fx->readout (2), 0.5f, 0.01f);
    EXPECT_NEAR (fx->readout (3), 0.25f, 0.01f);
    EXPECT_NEAR (fx->readout (7), 0.125f, 0.01f);
    EXPECT_EQ (fx->readout (0), 0.0f);
    EXPECT_EQ (fx->readout (8), 0.0f);
}

TEST (MixSuiteConversions, EdgeValues)
{
    EXPECT_EQ (ridge::hpfFromParam (0.0), 0.0);
    EXPECT_NEAR (ridge::hpfFromParam (1e-6), 16.0, 0.001);
    EXPECT_GT (ridge::hpfFromParam (1e-6), 16.0);
    EXPECT_NEAR (ridge::lpfFromParam (1.0), 3000.0, 1e-9);
    EXPECT_NEAR (ridge::ratioFromParam (0.9989), 19.958, 0.01);
    EXPECT_EQ (ridge::ratioFromParam (0.999), 1e9);
    EXPECT_DOUBLE_EQ (hush::freqFromParam (1.0, true), 20000.0);
    EXPECT_DOUBLE_EQ (hush::freqFromParam (1.0, false), 16000.0);
    EXPECT_EQ (hush::paramFromFreq (0.5, true), 0.0);
    EXPECT_EQ (hush::paramFromFreq (0.5, false), 0.0);
    EXPECT_NEAR (hush::gainFromParam (0.2, true), -21.6, 1e-3);
    EXPECT_NEAR (hush::gainFromParam (0.19999, true), -21.6, 1e-3);
    EXPECT_NEAR (hush::paramFromGain (-21.6, true), 0.2, 1e-9);
    EXPECT_DOUBLE_EQ (ridge::consoleQ (0.0), 3.5);
    EXPECT_DOUBLE_EQ (ridge::consoleQ (1.0), 0.1);
    EXPECT_NEAR (ridge::consoleQ (0.35), 1.88, 1e-12);
    EXPECT_NEAR (ridge::consoleQPosition (1.88), 0.35, 1e-12);
    EXPECT_NEAR (ridge::paramFromFourKQ (ridge::fourKQFromParam (0.4)), 0.4, 1e-12);
    EXPECT_EQ (ridge::driveModelFromParam (1.0), 8);
    EXPECT_EQ (ridge::consoleFromParam (-3.0), 0);
    EXPECT_EQ (ridge::groupFromParam (0.5), 4);
    EXPECT_EQ (hush::oversamplingFactor (0.5), 4);
}

TEST (MixSuiteTexts, ValueTextsWithoutSlot)
{
    expectTexts ({
        { EffectKind::kilnChannel, 0, 0.5f, "+0.0 dB" },
        { EffectKind::kilnChannel, 2, 0.4f, "American A" },
        { EffectKind::kilnChannel, 3, 1.0f, "18.0 dB" },
        { EffectKind::kilnChannel, 4, 1.0f, "On" },
        { EffectKind::kilnChannel, 5, 0.05f, "None" },
        { EffectKind::kilnChannel, 5, 0.5f, "4" },
        { EffectKind::kilnChannel, 7, 1.0f, "+24.0 dB" },
        { EffectKind::kilnChannel, 40, 0.2f, "Off" },
        { EffectKind::aether, 4, 0.04f, "even" },
        { EffectKind::aether, 4, 0.5f, "50% odd" },
        { EffectKind::aether, 1, 1.0f, "20.00 kHz" },
        { EffectKind::glowLeveler, 0, 0.46f, "46" },
        { EffectKind::glowLeveler, 9, 0.5f, "50 Hz" },
        { EffectKind::hushDeEsser, 18, 0.0f, "off" },
        { EffectKind::hushDeEsser, 18, 0.5f, "4x" },
        { EffectKind::hushDeEsser, 18, 1.0f, "8x" },
        { EffectKind::hushDeEsser, 20, 0.5f, "centre" },
        { EffectKind::hushDeEsser, 20, 0.0f, "100% L" },
        { EffectKind::hushDeEsser, 8, 0.0f, "-inf dB" },
        { EffectKind::hushDeEsser, 8, 0.1f, "-33.6 dB" },
        { EffectKind::hushDeEsser, 8, 1.0f, "+36.0 dB" },
    });
}

TEST (MixSuiteTexts, SlotContextPicksVariants)
{
    auto leveler = initEffectSlot (EffectKind::glowLeveler);
    EXPECT_EQ (formatEffectParam (EffectKind::glowLeveler, 0, 0.46f, 120.0, leveler.params.data()), "46.0");
    leveler.params[7] = 0.0f;
    EXPECT_EQ (formatEffectParam (EffectKind::glowLeveler, 0, 0.46f, 120.0, leveler.params.data()), "46");

    auto deEsser = initEffectSlot (EffectKind::hushDeEsser);
    deEsser.params[9] = 1.0f;
    EXPECT_EQ (formatEffectParam (EffectKind::hushDeEsser, 2, 0.5f, 120.0, deEsser.params.data()), "-");
    EXPECT_EQ (formatEffectParam (EffectKind::hushDeEsser, 1, 0.5f, 120.0, deEsser.params.data()), "-40.0 dB");
    EXPECT_EQ (formatEffectParam (EffectKind::hushDeEsser, 0, 1.0f, 120.0, deEsser.params.data()), "16.00 kHz");
    deEsser.params[9] = 0.0f;
    deEsser.params[22] = 0.0f;
    EXPECT_EQ (formatEffectParam (EffectKind::hushDeEsser, 8, 1.0f, 120.0, deEsser.params.data()), "+12.0 dB");
    EXPECT_EQ (formatEffectParam (EffectKind::hushDeEsser, 1, 0.5f, 120.0, deEsser.params.data()), "-30.0 dB");
}

namespace
{
auto makeAir = [] { return createNativeEffect (EffectKind::aether); };
} // namespace

TEST (MixSuiteAir, DefaultsLiftByTheDirectTermWithoutLatency)
{
    for (double rate : classicRates)
    {
        const auto input = noise (3000, 2);
        const auto out = renderFresh (makeAir, initEffectSlot (EffectKind::aether), input, rate, 256);
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (out.left[i], input.left[i] * 1.00237f, 1e-6f) << rate << " " << i;
        EXPECT_EQ (makeAir()->latencySamples(), 0);
    }
}

TEST (MixSuiteAir, HighAirLiftsTheTopAndBacksOffWhenLoud)
{
    const double rate = 48000.0;
    auto slot = slotWith (EffectKind::aether, { { 9, 1.0f } });
    auto prepared = makeAir();
    prepared->prepare (rate);
    const double low = gainAt (*prepared, slot.params.data(), 100.0, rate);
    auto quietTop = sine (14000.0, rate, 24000, 0.001f);
    const auto quiet = renderFresh (makeAir, slot, quietTop, rate, 256);
    const double top = db (rms (quiet.left, 12000) / (0.001 / std::sqrt (2.0)));
    EXPECT_NEAR (low, db (1.2362), 0.3);
    EXPECT_GT (top, 20.0);
    // A loud top is held back by the band compressor and the limiter.
    auto fx = makeAir();
    fx->prepare (rate);
    auto loud = sine (14000.0, rate, 24000, 0.5f);
    render (*fx, loud, slot.params.data());
    EXPECT_LT (db (rms (loud.left, 12000) / (0.5 / std::sqrt (2.0))), 0.5 * top);
    EXPECT_GT (fx->readout (1), 0.1f);
}

TEST (MixSuiteAir, ClassicModeDelaysBy55AndGeneratesEvenOrOddHarmonics)
{
    for (double rate : classicRates)
    {
        auto flat = slotWith (EffectKind::aether, { { 7, 0.0f } });
        const auto input = noise (2000, 9);
        const auto out = renderFresh (makeAir, flat, input, rate, 256);
        for (size_t i = 55; i < input.size(); ++i)
            ASSERT_EQ (out.left[i], input.left[i - 55]) << rate << " " << i;
        auto fx = makeAir();
        Stereo tiny (16);
        fx->prepare (rate);
        render (*fx, tiny, flat.params.data());
        EXPECT_EQ (fx->latencySamples(), 55);
    }
    const double rate = 48000.0;
    auto harmonics = [&] (float character, double hz) {
        auto slot = slotWith (EffectKind::aether, { { 7, 0.0f }, { 2, 1.0f }, { 3, 0.0f }, { 4, character } });
        const auto out = renderFresh (makeAir, slot, sine (3000.0, rate, 24000, 0.3f), rate, 512);
        return toneLevel (out.left, hz, rate, 4800, 24000);
    };
    EXPECT_GT (harmonics (0.0f, 6000.0), 30.0 * harmonics (0.0f, 9000.0));
    EXPECT_GT (harmonics (1.0f, 9000.0), 30.0 * harmonics (1.0f, 6000.0));
    expectSameForAnySplit (makeAir, slotWith (EffectKind::aether, { { 7, 0.0f }, { 0, 0.7f }, { 2, 0.5f } }), noise (5000, 3), 0.0f);
    expectSameForAnySplit (makeAir, slotWith (EffectKind::aether, { { 8, 0.6f }, { 9, 0.8f }, { 5, 0.7f } }), noise (5000, 3), 0.0f);
}

namespace
{
auto makeLeveler = [] { return createNativeEffect (EffectKind::glowLeveler); };
} // namespace

TEST (MixSuiteLeveler, DialCurvesAndTheirEdges)
{
    EXPECT_NEAR (glow::thresholdOffsetDb (62.6, 50.0), 0.0, 1e-12);
    EXPECT_NEAR (glow::thresholdCurveDb (0.0), 81.0, 1e-9);
    EXPECT_NEAR (glow::gainDialToDb (40.0), 8.45, 1e-12);
    EXPECT_NEAR (glow::gainDbToDial (glow::gainDialToDb (57.3)), 57.3, 1e-9);
    EXPECT_EQ (glow::gainDbToDial (80.0), 100.0);
    EXPECT_EQ (glow::gainDbToDial (-90.0), 0.0);
}

TEST (MixSuiteLeveler, MeasuredEngineBelowThresholdIsTheMakeupGain)
{
    for (double rate : classicRates)
    {
        auto slot = slotWith (EffectKind::glowLeveler, { { 0, 0.626f } });
        auto fx = makeLeveler();
        fx->prepare (rate);
        auto s = sine (1000.0, rate, (size_t) rate, 0.003f); // about -50 dBFS, below the -34.2 dBFS threshold
        render (*fx, s, slot.params.data());
        EXPECT_EQ (fx->readout (0), 0.0f) << rate;
        EXPECT_NEAR (db (toneLevel (s.left, 1000.0, rate, s.size() / 2, s.size()) / 0.003), 8.45 + 0.034902, 0.2) << rate;
    }
}

TEST (MixSuiteLeveler, LoudInputIsLeveledAndTheLimitFloorHolds)
{
    const double rate = 48000.0;
    auto fx = makeLeveler();
    fx->prepare (rate);
    auto loud = sine (1000.0, rate, (size_t) rate * 2, 0.5f);
    auto slot = initEffectSlot (EffectKind::glowLeveler);
    render (*fx, loud, slot.params.data());
    EXPECT_GT (fx->readout (0), 0.05f);
    // "Peak reduction" at full with "Limit" and the measured law: the cell never goes below -30.44 dB.
    auto limited = slotWith (EffectKind::glowLeveler, { { 0, 1.0f }, { 2, 1.0f } });
    auto hot = sine (1000.0, rate, (size_t) rate * 2, 1.0f);
    auto lim = makeLeveler();
    lim->prepare (rate);
    render (*lim, hot, limited.params.data());
    EXPECT_GT (lim->readout (0) * 30.0f, 20.0f);
    EXPECT_LE (lim->readout (0) * 30.0f, 30.45f);
}

TEST (MixSuiteLeveler, ClassicEngineAndMixAndAnalog)
{
    const double rate = 44100.0;
    // Classic with "Peak reduction" 0: only the gain (+12 dB at 0.4) and trim apply.
    auto classic = slotWith (EffectKind::glowLeveler, { { 7, 0.0f }, { 0, 0.0f } });
    auto fx = makeLeveler();
    fx->prepare (rate);
    auto s = sine (300.0, rate, 8820, 0.1f);
    const auto input = s;
    render (*fx, s, classic.params.data());
    for (size_t i = 0; i < s.size(); ++i)
        ASSERT_NEAR (s.left[i], input.left[i] * std::pow (10.0f, 12.0f / 20.0f), 1e-5f);
    EXPECT_EQ (fx->readout (0), 0.0f);
    auto squeezed = slotWith (EffectKind::glowLeveler, { { 7, 0.0f }, { 0, 0.8f } });
    auto loud = sine (300.0, rate, 44100, 0.5f);
    auto classicFx = makeLeveler();
    classicFx->prepare (rate);
    render (*classicFx, loud, squeezed.params.data());
    EXPECT_GT (classicFx->readout (0), 0.1f);

    // "Mix" 0 gives the input times "Trim" in both engines, hum or not.
    for (float voicing : { 0.0f, 1.0f })
    {
        const auto noisy = noise (3000, 4);
        const auto dry = renderFresh (makeLeveler, slotWith (EffectKind::glowLeveler, { { 4, 0.0f }, { 5, 1.0f }, { 7, voicing }, { 9, 1.0f } }), noisy, rate, 256);
        for (size_t i = 0; i < noisy.size(); ++i)
            ASSERT_NEAR (dry.left[i], noisy.left[i] * std::pow (10.0f, 18.0f / 20.0f), 1e-5f);
        expectSameForAnySplit (makeLeveler, slotWith (EffectKind::glowLeveler, { { 7, voicing }, { 0, 0.8f }, { 9, 0.5f } }), noise (5000, 6), 0.0f);
    }

    // "Analog" at 0.5 adds the 50 Hz hum (identical in both channels) and hiss (not identical).
    // Fresh objects draw the same hiss, so the difference of a 50 Hz and a 60 Hz render is the hum alone.
    Stereo silence (44100);
    const auto hum50 = renderFresh (makeLeveler, slotWith (EffectKind::glowLeveler, { { 9, 0.5f } }), silence, rate, 512);
    const auto hum60 = renderFresh (makeLeveler, slotWith (EffectKind::glowLeveler, { { 9, 1.0f } }), silence, rate, 512);
    std::vector<float> difference (silence.size());
    for (size_t i = 0; i < difference.size(); ++i)
        difference[i] = hum50.left[i] - hum60.left[i];
    EXPECT_NEAR (toneLevel (difference, 50.0, rate, 0, 44100), std::pow (10.0, -5.86), 0.05 * std::pow (10.0, -5.86));
    EXPECT_NEAR (toneLevel (difference, 60.0, rate, 0, 44100), std::pow (10.0, -5.89), 0.05 * std::pow (10.0, -5.89));
    EXPECT_NE (hum50.left[20000], hum50.right[20000]);
}

namespace
{
auto makeStrip = [] { return createNativeEffect (EffectKind::ridgeStrip); };

double stripGainAt (const EffectSlot& slot, double hz, double rate, float amplitude = 0.01f)
{
    return suiteToneGainDb (EffectKind::ridgeStrip, slot, hz, rate, amplitude);
}
} // namespace

TEST (MixSuiteStrip, DefaultsPassTheSignalAndMeterIt)
{
    for (double rate : classicRates)
    {
        auto fx = makeStrip();
        fx->prepare (rate);
        Stereo square (4096);
        for (size_t i = 0; i < square.size(); ++i)
            square.left[i] = square.right[i] = (i / 50) % 2 == 0 ? 1.0f : -1.0f;
        const auto input = square;
        render (*fx, square, initEffectSlot (EffectKind::ridgeStrip).params.data(), 120.0, 4096);
        EXPECT_EQ (square.left, input.left) << rate;
        EXPECT_EQ (fx->readout (2), 1.0f);
        EXPECT_EQ (fx->readout (3), 1.0f);
        EXPECT_EQ (fx->latencySamples(), 0);
    }
}

TEST (MixSuiteStrip, EqualiserCurvesAndFilters)
{
    struct Case { std::initializer_list<std::pair<int, float>> values; double hz, gainDb, tolerance; };
    const Case cases[] = {
        { { { 3, 1.0f } }, 20.0, 15.0, 1.5 },                         // brown LF shelf, +15 dB
        { { { 3, 1.0f }, { 15, 1.0f } }, 20.0, 18.0, 1.8 },           // black curve, +18 dB
        { { { 3, 1.0f } }, 5000.0, 0.0, 0.1 },
        { { { 6, 0.0f }, { 7, 0.5f } }, 200.0 * std::pow (12.5, 0.5), -15.0, 0.05 }, // LMF bell at its centre
        { { { 12, 1.0f }, { 13, 0.5f }, { 14, 1.0f } }, 1500.0 * std::pow (32.0 / 3.0, 0.5), 15.0, 0.05 },
        { { { 1, 1.0f } }, 350.0, -3.0, 0.1 },                        // third-order high-pass at 350 Hz
        { { { 1, 1.0f } }, 87.5, -36.1, 0.5 },
        { { { 2, 1.0f } }, 3000.0, -3.0, 0.1 },                        // low-pass at 3 kHz
        { { { 16, 0.0f }, { 3, 1.0f } }, 20.0, 0.0, 0.01 },           // "EQ on" off
    };
    for (double rate : classicRates)
        for (const auto& c : cases)
            EXPECT_NEAR (stripGainAt (slotWith (EffectKind::ridgeStrip, c.values), c.hz, rate), c.gainDb, c.tolerance) << rate << " at " << c.hz;
}

TEST (MixSuiteStrip, CompressorGateAndPhase)
{
    const double rate = 48000.0;
    // Infinite ratio at -20 dB: a loud tone comes out near the threshold.
    auto limiting = slotWith (EffectKind::ridgeStrip, { { 17, 1.0f }, { 18, 0.5f } });
    auto fx = makeStrip();
    fx->prepare (rate);
    auto loud = sine (1000.0, rate, 48000, 0.9f);
    render (*fx, loud, limiting.params.data());
    EXPECT_NEAR (db (peak (loud.left, 40000)), -20.0, 1.5);
    EXPECT_GT (fx->readout (0), 0.5f);

    // A 60 dB gate at -40 dB closes on a tone 20 dB below it.
    auto gated = slotWith (EffectKind::ridgeStrip, { { 21, 1.0f }, { 22, 0.5f } });
    auto gate = makeStrip();
    gate->prepare (rate);
    auto quiet = sine (1000.0, rate, 96000, 0.001f);
    render (*gate, quiet, gated.params.data());
    EXPECT_LT (peak (quiet.left, 90000), 0.001 * std::pow (10.0, -55.0 / 20.0));
    EXPECT_EQ (gate->readout (1), 1.0f); // 60 dB of reduction reads the full scale of 30 dB

    const auto input = noise (1000, 5);
    const auto inverted = renderFresh (makeStrip, slotWith (EffectKind::ridgeStrip, { { 30, 1.0f } }), input, rate, 256);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (inverted.left[i], -input.left[i]);
}

TEST (MixSuiteStrip, DriveLatencyNoiseAndSplits)
{
    const double rate = 44100.0;
    auto fx = makeStrip();
    fx->prepare (rate);
    auto driven = slotWith (EffectKind::ridgeStrip, { { 79, 1.0f }, { 80, 0.25f }, { 81, 0.7f } });
    Stereo block (512);
    render (*fx, block, driven.params.data());
    EXPECT_EQ (fx->latencySamples(), 55);
    render (*fx, block, initEffectSlot (EffectKind::ridgeStrip).params.data());
    EXPECT_EQ (fx->latencySamples(), 0);
    // Drive with mix 0 is the input delayed by the block's 55 samples.
    auto dryDrive = slotWith (EffectKind::ridgeStrip, { { 79, 1.0f }, { 84, 0.0f } });
    const auto input = noise (2000, 8);
    const auto delayed = renderFresh (makeStrip, dryDrive, input, rate, 256);
    for (size_t i = 55; i < input.size(); ++i)
        ASSERT_EQ (delayed.left[i], input.left[i - 55]);

    Stereo silence ((size_t) rate);
    const auto hiss = renderFresh (makeStrip, slotWith (EffectKind::ridgeStrip, { { 69, 1.0f } }), silence, rate, 512);
    EXPECT_NEAR (db (rms (hiss.left)), -110.7, 0.3);
    EXPECT_NE (hiss.left[1000], hiss.right[1000]);

    auto busy = slotWith (EffectKind::ridgeStrip, { { 1, 0.3f }, { 3, 0.8f }, { 17, 0.6f }, { 18, 0.3f }, { 21, 0.5f }, { 79, 1.0f }, { 81, 0.9f }, { 27, 0.0f } });
    expectSameForAnySplit (makeStrip, busy, noise (6000, 4), 0.0f);
}

TEST (MixSuiteTexts, StripAndSaturatorTexts)
{
    expectTexts ({
        { EffectKind::ridgeStrip, 1, 0.0f, "off" },
        { EffectKind::ridgeStrip, 1, 1.0f, "350 Hz" },
        { EffectKind::ridgeStrip, 2, 1.0f, "3.00 kHz" },
        { EffectKind::ridgeStrip, 17, 0.999f, "inf : 1" },
        { EffectKind::ridgeStrip, 17, 0.0f, "1.0 : 1" },
        { EffectKind::ridgeStrip, 3, 0.75f, "+7.5 dB / +9.0" },
        { EffectKind::ridgeStrip, 37, 1.0f, "CoEqDpDs" },
        { EffectKind::ridgeStrip, 80, 1.0f, "Bass amp" },
        { EffectKind::ridgeStrip, 82, 1.0f, "+24 dB" },
        { EffectKind::ridgeStrip, 82, 0.6f, "+4.8 dB" },
        { EffectKind::ridgeStrip, 62, 1.0f, "50.0 : 1" },
        { EffectKind::ember, 0, 0.5f, "+18.0 dB (5.0)" },
        { EffectKind::ember, 9, 0.0f, "1 band" },
        { EffectKind::ember, 9, 1.0f, "4 bands" },
        { EffectKind::ember, 92, 1.0f, "6 bands" },
        { EffectKind::ember, 88, 1.0f, "-inf / 0.0 dB" },
        { EffectKind::ember, 84, 0.0f, "100% L/M" },
        { EffectKind::ember, 127, 26.0f / 28.0f, "Wavefold" },
        { EffectKind::ember, 133, 0.0f, "global" },
        { EffectKind::ember, 137, 1.0f, "48 dB/oct" },
        { EffectKind::ember, 146, 22.0f / 26.0f, "Crossover 1" },
        { EffectKind::ember, 144, 1.0f, "5.00 s" },
        { EffectKind::ember, 30, 1.0f, "mute" },
    });
    auto strip = initEffectSlot (EffectKind::ridgeStrip);
    strip.params[15] = 0.6f;
    EXPECT_EQ (formatEffectParam (EffectKind::ridgeStrip, 3, 0.75f, 120.0, strip.params.data()), "+9.0 dB");
    strip.params[15] = 0.5f;
    EXPECT_EQ (formatEffectParam (EffectKind::ridgeStrip, 3, 0.75f, 120.0, strip.params.data()), "+7.5 dB");
    strip.params[76] = 1.0f;
    EXPECT_EQ (formatEffectParam (EffectKind::ridgeStrip, 17, 0.5f, 120.0, strip.params.data()), "10 : 1");
    strip.params[80] = 0.0f;
    EXPECT_EQ (formatEffectParam (EffectKind::ridgeStrip, 81, 1.0f, 120.0, strip.params.data()), "+24.0 dB");
    strip.params[80] = 1.0f;
    EXPECT_EQ (formatEffectParam (EffectKind::ridgeStrip, 81, 1.0f, 120.0, strip.params.data()), "11.00");
    strip.params[76] = 0.0f;
    strip.params[32] = 1.0f;
    EXPECT_EQ (formatEffectParam (EffectKind::ridgeStrip, 8, 1.0f, 120.0, strip.params.data()), "Q 3.50");
}

TEST (MixSuiteCurves, ShapesAndCharacters)
{
    for (int type = 0; type <= 7; ++type)
        EXPECT_NEAR (ember::shape (type, 0.0f), 0.0f, 1e-6f) << type;
    EXPECT_NEAR (ember::shape (1, 1000.0f), 1.0f, 1e-5f);
    EXPECT_NEAR (ember::shape (3, 10.0f), 0.6f, 0.001f);
    EXPECT_NEAR (ember::shape (3, -10.0f), -0.6667f, 0.001f);
    EXPECT_EQ (ember::characterCurve (0, 0.5, 0.3f), 0.3f);
    EXPECT_EQ (ember::characterCurve (29, 0.5, 0.3f), 0.3f);
    EXPECT_STREQ (ember::characterName (29), "Off");
    for (float x : { -0.7f, 0.4f })
        EXPECT_GE (ember::characterCurve (27, 0.5, x), 0.0f); // the rectifier
    // The sigmoid passes 0 with unit slope before the gains: small signals get the output gain.
    for (int n : { 1, 9, 18, 28 })
    {
        const auto* c = ember::character (n);
        const double ratio = std::pow (10.0, c->outputGainDb[0] / 20.0);
        EXPECT_NEAR (ember::characterCurve (n, 0.0, 1e-5f) / 1e-5, ratio, 1e-3 * ratio) << n;
        EXPECT_NEAR (ember::characterCurve (n, 0.0, 0.0f), 0.0f, 1e-6f) << n;
    }
    // Drive 0.1 lies halfway, in dB, between the first two points.
    const auto* soft = ember::character (18);
    const double gOut = std::pow (10.0, 0.5 * (soft->outputGainDb[0] + soft->outputGainDb[1]) / 20.0);
    EXPECT_NEAR (ember::characterCurve (18, 0.1, 1e-6f) / 1e-6, gOut, 1e-3 * gOut);
    EXPECT_EQ (ember::voiceCurve (4), 5);

    // Parameter conversions of the saturator.
    const float bands[192] {};
    auto p = initEffectSlot (EffectKind::ember);
    p.params[92] = 0.3f;
    p.params[9] = 1.0f;
    EXPECT_EQ (ember::bandCount (p.params.data()), 5);
    p.params[92] = 0.0f;
    p.params[9] = 0.5f;
    EXPECT_EQ (ember::bandCount (p.params.data()), 3);
    EXPECT_EQ (ember::paramsFromBandCount (6), std::make_pair (1.0, 1.0));
    EXPECT_NEAR (ember::paramsFromBandCount (3).first, 2.0 / 3.0, 1e-12);
    EXPECT_EQ (ember::modTargetParam (22), 10);
    EXPECT_EQ (ember::modTargetParam (25), 93);
    EXPECT_DOUBLE_EQ (ember::modDepthScale (1, 1.0), 1.5);
    struct LfoCase { int shape; double phase, value; };
    for (auto c : { LfoCase { 1, 0.0, -1.0 }, LfoCase { 1, 0.25, 0.0 }, LfoCase { 1, 0.5, 1.0 }, LfoCase { 1, 0.75, 0.0 },
                    LfoCase { 2, 0.0, 1.0 }, LfoCase { 2, 0.25, 1.0 }, LfoCase { 2, 0.5, -1.0 }, LfoCase { 2, 0.75, -1.0 } })
        EXPECT_NEAR (ember::lfoValue (c.shape, c.phase), c.value, 1e-12) << c.shape << " " << c.phase;
    EXPECT_EQ (ember::paramFromModAmount (-1.0), 0.0);
    EXPECT_EQ (ember::paramFromModAmount (0.0), 0.5);
    EXPECT_NEAR (ember::paramFromModAmount (1.0), 1.0, 1e-12);
    EXPECT_FALSE (ember::hasModulation (bands));
}

namespace
{
EffectMaker deEsserFor (const EffectSlot& slot)
{
    return [slot] { return createEffectForSlot (slot); };
}

double deEssedLevel (const EffectSlot& slot, double hz, float amplitude, double rate, float* reduction = nullptr)
{
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto s = sine (hz, rate, (size_t) rate, amplitude);
    render (*fx, s, slot.params.data());
    if (reduction != nullptr)
        *reduction = fx->readout (0) * 30.0f;
    return db (toneLevel (s.left, hz, rate, s.size() / 2, s.size()) / amplitude);
}
} // namespace

TEST (MixSuiteDeEsser, LatencyIsTheLookaheadPlusTheOversampler)
{
    struct Case { std::initializer_list<std::pair<int, float>> values; double lookaheadMs; int extra; };
    const Case cases[] = { { {}, 2.0, 0 }, { { { 12, 0.0f } }, 0.0, 0 }, { { { 18, 0.34f } }, 2.0, 55 }, { { { 18, 1.0f }, { 12, 0.4f } }, 6.0, 55 } };
    for (double rate : classicRates)
        for (const auto& c : cases)
        {
            auto slot = slotWith (EffectKind::hushDeEsser, c.values);
            auto make = deEsserFor (slot);
            const auto out = renderFresh (make, slot, impulse (2048, 0.01f, 0.01f), rate, 256);
            const int expected = (int) std::lround (c.lookaheadMs * 0.001 * rate) + c.extra;
            auto fx = make();
            fx->prepare (rate);
            Stereo block (64);
            render (*fx, block, slot.params.data());
            EXPECT_EQ (fx->latencySamples(), expected) << rate;
            EXPECT_NEAR ((double) suiteLargestAt (out.left), (double) expected, 1.0) << rate << " " << c.lookaheadMs;
        }
    EXPECT_EQ (createEffectForSlot (initEffectSlot (EffectKind::hushDeEsser))->readout (4), 0.0f);
    // Made for a slot, the de-esser knows its lookahead time before its first block.
    auto longer = createEffectForSlot (slotWith (EffectKind::hushDeEsser, { { 12, 0.4f } }));
    longer->prepare (48000.0);
    EXPECT_EQ (longer->latencySamples(), 288);
}

TEST (MixSuiteDeEsser, ReducesSibilanceByTheRangeAndLeavesTheLowsAlone)
{
    for (double rate : classicRates)
    {
        auto slot = initEffectSlot (EffectKind::hushDeEsser); // -30 dB threshold, 12 dB range, split
        float reduction = 0.0f;
        EXPECT_NEAR (deEssedLevel (slot, 9000.0, 0.3f, rate, &reduction), -12.0, 1.5) << rate;
        EXPECT_NEAR (reduction, 12.0f, 0.5f);
        EXPECT_NEAR (deEssedLevel (slot, 500.0, 0.3f, rate), 0.0, 0.1) << rate;
        EXPECT_NEAR (deEssedLevel (slot, 9000.0, 0.003f, rate), 0.0, 0.1) << rate; // below the threshold

        // Wideband: a loud sibilant also turns the lows down.
        auto wide = slotWith (EffectKind::hushDeEsser, { { 3, 1.0f } });
        auto fx = createEffectForSlot (wide);
        fx->prepare (rate);
        auto mixed = sine (500.0, rate, (size_t) rate, 0.1f);
        const auto top = sine (9000.0, rate, (size_t) rate, 0.3f);
        for (size_t i = 0; i < mixed.size(); ++i)
        {
            mixed.left[i] += top.left[i];
            mixed.right[i] += top.right[i];
        }
        render (*fx, mixed, wide.params.data());
        EXPECT_LT (db (toneLevel (mixed.left, 500.0, rate, mixed.size() / 2, mixed.size()) / 0.1), -6.0) << rate;
    }
    // "Range" 0 never reduces.
    EXPECT_NEAR (deEssedLevel (slotWith (EffectKind::hushDeEsser, { { 2, 0.0f } }), 9000.0, 0.5f, 48000.0), 0.0, 0.1);
}

TEST (MixSuiteDeEsser, OversampledStageMatchesTheBaseRateReduction)
{
    for (float law : { 0.0f, 1.0f })
    {
        const auto base = slotWith (EffectKind::hushDeEsser, { { 22, law } });
        const double atBaseRate = deEssedLevel (base, 9000.0, 0.3f, 48000.0);
        EXPECT_LT (atBaseRate, -10.0);
        for (float oversampling : { 0.34f, 0.67f, 1.0f })
        {
            auto slot = base;
            slot.params[18] = oversampling;
            EXPECT_NEAR (deEssedLevel (slot, 9000.0, 0.3f, 48000.0), atBaseRate, 0.3) << law << " " << oversampling;
            EXPECT_NEAR (deEssedLevel (slot, 500.0, 0.3f, 48000.0), 0.0, 0.1) << law << " " << oversampling;
        }
    }
}

TEST (MixSuiteDeEsser, ListenSideChainAndSplits)
{
    const double rate = 48000.0;
    // "Listen" outputs the band the detector hears: the lows vanish.
    EXPECT_LT (deEssedLevel (slotWith (EffectKind::hushDeEsser, { { 5, 1.0f } }), 500.0, 0.3f, rate), -30.0);

    // An external sibilant key turns a quiet program down.
    auto slot = slotWith (EffectKind::hushDeEsser, { { 15, 1.0f } });
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto program = sine (9000.0, rate, (size_t) rate, 0.003f);
    const auto key = sine (9000.0, rate, (size_t) rate, 0.5f);
    for (size_t start = 0; start < program.size(); start += 512)
    {
        const int n = (int) std::min<size_t> (512, program.size() - start);
        fx->setSidechain (key.left.data() + start, key.right.data() + start);
        fx->process (program.left.data() + start, program.right.data() + start, n, slot.params.data(), 120.0);
    }
    EXPECT_LT (db (toneLevel (program.left, 9000.0, rate, 24000, 48000) / 0.003), -10.0);

    for (const auto& values : std::vector<std::vector<std::pair<int, float>>> { {}, { { 18, 0.7f }, { 11, 0.3f } }, { { 22, 0.0f }, { 13, 0.5f } },
                         { { 10, 1.0f }, { 4, 1.0f } }, { { 23, 1.0f }, { 24, 1.0f }, { 20, 0.2f } } })
    {
        auto s = initEffectSlot (EffectKind::hushDeEsser);
        for (auto [i, v] : values)
            s.params[(size_t) i] = v;
        expectSameForAnySplit (deEsserFor (s), s, noise (5000, 12), 0.0f);
    }
}

TEST (MixSuiteDeEsser, ClassicSplitVoicing)
{
    for (double rate : classicRates)
    {
        auto slot = slotWith (EffectKind::hushDeEsser, { { 9, 1.0f }, { 18, 1.0f } }); // oversampling is forced off
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        Stereo block (64);
        render (*fx, block, slot.params.data());
        EXPECT_EQ (fx->latencySamples(), 0) << rate;

        // The ceiling holds at 25.6 dB however loud the sibilant; far below the threshold nothing happens.
        auto hot = slotWith (EffectKind::hushDeEsser, { { 9, 1.0f }, { 1, 0.0f }, { 3, 1.0f } });
        float reduction = 0.0f;
        EXPECT_NEAR (deEssedLevel (hot, 9000.0, 0.9f, rate, &reduction), -25.6, 0.3) << rate;
        EXPECT_NEAR (reduction, 25.6f, 0.01f);
        auto gentle = slotWith (EffectKind::hushDeEsser, { { 9, 1.0f }, { 1, 1.0f }, { 3, 1.0f } });
        EXPECT_NEAR (deEssedLevel (gentle, 9000.0, 0.001f, rate), 0.0, 0.05) << rate;
        // Split mode leaves the lows alone.
        EXPECT_NEAR (deEssedLevel (slotWith (EffectKind::hushDeEsser, { { 9, 1.0f }, { 1, 0.0f } }), 100.0, 0.5f, rate), 0.0, 0.3) << rate;
    }
    auto busy = slotWith (EffectKind::hushDeEsser, { { 9, 1.0f }, { 4, 1.0f }, { 1, 0.6f } });
    expectSameForAnySplit (deEsserFor (busy), busy, noise (5000, 2), 0.0f);
}

TEST (MixSuiteStrip, ModernConsoleMode)
{
    EXPECT_NEAR (ridge::modernRatioFromParam (0.5f), 10.0, 1e-9);
    EXPECT_EQ (ridge::modernRatioFromParam (0.999f), 1e9);
    EXPECT_EQ (ridge::modernParamFromRatio (150.0), 1.0f); // from 99.5 up the knob is at its end
    for (float v : { 0.05f, 0.3f, 0.62f, 0.87f, 0.88f })
        EXPECT_NEAR (ridge::modernParamFromRatio (ridge::modernRatioFromParam (v)), v, 1e-5f) << v;

    for (double rate : classicRates)
    {
        const auto input = noise (3000, 3);
        auto modern = slotWith (EffectKind::ridgeStrip, { { 76, 1.0f } });
        const auto out = renderFresh (makeStrip, modern, input, rate, 256);
        EXPECT_EQ (out.left, input.left) << rate;
        // "LPF" just above 0 maps to 23.9 kHz: active only where that lies below 0.45 fs.
        auto lpf = slotWith (EffectKind::ridgeStrip, { { 76, 1.0f }, { 2, 0.001f } });
        const double at20k = stripGainAt (lpf, 20000.0, rate);
        if (rate < 90000.0)
            EXPECT_NEAR (at20k, 0.0, 0.01) << rate;
        else
            EXPECT_LT (at20k, -0.5);
    }
    const double rate = 48000.0;
    auto squeeze = slotWith (EffectKind::ridgeStrip, { { 76, 1.0f }, { 17, 1.0f }, { 18, 0.0f } });
    auto fx = makeStrip();
    fx->prepare (rate);
    auto loud = sine (1000.0, rate, 48000, 0.9f);
    render (*fx, loud, squeeze.params.data());
    EXPECT_LT (db (peak (loud.left, 40000)), -10.0);
    EXPECT_GT (fx->readout (0), 0.3f);
    auto parallel = squeeze;
    parallel.params[31] = 0.0f; // "Comp. mix" 0: untouched
    EXPECT_NEAR (stripGainAt (parallel, 1000.0, rate, 0.9f), 0.0, 0.01);

    // The gate closes by its depth on a quiet tone.
    auto gated = slotWith (EffectKind::ridgeStrip, { { 76, 1.0f }, { 21, 1.0f } });
    auto gate = makeStrip();
    gate->prepare (rate);
    auto quiet = sine (1000.0, rate, (size_t) rate * 3, 0.001f);
    render (*gate, quiet, gated.params.data());
    EXPECT_NEAR (db (rms (quiet.left, (size_t) rate * 5 / 2) / (0.001 / std::sqrt (2.0))), -0.3976 * std::pow (40.0, 1.298), 0.5);
    auto busy = slotWith (EffectKind::ridgeStrip, { { 76, 1.0f }, { 1, 0.3f }, { 3, 0.8f }, { 9, 0.2f }, { 17, 0.6f }, { 21, 0.4f }, { 77, 1.0f }, { 25, 1.0f } });
    expectSameForAnySplit (makeStrip, busy, noise (6000, 4), 0.0f);
}

TEST (MixSuiteDeEsser, VocalEngineDelaysBy15MsAndGatesSibilants)
{
    for (double rate : classicRates)
    {
        auto vocalSlot = slotWith (EffectKind::hushDeEsser, { { 19, 1.0f } });
        auto fx = createEffectForSlot (vocalSlot);
        const int latency = (int) std::lround (0.015 * rate);
        EXPECT_EQ (fx->latencySamples(), 720); // before prepare: the 48 kHz figure
        fx->prepare (rate);
        EXPECT_EQ (fx->latencySamples(), latency) << rate;
        const auto out = renderFresh (deEsserFor (vocalSlot), vocalSlot, impulse (2048, 0.01f, 0.01f), rate, 256);
        for (int i = 0; i < latency; ++i)
            ASSERT_EQ (out.left[(size_t) i], 0.0f);
        EXPECT_NEAR (out.left[(size_t) latency], 0.01f, 1e-6f) << rate;

        EXPECT_LT (deEssedLevel (vocalSlot, 9000.0, 0.3f, rate), -6.0) << rate;
        EXPECT_NEAR (deEssedLevel (vocalSlot, 300.0, 0.3f, rate), 0.0, 0.1) << rate;
        // Allround mode (extended law) has no gate.
        auto allround = slotWith (EffectKind::hushDeEsser, { { 10, 1.0f } });
        EXPECT_LT (deEssedLevel (allround, 9000.0, 0.3f, rate), -6.0) << rate;
    }
    auto busy = slotWith (EffectKind::hushDeEsser, { { 10, 1.0f }, { 13, 0.4f }, { 3, 1.0f } });
    expectSameForAnySplit (deEsserFor (busy), busy, noise (5000, 6), 0.0f);
    auto listen = slotWith (EffectKind::hushDeEsser, { { 19, 1.0f }, { 5, 1.0f } });
    expectSameForAnySplit (deEsserFor (listen), listen, noise (5000, 7), 0.0f);
}

TEST (MixSuiteCurves, StripGraphsFollowTheSignalPath)
{
    const double rate = 48000.0;
    // Flat settings read 0 dB everywhere; the graph matches the measured response of the path.
    const auto flat = initEffectSlot (EffectKind::ridgeStrip);
    for (double hz : { 20.0, 1000.0, 20000.0 })
        EXPECT_NEAR (ridge::stripEqCurve (flat.params.data(), rate, hz), 0.0, 1e-9);
    for (auto values : std::vector<std::vector<std::pair<int, float>>> { { { 3, 1.0f }, { 1, 0.4f } }, { { 9, 0.1f }, { 15, 1.0f }, { 2, 0.3f } },
                                                                          { { 76, 1.0f }, { 6, 0.8f }, { 1, 0.5f } } })
    {
        auto slot = initEffectSlot (EffectKind::ridgeStrip);
        for (auto [i, v] : values)
            slot.params[(size_t) i] = v;
        for (double hz : { 60.0, 700.0, 3000.0 })
            EXPECT_NEAR (ridge::stripEqCurve (slot.params.data(), rate, hz), stripGainAt (slot, hz, rate), 0.05) << hz;
        auto noEq = slot;
        noEq.params[16] = 0.0f;
        noEq.params[1] = noEq.params[2] = 0.0f;
        EXPECT_NEAR (ridge::stripEqCurve (noEq.params.data(), rate, 700.0), 0.0, 1e-9);
    }
    // Classic compressor curve: flat above T + 3 dB at an infinite ratio.
    auto limit = slotWith (EffectKind::ridgeStrip, { { 17, 1.0f }, { 18, 0.5f } });
    EXPECT_NEAR (ridge::stripCompressorCurve (limit.params.data(), -10.0), -20.0, 1e-6);
    EXPECT_NEAR (ridge::stripCompressorCurve (limit.params.data(), 0.0), -20.0, 1e-6);
    EXPECT_EQ (ridge::stripCompressorCurve (limit.params.data(), -40.0), -40.0);
    // Modern: ratio 1 is the identity even with auto make-up; with a ratio the make-up lifts quiet levels.
    auto modern = slotWith (EffectKind::ridgeStrip, { { 76, 1.0f }, { 68, 1.0f } });
    EXPECT_EQ (ridge::stripCompressorCurve (modern.params.data(), -30.0), -30.0);
    modern.params[17] = 0.6f;
    modern.params[18] = 0.0f; // -20 dB threshold: make-up (3 + 20) x 5/6 x slope
    EXPECT_GT (ridge::stripCompressorCurve (modern.params.data(), -60.0), -60.0);
}

namespace
{
EffectMaker saturatorFor (const EffectSlot& slot)
{
    return [slot] { return createEffectForSlot (slot); };
}
} // namespace

TEST (MixSuiteSaturator, CleanAtDriveZeroWithTheOversamplerLatency)
{
    EXPECT_GT (ember::autoGain (1, 1.0f), 1.0f);
    EXPECT_LT (ember::autoGain (1, 1.0f), 1.05f);
    for (double rate : classicRates)
    {
        const auto slot = initEffectSlot (EffectKind::ember);
        const auto out = renderFresh (saturatorFor (slot), slot, impulse (512, 0.01f, 0.01f), rate, 256);
        EXPECT_NEAR ((double) suiteLargestAt (out.left), 55.0, 1.0) << rate;
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        EXPECT_EQ (fx->latencySamples(), 55);
        auto s = sine (1000.0, rate, (size_t) rate / 2, 0.01f);
        render (*fx, s, slot.params.data());
        EXPECT_NEAR (db (toneLevel (s.left, 1000.0, rate, s.size() / 2, s.size()) / 0.01), 0.0, 0.3) << rate;

        // Linear-phase processing adds the split latency, also with one band.
        auto linear = slotWith (EffectKind::ember, { { 138, 1.0f } });
        auto lin = createEffectForSlot (linear);
        const int expected = 55 + (rate <= 50000.0 ? 3072 : 6144);
        EXPECT_EQ (lin->latencySamples(), 55 + 3072); // read from the slot at construction, before prepare
        lin->prepare (rate);
        auto imp = impulse ((size_t) expected + 512, 0.01f, 0.01f);
        render (*lin, imp, linear.params.data(), 120.0, 1000);
        EXPECT_EQ (lin->latencySamples(), expected);
        EXPECT_NEAR ((double) suiteLargestAt (imp.left), (double) expected, 1.0) << rate;
    }
}

TEST (MixSuiteSaturator, DriveBandSwitchesAndCharacters)
{
    const double rate = 48000.0;
    auto harmonic = [&] (const EffectSlot& slot, double hz, float amplitude = 0.5f) {
        const auto out = renderFresh (saturatorFor (slot), slot, sine (1000.0, rate, 24000, amplitude), rate, 512);
        return toneLevel (out.left, hz, rate, 4800, 24000) / amplitude;
    };
    const double quiet = harmonic (initEffectSlot (EffectKind::ember), 2000.0, 0.01f);
    EXPECT_LT (quiet, 0.002); // nearly linear when quiet
    EXPECT_GT (harmonic (slotWith (EffectKind::ember, { { 0, 0.5f } }), 2000.0, 0.01f), 3.0 * quiet); // tube: even harmonics grow with drive
    EXPECT_GT (harmonic (slotWith (EffectKind::ember, { { 0, 1.0f } }), 3000.0), 0.01);
    EXPECT_GT (harmonic (slotWith (EffectKind::ember, { { 0, 1.0f }, { 1, 2.0f / 3.0f } }), 3000.0), 0.01);
    EXPECT_GT (harmonic (slotWith (EffectKind::ember, { { 0, 0.5f }, { 127, 20.0f / 28.0f } }), 3000.0), 0.01); // "Hard clip"

    // "B1 on" off: the input delayed by 55; "mute": silence; full input pan right: no left.
    const auto input = noise (2000, 4);
    const auto off = slotWith (EffectKind::ember, { { 29, 0.0f }, { 0, 1.0f } });
    const auto dry = renderFresh (saturatorFor (off), off, input, rate, 256);
    for (size_t i = 55; i < input.size(); ++i)
        ASSERT_NEAR (dry.left[i], input.left[i - 55], 1e-6f);
    const auto mute = slotWith (EffectKind::ember, { { 30, 1.0f } });
    EXPECT_EQ (peak (renderFresh (saturatorFor (mute), mute, input, rate, 256).left), 0.0);
    const auto panned = slotWith (EffectKind::ember, { { 125, 1.0f } });
    EXPECT_EQ (peak (renderFresh (saturatorFor (panned), panned, input, rate, 256).left), 0.0);

    // "Collapse" with the measured law drops the pitch two octaves at full drive.
    const auto collapse = slotWith (EffectKind::ember, { { 127, 25.0f / 28.0f }, { 0, 1.0f } });
    const auto low = renderFresh (saturatorFor (collapse), collapse, sine (880.0, rate, 48000, 0.2f), rate, 512);
    EXPECT_GT (shortTimeLevel (low.left, 220.0, rate, 9600, 48000), 3.0 * shortTimeLevel (low.left, 880.0, rate, 9600, 48000));

    for (auto values : std::vector<std::vector<std::pair<int, float>>> { { { 0, 0.6f }, { 35, 0.5f }, { 37, 0.8f }, { 31, 0.7f } },
                                                                          { { 68, 0.4f }, { 3, 0.3f }, { 4, 0.6f }, { 67, 1.0f }, { 2, 0.8f } },
                                                                          { { 127, 0.5f }, { 35, 0.4f }, { 84, 0.2f }, { 83, 1.0f }, { 8, 1.0f } } })
    {
        auto slot = initEffectSlot (EffectKind::ember);
        for (auto [i, v] : values)
            slot.params[(size_t) i] = v;
        expectSameForAnySplit (saturatorFor (slot), slot, noise (5000, 6), 0.0f);
    }
}

TEST (MixSuiteSaturator, MultibandSplitSumsFlat)
{
    const double rate = 48000.0;
    struct Case { float bands, moreBands, slope, processing; };
    for (auto c : { Case { 1.0f / 3.0f, 0, 0.0f, 0 }, Case { 2.0f / 3.0f, 0, 0.5f, 0 }, Case { 1.0f, 0, 1.0f, 0 }, Case { 0, 1.0f, 0.5f, 0 },
                    Case { 1.0f, 0, 0.5f, 1.0f } })
    {
        auto slot = slotWith (EffectKind::ember, { { 9, c.bands }, { 92, c.moreBands }, { 13, c.slope }, { 138, c.processing }, { 7, 0.0f } });
        for (double hz : { 60.0, 400.0, 1500.0, 6000.0, 15000.0 })
        {
            auto fx = createEffectForSlot (slot);
            fx->prepare (rate);
            auto s = sine (hz, rate, 24000, 0.001f);
            render (*fx, s, slot.params.data(), 120.0, 512);
            EXPECT_NEAR (db (toneLevel (s.left, hz, rate, 12000, 24000) / 0.001), 0.0, 0.25) << hz << " bands " << c.bands << " " << c.moreBands << " slope " << c.slope;
        }
    }
    // Linear phase: the bands add up to the input delayed by the split latency plus the oversampler's.
    auto linear = slotWith (EffectKind::ember, { { 9, 1.0f }, { 138, 1.0f } });
    const auto out = renderFresh (saturatorFor (linear), linear, impulse (4000, 0.001f, 0.001f), rate, 512);
    EXPECT_EQ (suiteLargestAt (out.left), 55u + 3072u);
    EXPECT_NEAR (out.left[55 + 3072], 0.001f, 0.0001f);
}

TEST (MixSuiteSaturator, SoloMuteAndModulation)
{
    const double rate = 48000.0;
    // Two bands split at 30 x 600^0.5 (about 735 Hz): solo the top band.
    auto solo = slotWith (EffectKind::ember, { { 9, 1.0f / 3.0f }, { 10, 0.5f }, { 39, 0.5f } });
    auto level = [&] (const EffectSlot& slot, double hz) {
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        auto s = sine (hz, rate, 24000, 0.001f);
        render (*fx, s, slot.params.data(), 120.0, 512);
        return db (toneLevel (s.left, hz, rate, 12000, 24000) / 0.001);
    };
    EXPECT_LT (level (solo, 80.0), -25.0);
    EXPECT_NEAR (level (solo, 8000.0), 0.0, 0.3);
    auto mute = slotWith (EffectKind::ember, { { 9, 1.0f / 3.0f }, { 10, 0.5f }, { 30, 1.0f } });
    EXPECT_LT (level (mute, 80.0), -25.0);

    // An LFO on "Output gain" makes the level move in 32-sample steps; blocks that are multiples of
    // 32 give the same output however they are split.
    auto modulated = slotWith (EffectKind::ember, { { 145, 1.0f / 3.0f }, { 146, 2.0f / 26.0f }, { 147, 0.8f }, { 139, 0.6f } });
    EXPECT_TRUE (ember::hasModulation (modulated.params.data()));
    const auto input = sine (500.0, rate, 24000, 0.01f);
    const auto a = renderFresh (saturatorFor (modulated), modulated, input, rate, 64);
    const auto b = renderFresh (saturatorFor (modulated), modulated, input, rate, 2048);
    EXPECT_EQ (a.left, b.left);
    const auto still = renderFresh (saturatorFor (initEffectSlot (EffectKind::ember)), initEffectSlot (EffectKind::ember), input, rate, 64);
    EXPECT_GT (std::abs (rms (a.left, 12000) - rms (still.left, 12000)), 1e-4);

    auto busy = slotWith (EffectKind::ember, { { 9, 1.0f }, { 0, 0.6f }, { 17, 0.7f }, { 128, 0.3f }, { 44, 0.4f }, { 46, 0.8f }, { 13, 1.0f }, { 134, 0.5f } });
    expectSameForAnySplit (saturatorFor (busy), busy, noise (5000, 8), 0.0f);
}

TEST (MixSuiteVoicedCompressor, LookaheadCurveAndExpansion)
{
    struct RateCase { double rate; int lookahead; };
    for (auto c : { RateCase { 48000.0, 64 }, RateCase { 44100.0, 59 }, RateCase { 96000.0, 128 }, RateCase { 1000.0, 1 } })
    {
        VoicedCompressor engine;
        engine.prepare (c.rate);
        EXPECT_EQ (engine.lookahead, c.lookahead) << c.rate;
    }
    EXPECT_EQ (vintageCorrection (1.0, 10.0), 0.0);
    EXPECT_EQ (vintageCorrection (4.0, -15.0), 0.0);
    EXPECT_NEAR (vintageCorrection (2.0, 30.0), 3.519, 1e-9);
    EXPECT_NEAR (vintageCorrection (100.0, 0.0), 0.926, 1e-9);

    // Through the core "Compressor" with its "Voicing" on: the latency is the lookahead, measured.
    for (double rate : classicRates)
    {
        auto slot = slotWith (EffectKind::compressor, { { 8, 1.0f } });
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        auto s = impulse (1024, 0.001f, 0.001f);
        render (*fx, s, slot.params.data(), 120.0, 256);
        const int expected = (int) std::lround (rate * 64.0 / 48000.0);
        EXPECT_EQ (fx->latencySamples(), expected);
        EXPECT_EQ (suiteLargestAt (s.left), (size_t) expected);
    }
    // Ratio 20 at -30 dB squeezes a loud tone; ratio 1 leaves it; ratio 0.5 expands upward.
    auto level = [] (float ratio, float rangesRatio, bool ranges) {
        auto slot = slotWith (EffectKind::compressor, { { 8, 1.0f }, { 0, 0.5f }, { 1, ratio }, { 13, ranges ? 1.0f : 0.0f }, { 14, rangesRatio }, { 9, 1.0f }, { 18, 0.0f } });
        auto fx = createEffectForSlot (slot);
        fx->prepare (48000.0);
        auto s = sine (1000.0, 48000.0, 48000, 0.5f);
        render (*fx, s, slot.params.data());
        return db (toneLevel (s.left, 1000.0, 48000.0, 24000, 48000) / 0.5);
    };
    EXPECT_LT (level (1.0f, 0.0f, false), -10.0);
    EXPECT_NEAR (level (0.0f, 0.0f, false), 0.0, 0.05);
    EXPECT_GT (level (0.0f, 1.0f, true), 3.0); // "RC ratio" 1: ratio 0.5
    auto busy = slotWith (EffectKind::compressor, { { 8, 1.0f }, { 0, 0.4f }, { 1, 0.6f }, { 18, 1.0f } });
    expectSameForAnySplit ([] { return createNativeEffect (EffectKind::compressor); }, busy, noise (5000, 2), 0.0f);
}

TEST (MixSuiteConversions, LinkedEdits)
{
    // "Rara Channel": raising "Input" by 0.2 with "Link I/O" on lowers "Output" by 0.2.
    auto kiln = initEffectSlot (EffectKind::kilnChannel);
    const auto linked = ridge::kilnLinkedEdits (kiln.params.data(), 0, 0.7f);
    ASSERT_EQ (linked.size(), 2u);
    EXPECT_EQ (linked[0], (ParamEdit { 0, 0.7f }));
    EXPECT_NEAR (linked[1].value, 0.3f, 1e-6f);
    kiln.params[9] = 0.0f;
    EXPECT_EQ (ridge::kilnLinkedEdits (kiln.params.data(), 0, 0.7f).size(), 1u);

    // "Redide Viradev": switching "Auto makeup" on stores the reduction as the reference; off
    // folds the make-up back into "Gain" so the level stays.
    auto leveler = slotWith (EffectKind::glowLeveler, { { 0, 0.7f }, { 11, 0.46f } });
    const auto on = glow::linkedEdits (leveler.params.data(), 6, 1.0f);
    ASSERT_EQ (on.size(), 2u);
    EXPECT_EQ (on[1], (ParamEdit { 11, 0.7f }));
    leveler.params[6] = 1.0f;
    const auto off = glow::linkedEdits (leveler.params.data(), 6, 0.0f);
    ASSERT_EQ (off.size(), 2u);
    EXPECT_EQ (off[1].index, 1);
    EXPECT_NEAR (glow::gainDialToDb (100.0 * off[1].value), glow::gainDialToDb (40.0) + glow::makeupCurveDb (70.0) - glow::makeupCurveDb (46.0), 1e-4);
    EXPECT_EQ (glow::linkedEdits (leveler.params.data(), 6, 1.0f).size(), 1u); // no change of state

    // "Deduv Saturator": one unit of classic drive (0.1) lowers the classic output by 1.6 dB.
    auto sat = slotWith (EffectKind::ember, { { 82, 0.5f }, { 74, 0.2f } });
    const auto drive = ember::linkedEdits (sat.params.data(), 74, 0.3f);
    ASSERT_EQ (drive.size(), 2u);
    EXPECT_NEAR (drive[1].value, 0.5f - 1.6f / 24.0f, 1e-6f);
    EXPECT_EQ (ember::classicOutputCompensation (0.0f, 0.0f, 1.0f), 0.0f);
}
