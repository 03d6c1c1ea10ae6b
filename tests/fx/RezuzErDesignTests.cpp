// The dynamic equaliser's parameter record and band design: texts, mappings and the responses of
// the designed filters.

#include "ClassicFxChecks.h"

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
