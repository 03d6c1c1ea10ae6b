// What the dynamic equaliser's editor computes: band and total responses, the dynamic knee,
// latencies, node hit tests, the predicted action of spectral bands and the match of spectra.

#include "DynamicsTestSignals.h"

#include "fx/weave/FacetDesign.h"
#include "fx/weave/FacetEditor.h"
#include "fx/weave/FacetParams.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;

namespace
{
EffectSlot rezuzBell (int band, double hz, double gainDb, double q, int phaseMode)
{
    auto slot = initEffectSlot (EffectKind::facetEq);
    slot.params[(size_t) facet::shapeIndex (band)] = facet::paramFromBandType (facet::bell);
    slot.params[(size_t) facet::freqIndex (band)] = facet::paramFromFreq (hz);
    slot.params[(size_t) facet::gainIndex (band)] = facet::paramFromGain (gainDb);
    slot.params[(size_t) facet::qIndex (band)] = facet::paramFromQ (q);
    slot.params[facet::phaseIndex] = 0.5f * (float) phaseMode;
    return slot;
}

/** 1/12-octave points from 20 Hz to 20 kHz. */
std::vector<double> matchGrid()
{
    std::vector<double> f;
    for (double hz = 20.0; hz <= 20000.0; hz *= std::pow (2.0, 1.0 / 12.0))
        f.push_back (hz);
    return f;
}
} // namespace

TEST (RezuzErEditor, DefaultRecordIsFlatAndOutputGainAdds)
{
    auto slot = initEffectSlot (EffectKind::facetEq);
    for (double f : { 20.0, 100.0, 1000.0, 15000.0, 23999.0 })
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            EXPECT_NEAR (facet::totalResponseDb (slot.params.data(), rate, f), 0.0, 1e-9) << f;
    slot.params[facet::outputIndex] = 0.75f;
    EXPECT_NEAR (facet::totalResponseDb (slot.params.data(), 48000.0, 1000.0), facet::outputGainFromParam (0.75f), 1e-9);
}

TEST (RezuzErEditor, BellResponseInEachPhaseMode)
{
    struct Case
    {
        int phaseMode;
        double f, expectedDb, tolerance;
    };
    for (const auto& c : std::initializer_list<Case> {
             { 1, 1000.0, 6.0, 1e-5 }, // analog: exact at the centre (up to the float parameter)
             { 2, 1000.0, 6.0, 1e-5 },
             { 0, 1000.0, 6.0, 0.05 }, // matched digital design
             { 1, 20.0, 0.0, 0.01 },
             { 0, 20.0, 0.0, 0.01 },
             { 1, 20000.0, 0.0, 0.05 },
         })
    {
        const auto slot = rezuzBell (0, 1000.0, 6.0, 1.0, c.phaseMode);
        EXPECT_NEAR (facet::bandResponseDb (slot.params.data(), 0, 48000.0, c.f), c.expectedDb, c.tolerance) << c.phaseMode << " " << c.f;
        double curve[1];
        facet::bandResponseCurve (slot.params.data(), 0, 48000.0, &c.f, 1, curve);
        EXPECT_NEAR (curve[0], facet::bandResponseDb (slot.params.data(), 0, 48000.0, c.f), 1e-9);
    }
    // The digital response above half the rate reads as at half the rate.
    const auto digital = rezuzBell (0, 1000.0, 6.0, 1.0, 0);
    EXPECT_DOUBLE_EQ (facet::bandResponseDb (digital.params.data(), 0, 48000.0, 30000.0),
                      facet::bandResponseDb (digital.params.data(), 0, 48000.0, 24000.0));
}

TEST (RezuzErEditor, LiveGainsMoveOnlyDynamicBands)
{
    auto slot = rezuzBell (0, 1000.0, 0.0, 1.0, 1);
    slot.params[(size_t) facet::shapeIndex (1)] = facet::paramFromBandType (facet::bell);
    slot.params[(size_t) facet::freqIndex (1)] = facet::paramFromFreq (5000.0);
    slot.params[facet::rangeBase + 0] = 0.3f; // band 1 dynamic
    slot.params[facet::rangeBase + 1] = 0.5f; // band 2 static (range 0)
    ASSERT_TRUE (facet::bandIsDynamic (slot.params.data(), 0));
    ASSERT_FALSE (facet::bandIsDynamic (slot.params.data(), 1));
    const double gains[8] { -4.0, 9.0, 0, 0, 0, 0, 0, 0 };
    EXPECT_NEAR (facet::totalResponseDb (slot.params.data(), 48000.0, 1000.0, gains), -4.0, 1e-6);
    EXPECT_NEAR (facet::totalResponseDb (slot.params.data(), 48000.0, 5000.0, gains), facet::bandResponseDb (slot.params.data(), 0, 48000.0, 5000.0, -4.0), 1e-6);
    EXPECT_NEAR (facet::totalResponseDb (slot.params.data(), 48000.0, 1000.0), 0.0, 1e-9);
}

TEST (RezuzErEditor, KneeLevelMatchAndLatencies)
{
    struct Knee
    {
        double level, threshold, range, expected;
    };
    for (const auto& k : std::initializer_list<Knee> { { -20, -20, -6, -1.25 }, { 0, -20, -6, -6 }, { -30, -20, 6, 0 }, { -25, -20, 6, 0 },
                                                       { -17, -20, 12, 3.2 }, { -10, -20, 12, 10 }, { 0, -20, 12, 12 }, { -22, -20, -6, -0.45 } })
        EXPECT_NEAR (facet::kneeGainDb (k.level, k.threshold, k.range), k.expected, 1e-12) << k.level << " " << k.range;

    EXPECT_NEAR (facet::levelMatchGain (1.0, 0.001), 15.8489, 1e-9);
    EXPECT_NEAR (facet::levelMatchGain (0.001, 1.0), 0.0630957, 1e-9);
    EXPECT_DOUBLE_EQ (facet::levelMatchGain (0.5, 0.125), 2.0);
    EXPECT_DOUBLE_EQ (facet::levelMatchGain (0.0, 1.0), 1.0);
    EXPECT_DOUBLE_EQ (facet::levelMatchGain (1.0, 1e-11), 1.0);

    struct Latency
    {
        int mode;
        double rate;
        int choice, samples;
    };
    for (const auto& l : std::initializer_list<Latency> { { 0, 48000, 1, 0 }, { 1, 44100, 1, 320 }, { 1, 96000, 1, 640 }, { 1, 192000, 1, 1280 },
                                                          { 2, 48000, 1, 1024 + 4096 }, { 2, 48000, 4, 1024 + 65536 },
                                                          { 2, 96000, 0, 2048 + 4096 }, { 2, 192000, 9, 4096 + 262144 }, { 2, 48000, -3, 1024 + 2048 } })
        EXPECT_EQ (facet::latencyFor (l.mode, l.rate, l.choice), l.samples) << l.mode << " " << l.rate << " " << l.choice;
    EXPECT_EQ (facet::spectralHopFor (48000.0), 5120);
    EXPECT_EQ (facet::spectralHopFor (88200.0), 10240);
    EXPECT_EQ (facet::spectralHopFor (176400.0), 20480);
}

TEST (RezuzErEditor, NodeHitTests)
{
    const float nodeX[] { 10, 50, 90, 52 }, nodeY[] { 10, 10, 10, 12 };
    const bool enabled[] { true, true, true, false }, hasHandle[] { true, true, false, true };
    const float handleX[] { 10, 50, 90, 52 }, handleY[] { 40, 40, 40, 40 };
    struct Case
    {
        float x, y;
        int selected, index;
        bool handle;
    };
    for (const auto& c : std::initializer_list<Case> {
             { 51, 11, -1, 1, false },  // nearest enabled node; the disabled one nearer is skipped
             { 30, 10, -1, -1, false }, // too far from every node and handle
             { 12, 38, -1, 0, true },   // a handle when no node is near
             { 30, 40, -1, -1, false },
             { 30, 40.0f, 1, -1, false },
             { 90, 40, -1, -1, false }, // node 2 has no handle
             { 10, 12, 1, 0, false },
         })
    {
        const auto hit = facet::hitTestNode (nodeX, nodeY, enabled, hasHandle, handleX, handleY, 4, c.selected, c.x, c.y, 8.0f, 8.0f);
        EXPECT_EQ (hit.index, c.index) << c.x << "," << c.y;
        EXPECT_EQ (hit.handle, c.handle) << c.x << "," << c.y;
    }
    // Two handles at the same distance: the selected band's wins.
    const float twinX[] { 0, 20 }, twinY[] { 0, 0 }, twinHandleX[] { 0, 20 }, twinHandleY[] { 30, 30 };
    const bool both[] { true, true };
    EXPECT_EQ (facet::hitTestNode (twinX, twinY, both, both, twinHandleX, twinHandleY, 2, 0, 10, 30, 5, 12).index, 0);
    EXPECT_EQ (facet::hitTestNode (twinX, twinY, both, both, twinHandleX, twinHandleY, 2, 1, 10, 30, 5, 12).index, 1);
}

TEST (RezuzErEditor, SpectralBandActsWhereTheSpectrumRises)
{
    auto slot = rezuzBell (2, 2000.0, 0.0, 1.0, 1);
    slot.params[facet::rangeBase + 2] = 0.3f; // a cut
    slot.params[facet::spectralBase + 2] = 1.0f;
    slot.params[facet::thresholdBase + 2] = facet::paramFromThreshold (-60.0);
    const double range = facet::rangeFromParam (slot.params[facet::rangeBase + 2]);
    ASSERT_LT (range, 0.0);
    ASSERT_TRUE (facet::bandIsSpectral (slot.params.data(), 2));

    const double freqs[] { 50, 500, 1500, 2000, 2200, 8000, 15000 };
    const double levels[] { -30, -30, -30, -6, -30, -30, -30 }; // a loud line at 2 kHz
    double out[7];
    facet::spectralGainCurve (slot.params.data(), 2, freqs, levels, 7, out);
    EXPECT_NEAR (out[3], range, 1e-9) << "the loud line is cut by the full range";
    for (int i : { 0, 1, 5, 6 })
        EXPECT_NEAR (out[i], 0.0, 1e-9) << freqs[i];
    for (int i = 0; i < 7; ++i)
        EXPECT_LE (out[i], 0.0);

    // Boost bands lift instead; a flat quiet spectrum below the threshold does nothing.
    slot.params[facet::rangeBase + 2] = 0.7f;
    facet::spectralGainCurve (slot.params.data(), 2, freqs, levels, 7, out);
    EXPECT_GT (out[3], 0.0);
    const double quiet[] { -120, -120, -120, -120, -120, -120, -120 };
    facet::spectralGainCurve (slot.params.data(), 2, freqs, quiet, 7, out);
    for (double g : out)
        EXPECT_NEAR (g, 0.0, 1e-9);
}

TEST (RezuzErEditor, MatchPlacesNothingForEqualOrOffsetSpectra)
{
    const auto slot = initEffectSlot (EffectKind::facetEq);
    const auto f = matchGrid();
    std::vector<double> source (f.size()), target (f.size());
    for (size_t i = 0; i < f.size(); ++i)
        source[i] = -20.0 - 3.0 * std::log2 (f[i] / 1000.0);
    std::vector<std::pair<int, float>> pairs;
    EXPECT_EQ (facet::computeMatch (slot.params.data(), f.data(), source.data(), source.data(), (int) f.size(), 1.0, 8, 0.5, pairs), 0);
    for (size_t i = 0; i < f.size(); ++i)
        target[i] = source[i] + 6.0;
    EXPECT_EQ (facet::computeMatch (slot.params.data(), f.data(), source.data(), target.data(), (int) f.size(), 1.0, 8, 0.5, pairs), 0);
    EXPECT_EQ (facet::computeMatch (slot.params.data(), f.data(), source.data(), target.data(), 7, 1.0, 8, 0.5, pairs), 0);
    EXPECT_TRUE (pairs.empty());
}

TEST (RezuzErEditor, MatchFitsABellAndKeepsUsedBands)
{
    auto slot = rezuzBell (0, 300.0, 3.0, 1.0, 1); // band 1 in use
    const auto f = matchGrid();
    // The target is the source through a +8 dB bell at 3 kHz, Q 2.
    const auto shape = rezuzBell (0, 3000.0, 8.0, 2.0, 1);
    std::vector<double> source (f.size(), -30.0), target (f.size());
    for (size_t i = 0; i < f.size(); ++i)
        target[i] = source[i] + facet::bandAnalogResponseDb (shape.params.data(), 0, f[i], 0.0);

    std::vector<std::pair<int, float>> pairs;
    const int placed = facet::computeMatch (slot.params.data(), f.data(), source.data(), target.data(), (int) f.size(), 1.0, 3, 0.1, pairs);
    ASSERT_GE (placed, 1);
    ASSERT_LE (placed, 3);
    ASSERT_EQ (pairs.size(), (size_t) placed * 7);
    auto applied = slot;
    for (const auto& [index, value] : pairs)
    {
        const int band = index < 40 ? index / 5 : (index < facet::bypassBase ? index - facet::rangeBase : index - facet::bypassBase);
        EXPECT_NE (band, 0) << "band 1 is in use and stays as it is: " << index;
        applied.params[(size_t) index] = value;
    }
    // The first placed band is a bell near 3 kHz, the fit within 1 dB across the band.
    EXPECT_EQ (pairs[0].first, facet::shapeIndex (1));
    EXPECT_EQ (facet::bandTypeFromParam (pairs[0].second), facet::bell);
    EXPECT_NEAR (std::log2 (facet::freqFromParam (pairs[1].second) / 3000.0), 0.0, 0.1);
    EXPECT_FLOAT_EQ (pairs[4].second, 0.125f);
    EXPECT_FLOAT_EQ (pairs[5].second, 0.5f);
    EXPECT_FLOAT_EQ (pairs[6].second, 0.0f);
    // The fit follows the difference less its mean over 100 Hz..10 kHz.
    double mean = 0.0;
    int inMiddle = 0;
    for (size_t i = 0; i < f.size(); ++i)
        if (f[i] >= 100.0 && f[i] <= 10000.0)
        {
            mean += target[i] - source[i];
            ++inMiddle;
        }
    mean /= inMiddle;
    EXPECT_GT (mean, 0.5);
    for (double hz : { 1500.0, 3000.0, 6000.0 })
    {
        double fitted = 0.0;
        for (int band = 1; band < 8; ++band)
            fitted += facet::bandAnalogResponseDb (applied.params.data(), band, hz, 0.0);
        EXPECT_NEAR (fitted, facet::bandAnalogResponseDb (shape.params.data(), 0, hz, 0.0) - mean, 1.0) << hz;
    }
}

TEST (RezuzErEditor, MatchUsesShelvesAtTheEdges)
{
    const auto slot = initEffectSlot (EffectKind::facetEq);
    const auto f = matchGrid();
    std::vector<double> source (f.size(), 0.0), target (f.size());
    for (size_t i = 0; i < f.size(); ++i)
        target[i] = f[i] < 60.0 ? 10.0 : 0.0; // a lift of the lowest octaves only
    std::vector<std::pair<int, float>> pairs;
    ASSERT_GE (facet::computeMatch (slot.params.data(), f.data(), source.data(), target.data(), (int) f.size(), 1.0, 1, 0.3, pairs), 1);
    EXPECT_EQ (facet::bandTypeFromParam (pairs[0].second), facet::lowShelf);
    EXPECT_GT (facet::gainFromParam (pairs[2].second), 3.0);

    for (size_t i = 0; i < f.size(); ++i)
        target[i] = f[i] > 12000.0 ? -10.0 : 0.0;
    pairs.clear();
    ASSERT_GE (facet::computeMatch (slot.params.data(), f.data(), source.data(), target.data(), (int) f.size(), 1.0, 1, 0.3, pairs), 1);
    EXPECT_EQ (facet::bandTypeFromParam (pairs[0].second), facet::highShelf);
    EXPECT_LT (facet::gainFromParam (pairs[2].second), -3.0);
}
