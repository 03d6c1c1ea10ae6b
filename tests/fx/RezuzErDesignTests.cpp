// The dynamic equaliser's parameter record and band design: texts, mappings and the responses of
// the designed filters.

#include "DynamicsTestSignals.h"

#include "fx/weave/FacetDesign.h"
#include "fx/weave/FacetParams.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;

namespace
{
/** A record with one band set up, everything else at the defaults. */
EffectSlot rezuzBand (int band, int type, double hz, double gainDb, float q = 0.5f, float slope = 0.125f)
{
    auto slot = initEffectSlot (EffectKind::facetEq);
    slot.params[(size_t) facet::shapeIndex (band)] = facet::paramFromBandType (type);
    slot.params[(size_t) facet::freqIndex (band)] = facet::paramFromFreq (hz);
    slot.params[(size_t) facet::gainIndex (band)] = facet::paramFromGain (gainDb);
    slot.params[(size_t) facet::qIndex (band)] = q;
    slot.params[(size_t) facet::slopeIndex (band)] = slope;
    return slot;
}

double rezuzDigitalDb (const EffectSlot& slot, int band, double hz, double rate)
{
    facet::DigitalSection sections[facet::maxBandSections];
    const int count = facet::designBandDigital (slot.params.data(), band, rate, sections, 0.0);
    std::complex<double> h = 1.0;
    for (int k = 0; k < count; ++k)
        h *= facet::biquadResponse (sections[k], 2.0 * M_PI * hz / rate);
    return 20.0 * std::log10 (std::abs (h));
}
} // namespace

TEST (RezuzErParams, BandTypeDecodingAndTexts)
{
    struct Case
    {
        float x;
        int type;
    };
    for (const auto& c : std::initializer_list<Case> { { 0.07f, facet::flatTilt }, { 0.09f, facet::bell }, { 0.1875f, facet::allPass },
                                                       { 0.25f, facet::lowShelf }, { 1.0f, facet::tiltShelf }, { 0.0f, facet::off } })
        EXPECT_EQ (facet::bandTypeFromParam (c.x), c.type) << c.x;
    for (int type = 0; type <= 10; ++type)
        EXPECT_EQ (facet::bandTypeFromParam (facet::paramFromBandType (type)), type);

    using fxtest::TextCase;
    fxtest::expectTexts ({
        TextCase { EffectKind::facetEq, 64, 1.0f, "Off" },
        TextCase { EffectKind::facetEq, 64, 0.0f, "On" },
        TextCase { EffectKind::facetEq, 61, 0.06f, "Off" },
        TextCase { EffectKind::facetEq, 61, 1.0f, "Band 8" },
        TextCase { EffectKind::facetEq, 82, 0.5f, "Centre" },
        TextCase { EffectKind::facetEq, 82, 0.0f, "L 100%" },
        TextCase { EffectKind::facetEq, 82, 1.7f, "R 100%" },
        TextCase { EffectKind::facetEq, 41, 0.5f, "100%" },
        TextCase { EffectKind::facetEq, 40, 1.0f, "+24.00 dB" },
        TextCase { EffectKind::facetEq, 58, 0.5f, "3.54 ms" },
        TextCase { EffectKind::facetEq, 59, 1.0f, "4.00 s" },
        TextCase { EffectKind::facetEq, 1, 0.0f, "10.0 Hz" },
        TextCase { EffectKind::facetEq, 6, 1.0f, "30.00 kHz" },
        TextCase { EffectKind::facetEq, 4, 0.125f, "12 dB/oct" },
        TextCase { EffectKind::facetEq, 50, 0.75f, "-20.0 dB" },
        TextCase { EffectKind::facetEq, 0, 0.0f, "Off" },
    });
    EXPECT_EQ (facet::paramFromSlope (12), 0.125f);
    EXPECT_EQ (facet::paramFromSlope (30), 0.5f);
    EXPECT_EQ (facet::paramFromSlope (8), 0.125f);
    EXPECT_EQ (facet::paramFromFreq (5.0), 0.0f);
    EXPECT_NEAR (facet::freqFromParam (1.0f), 30000.0, 1e-6);
}

TEST (RezuzErDesign, SectionCounts)
{
    facet::AnalogSection sections[facet::maxBandSections];
    auto bell = rezuzBand (0, facet::bell, 1000.0, 0.0);
    EXPECT_EQ (facet::designBandAnalog (bell.params.data(), 0, 0.0, false, sections), 0);
    EXPECT_EQ (facet::designBandAnalog (bell.params.data(), 0, 0.0, true, sections), 1);
    EXPECT_DOUBLE_EQ (sections[0].num1, sections[0].den1); // the identity section
    const auto cut96 = rezuzBand (0, facet::lowCut, 100.0, 0.0, 0.5f, 1.0f);
    EXPECT_EQ (facet::designBandAnalog (cut96.params.data(), 0, 0.0, false, sections), 8);
    const auto cut18 = rezuzBand (0, facet::lowCut, 100.0, 0.0, 0.5f, 0.25f);
    EXPECT_EQ (facet::designBandAnalog (cut18.params.data(), 0, 0.0, false, sections), 2);
    EXPECT_NE (sections[0].den2, 0.0);
    EXPECT_EQ (sections[1].den2, 0.0);
    auto bypassed = rezuzBand (0, facet::bell, 1000.0, 6.0);
    bypassed.params[facet::bypassBase] = 1.0f;
    EXPECT_EQ (facet::designBandAnalog (bypassed.params.data(), 0, 0.0, false, sections), 0);
}

TEST (RezuzErDesign, DigitalResponsesMatchTheBandShapes)
{
    for (double rate : fxtest::classicRates)
    {
        struct Case
        {
            int type;
            double hz, gainDb;
            double at, expectedDb, tolerance;
        };
        for (const auto& c : std::initializer_list<Case> {
                 { facet::bell, 1000.0, 6.0, 1000.0, 6.0, 0.05 },
                 { facet::bell, 1000.0, 6.0, 20.0, 0.0, 0.05 },
                 { facet::bell, 15000.0, -9.0, 15000.0, -9.0, 0.1 },
                 { facet::lowShelf, 200.0, 8.0, 20.0, 8.0, 0.2 },
                 { facet::lowShelf, 200.0, 8.0, 8000.0, 0.0, 0.1 },
                 { facet::highShelf, 2000.0, -6.0, 18000.0, -6.0, 0.3 },
                 { facet::tiltShelf, 1000.0, 4.0, 20.0, -4.0, 0.2 },
                 { facet::tiltShelf, 1000.0, 4.0, 1000.0, 0.0, 0.1 },
                 { facet::lowCut, 100.0, 0.0, 100.0, -3.01, 0.1 },
                 { facet::lowCut, 100.0, 0.0, 25.0, -24.1, 0.5 },
                 { facet::highCut, 1000.0, 0.0, 4000.0, -24.1, 0.5 },
                 { facet::notch, 1000.0, 0.0, 1000.0, -100.0, 60.0 }, // deep, however deep
                 { facet::bandPass, 1000.0, 0.0, 1000.0, 0.0, 0.05 },
                 { facet::allPass, 1000.0, 0.0, 300.0, 0.0, 1e-9 },
                 { facet::allPass, 1000.0, 0.0, 5000.0, 0.0, 1e-9 },
                 { facet::flatTilt, 1000.0, 6.0, 1000.0, 0.0, 0.05 },
             })
        {
            const auto slot = rezuzBand (2, c.type, c.hz, c.gainDb);
            EXPECT_NEAR (rezuzDigitalDb (slot, 2, c.at, rate), c.expectedDb, c.tolerance)
                << facet::bandTypeName (c.type) << " at " << c.at << " Hz, rate " << rate;
        }
    }
    // Flat Tilt spreads its gain: about -6 dB far below, +6 dB far above (analog response).
    const auto tilt = rezuzBand (0, facet::flatTilt, 1000.0, 6.0);
    EXPECT_NEAR (facet::bandAnalogResponseDb (tilt.params.data(), 0, 1.0, 0.0), -6.0, 0.6);
    EXPECT_NEAR (facet::bandAnalogResponseDb (tilt.params.data(), 0, 1e6, 0.0), 6.0, 0.6);
}

TEST (RezuzErDesign, BandsAboveNyquistAreDesignedJustBelowIt)
{
    const auto slot = rezuzBand (0, facet::bell, 30000.0, 6.0);
    facet::DigitalSection sections[facet::maxBandSections];
    ASSERT_EQ (facet::designBandDigital (slot.params.data(), 0, 44100.0, sections, 0.0), 1);
    for (double hz : { 100.0, 5000.0, 21000.0 })
        EXPECT_TRUE (std::isfinite (std::abs (facet::biquadResponse (sections[0], 2.0 * M_PI * hz / 44100.0))));
    EXPECT_NEAR (rezuzDigitalDb (slot, 0, 22000.0, 44100.0), 6.0, 0.5);
}

namespace
{
double rezuzRenderedGainDb (const EffectSlot& slot, double hz, double amplitude, double rate, int block = 256)
{
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto s = fxtest::sine (hz, rate, (size_t) (rate * 1.5), (float) amplitude);
    fxtest::render (*fx, s, slot.params.data(), 120.0, block);
    return fxtest::db (fxtest::toneLevel (s.left, hz, rate, s.size() / 2, s.size()) / amplitude);
}
} // namespace

TEST (RezuzEr, AllBandsOffPassTheInputTimesTheOutputGain)
{
    auto slot = initEffectSlot (EffectKind::facetEq);
    const auto input = fxtest::noise (3000, 8, 0.5f);
    for (double rate : fxtest::classicRates)
    {
        const auto same = fxtest::renderFresh ([&slot] { return createEffectForSlot (slot); }, slot, input, rate, 256);
        EXPECT_EQ (same.left, input.left);
        EXPECT_EQ (same.right, input.right);
    }
    slot.params[facet::outputIndex] = 0.5f + 6.0f / 48.0f;
    slot.params[facet::invertIndex] = 1.0f;
    const auto louder = fxtest::renderFresh ([&slot] { return createEffectForSlot (slot); }, slot, input, 48000.0, 256);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (louder.left[i], -1.99526 * input.left[i], 1e-5);
    EXPECT_EQ (createEffectForSlot (slot)->latencySamples(), 0);
}

TEST (RezuzEr, StaticBandsShapeTheSpectrum)
{
    for (double rate : fxtest::classicRates)
    {
        const auto bell = rezuzBand (0, facet::bell, 1000.0, 9.0);
        EXPECT_NEAR (rezuzRenderedGainDb (bell, 1000.0, 0.1, rate), 9.0, 0.1) << rate;
        EXPECT_NEAR (rezuzRenderedGainDb (bell, 30.0, 0.1, rate), 0.0, 0.05) << rate;
        auto left = rezuzBand (0, facet::highCut, 500.0, 0.0, 0.5f, 0.375f);
        left.params[facet::placementBase] = 0.25f; // Left
        auto fx = createEffectForSlot (left);
        fx->prepare (rate);
        auto s = fxtest::sine (4000.0, rate, (size_t) rate, 0.5f);
        fxtest::render (*fx, s, left.params.data());
        EXPECT_LT (fxtest::db (fxtest::rms (s.left, s.size() / 2) / fxtest::rms (s.right, s.size() / 2)), -40.0) << rate;
        EXPECT_NEAR (fxtest::rms (s.right, s.size() / 2), 0.5 / std::sqrt (2.0), 1e-3) << rate;
    }
}

TEST (RezuzEr, DynamicBellFollowsItsThresholdAndRange)
{
    // Range -6 dB, threshold -20 dB: -10 dB settles at -6 (limited), -26 stays, -20 gets the knee's 1.25 dB.
    auto slot = rezuzBand (1, facet::bell, 1000.0, 0.0);
    slot.params[facet::rangeBase + 1] = 0.5f - 6.0f / 60.0f;
    slot.params[facet::thresholdBase + 1] = facet::paramFromThreshold (-20.0);
    struct Case
    {
        double inputDb, expectedDb, tolerance;
    };
    for (double rate : fxtest::classicRates)
        for (const auto& c : std::initializer_list<Case> { { -10.0, -6.0, 0.1 }, { -26.0, 0.0, 0.02 }, { -20.0, -1.25, 0.15 } }) // the detector's ripple leans the knee a little deeper
        {
            EXPECT_NEAR (rezuzRenderedGainDb (slot, 1000.0, std::pow (10.0, c.inputDb / 20.0), rate), c.expectedDb, c.tolerance)
                << rate << " input " << c.inputDb;
        }
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    auto s = fxtest::sine (1000.0, 48000.0, 48000, 0.316f);
    fxtest::render (*fx, s, slot.params.data());
    EXPECT_NEAR (fx->readout (1) * 60.0, -6.0, 0.1);
    EXPECT_EQ (fx->readout (0), 0.0f);
}

TEST (RezuzEr, SoloOnALowShelfListensBelowItsFrequency)
{
    auto slot = rezuzBand (0, facet::lowShelf, 500.0, 6.0);
    slot.params[facet::soloIndex] = 0.125f; // band 1
    EXPECT_NEAR (rezuzRenderedGainDb (slot, 50.0, 0.3, 48000.0), 0.0, 0.1);
    EXPECT_LT (rezuzRenderedGainDb (slot, 5000.0, 0.3, 48000.0), -30.0);
}

TEST (RezuzEr, SameOutputForAnyBlockSplit)
{
    auto slot = rezuzBand (1, facet::bell, 1000.0, 3.0);
    slot.params[facet::rangeBase + 1] = 0.3f;
    slot.params[facet::thresholdBase + 1] = 0.6f;
    slot.params[(size_t) facet::shapeIndex (3)] = facet::paramFromBandType (facet::highShelf);
    slot.params[facet::placementBase + 3] = 1.0f; // side
    slot.params[facet::panIndex] = 0.3f;
    slot.params[facet::panModeIndex] = 1.0f;
    slot.params[88] = 1.0f;
    // Sub-blocks of 32 inside: splits on that grid give the same output.
    const auto input = fxtest::noise (6400, 5, 0.6f);
    for (double rate : fxtest::classicRates)
    {
        const auto whole = fxtest::renderFresh ([&slot] { return createEffectForSlot (slot); }, slot, input, rate, 6400);
        for (int block : { 64, 256, 640 })
        {
            const auto split = fxtest::renderFresh ([&slot] { return createEffectForSlot (slot); }, slot, input, rate, block);
            EXPECT_EQ (split.left, whole.left) << block;
        }
    }
}

TEST (RezuzEr, PhaseModesReportAndKeepTheirLatency)
{
    struct Case
    {
        float phase;
        int latency;
    };
    for (const auto& c : std::initializer_list<Case> { { 0.0f, 0 }, { 0.5f, 320 }, { 1.0f, 1024 + 4096 } })
    {
        auto slot = initEffectSlot (EffectKind::facetEq);
        slot.params[facet::phaseIndex] = c.phase;
        auto fx = createEffectForSlot (slot);
        fx->prepare (48000.0);
        auto s = fxtest::impulse (16384, 0.5f, 0.5f, 100);
        fxtest::render (*fx, s, slot.params.data(), 120.0, 256);
        EXPECT_EQ (fx->latencySamples(), c.latency) << c.phase;
        EXPECT_EQ (fxtest::dynPeakIndex (s.left), (size_t) (100 + c.latency)) << c.phase;
        EXPECT_NEAR (s.left[(size_t) (100 + c.latency)], 0.5f, 1e-4) << c.phase;
    }
}

TEST (RezuzEr, FftModesShapeLikeTheTimeDomain)
{
    for (float phase : { 0.5f, 1.0f })
        for (double rate : { 44100.0, 48000.0 })
        {
            auto bell = rezuzBand (0, facet::bell, 1000.0, 9.0);
            bell.params[facet::phaseIndex] = phase;
            EXPECT_NEAR (rezuzRenderedGainDb (bell, 1000.0, 0.1, rate), 9.0, 0.15) << phase << " " << rate;
            // The impulse response follows the analog band exactly (no warping near the top).
            EXPECT_NEAR (rezuzRenderedGainDb (bell, 8000.0, 0.1, rate), facet::bandAnalogResponseDb (bell.params.data(), 0, 8000.0, 0.0), 0.05)
                << phase << " " << rate;
        }
    // A dynamic bell in linear phase still follows its range.
    auto dynamic = rezuzBand (1, facet::bell, 1000.0, 0.0);
    dynamic.params[facet::rangeBase + 1] = 0.5f - 6.0f / 60.0f;
    dynamic.params[facet::thresholdBase + 1] = facet::paramFromThreshold (-20.0);
    dynamic.params[facet::phaseIndex] = 1.0f;
    EXPECT_NEAR (rezuzRenderedGainDb (dynamic, 1000.0, 0.316, 48000.0), -6.0, 0.3);
}

TEST (RezuzEr, ListenSwitchesToTheSourceOrTheMatchedTarget)
{
    const double rate = 48000.0;
    auto run = [rate] (float listen, float targetLevel, bool withSide, float phase)
    {
        auto slot = rezuzBand (0, facet::bell, 1000.0, 12.0);
        slot.params[facet::listenIndex] = listen;
        slot.params[facet::targetLevelIndex] = targetLevel;
        slot.params[facet::phaseIndex] = phase;
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        auto s = fxtest::sine (1000.0, rate, 48000, 0.2f);
        const auto key = fxtest::sine (300.0, rate, 48000, 0.02f);
        for (size_t start = 0; start < s.size(); start += 480)
        {
            if (withSide)
                fx->setSidechain (key.left.data() + start, key.right.data() + start);
            fx->process (s.left.data() + start, s.right.data() + start, 480, slot.params.data(), 120.0);
        }
        return s;
    };
    // The source: the input as it came, however the bell is set.
    const auto source = run (0.5f, 1.0f, false, 0.0f);
    EXPECT_NEAR (fxtest::db (fxtest::toneLevel (source.left, 1000.0, rate, 24000, 48000) / 0.2), 0.0, 0.05);
    // The target without a side chain is silence; with one it is raised to the input's level.
    EXPECT_LT (fxtest::peak (run (1.0f, 1.0f, false, 0.0f).left, 2000), 1e-6);
    const auto matched = run (1.0f, 1.0f, true, 0.0f);
    EXPECT_NEAR (fxtest::rms (matched.left, 24000), 0.2 / std::sqrt (2.0), 0.01);
    EXPECT_NEAR (fxtest::toneLevel (matched.left, 300.0, rate, 24000, 48000), 0.2, 0.01);
    const auto asIs = run (1.0f, 0.0f, true, 0.0f);
    EXPECT_NEAR (fxtest::toneLevel (asIs.left, 300.0, rate, 24000, 48000), 0.02, 1e-3);
    // In linear phase the source comes out delayed by the latency, like the equalised signal.
    const auto delayed = run (0.5f, 1.0f, false, 1.0f);
    const auto input = fxtest::sine (1000.0, rate, 48000, 0.2f);
    for (size_t i = 30000; i < 30100; ++i)
        ASSERT_NEAR (delayed.left[i], input.left[i - 5120], 1e-6) << i;
}

TEST (RezuzEr, SpectralBandsCutWhereTheDetectorRises)
{
    auto slot = rezuzBand (2, facet::bell, 1000.0, 0.0);
    slot.params[facet::rangeBase + 2] = 0.5f - 12.0f / 60.0f;
    slot.params[facet::thresholdBase + 2] = facet::paramFromThreshold (-40.0);
    slot.params[facet::spectralBase + 2] = 1.0f;
    // The spectral stage adds its own latency; a quiet impulse passes whole.
    for (auto [phase, latency] : std::initializer_list<std::pair<float, int>> { { 0.0f, 5120 }, { 1.0f, 5120 + 1024 + 4096 } })
    {
        auto quiet = slot;
        quiet.params[facet::phaseIndex] = phase;
        auto fx = createEffectForSlot (quiet);
        fx->prepare (48000.0);
        auto s = fxtest::impulse (24000, 0.001f, 0.001f, 100);
        fxtest::render (*fx, s, quiet.params.data(), 120.0, 256);
        EXPECT_EQ (fx->latencySamples(), latency);
        EXPECT_EQ (fxtest::dynPeakIndex (s.left), (size_t) (100 + latency));
        EXPECT_NEAR (s.left[(size_t) (100 + latency)], 0.001f, 2e-5);
    }
    // A loud tone at the band's centre is cut by up to the range; one far below is left alone.
    const double cut = rezuzRenderedGainDb (slot, 1000.0, 0.3, 48000.0);
    EXPECT_LT (cut, -4.0);
    EXPECT_GT (cut, -12.5);
    EXPECT_NEAR (rezuzRenderedGainDb (slot, 60.0, 0.3, 48000.0), 0.0, 0.3);
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    auto s = fxtest::sine (1000.0, 48000.0, 48000, 0.3f);
    fxtest::render (*fx, s, slot.params.data());
    EXPECT_LT (fx->readout (2), -4.0f / 60.0f);
}
