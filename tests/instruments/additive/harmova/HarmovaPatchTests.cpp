#include "instruments/additive/harmova/HarmovaPatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelv
{
namespace
{
HarmovaPatch compiled (const std::vector<std::pair<int, float>>& values = {}, double rate = 44100.0, int quality = -1)
{
    HarmovaSettings s;
    const auto defaults = harmovaDefaultParams();
    std::copy (defaults.begin(), defaults.end(), s.params.begin());
    for (auto [i, v] : values)
        s.params[(size_t) i] = v;
    HarmovaPatch patch;
    compileHarmovaPatch (patch, s, rate, quality >= 0 ? quality : harmovaRound (s.params[106]), 120.0);
    return patch;
}

TEST (HarmovaPatch, DefaultTimbreIsTheHarmonicSeries)
{
    const auto p = compiled();
    EXPECT_EQ (p.amplitude[0], 1.0);
    EXPECT_EQ (p.amplitude[1], 1.0);
    EXPECT_EQ (p.amplitude[2], 0.6666666865348816);
    EXPECT_EQ (p.amplitude[3], 0.4000000059604645);
    for (int j : { 0, 1, 6, 99, 523 })
        EXPECT_FLOAT_EQ ((float) p.amplitude[(size_t) (4 + j)], 1.0f / (float) (j + 1)) << j;
    EXPECT_EQ (p.blockLength, 88);
    EXPECT_EQ (p.decayLength, -1.0);
}

TEST (HarmovaPatch, SettingsAndTheirUnits)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, float>> values;
        std::function<void (const HarmovaPatch&)> check;
    };
    const std::vector<Case> cases = {
        { "custom timbre without its tables", { { 104, 11 } }, [] (const HarmovaPatch& p) {
             for (int k = 1; k < harmovaPartials; ++k)
                 EXPECT_EQ (p.amplitude[(size_t) k], 0.0) << k;
         } },
        { "band 1 off", { { 5, -1024 } }, [] (const HarmovaPatch& p) {
             EXPECT_EQ (p.amplitude[1], 0.0); // an octave below harmonic 1
             EXPECT_EQ (p.amplitude[4], 0.0); // harmonic 1 sits at the centre of band 1 only
             EXPECT_GT (p.amplitude[5], 0.0);
         } },
        { "detuning an octave", { { 39, 1200 } }, [] (const HarmovaPatch& p) {
             EXPECT_EQ (p.ratio[4], 1.0);
             EXPECT_EQ (p.ratio[5], 3.0);
             EXPECT_EQ (p.ratio[6], 5.0);
         } },
        { "filter width 0", { { 56, 0 } }, [] (const HarmovaPatch& p) { EXPECT_EQ (p.filterWidth, 2048.0); } },
        { "filter width 1000", { { 56, 1000 } }, [] (const HarmovaPatch& p) { EXPECT_EQ (p.filterWidth, 128.0); } },
        { "still LFO", { { 89, 0 } }, [] (const HarmovaPatch& p) { EXPECT_EQ (p.lfoSpeed, 0.0); } },
        { "backward LFO", { { 89, -3000 } }, [] (const HarmovaPatch& p) { EXPECT_LT (p.lfoSpeed, 0.0); } },
        { "quality clamps", { { 106, 5 } }, [] (const HarmovaPatch& p) {
             EXPECT_EQ (p.quality, 2);
             EXPECT_EQ (p.blockLength, 8);
         } },
        { "master pitch", { { 38, 700 } }, [] (const HarmovaPatch& p) { EXPECT_EQ (p.basePitch, -500); } },
        { "unison order", { { 65, 12 } }, [] (const HarmovaPatch& p) {
             EXPECT_EQ (p.unisonOrder, 9);
             EXPECT_LT (p.unisonGain, 1.0);
         } },
        { "grit", { { 40, 1000 } }, [] (const HarmovaPatch& p) { EXPECT_FLOAT_EQ ((float) p.grit, -0.8f); } },
        { "a non-finite knob reads 0", { { 40, INFINITY } }, [] (const HarmovaPatch& p) { EXPECT_EQ (p.p[40], 0); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.check (compiled (c.values));
    }
    // The control block at other rates and qualities.
    EXPECT_EQ (compiled ({}, 48000.0).blockLength, 80);
    EXPECT_EQ (compiled ({}, 48000.0, 1).blockLength, 40);
    EXPECT_EQ (compiled ({}, 96000.0, 2).blockLength, 4);
}

TEST (HarmovaTables, CurvesAndTheirLookup)
{
    const auto& t = initHarmovaTables();
    for (int type = 0; type < 17; ++type)
        EXPECT_EQ (t.filters[(size_t) type].size(), harmovaCurveGeometry (type).size) << type;
    // Resonance curves are scaled to their RMS targets.
    constexpr double targets[9] = { 7, 9, 10, 18, 5, 5, 0, 10, 7 };
    for (int type = 0; type < 9; ++type)
    {
        if (type == 6)
            continue;
        const auto& c = t.resonances[(size_t) type];
        double sum = 0;
        for (double v : c)
            sum += v * v;
        EXPECT_NEAR (std::sqrt (sum / (double) c.size()), targets[type], 1.0e-4) << type;
    }
    for (int type = 0; type < 10; ++type)
    {
        const auto& c = t.phasers[(size_t) type];
        ASSERT_EQ (c.size(), (size_t) harmovaPhaserSize (type) + 1);
        EXPECT_EQ (c.back(), c.front());
        double sum = 0;
        for (size_t i = 0; i + 1 < c.size(); ++i)
            sum += c[i] * c[i];
        EXPECT_NEAR (std::sqrt (sum / (double) (c.size() - 1)), 1.0, 1.0e-4) << type;
    }
    // The low-pass falls 72 dB over its table.
    EXPECT_EQ (t.filters[0].front(), 1.0);
    EXPECT_EQ (t.filters[0].back(), 0.0);

    const std::vector<double> table { 1, 2, 3, 4 };
    struct Case
    {
        float x;
        bool interpolate;
        double expected;
    };
    for (const auto& c : std::initializer_list<Case> { { -0.3f, false, 1 }, { 3.8f, false, 4 }, { 2.5f, false, 3 }, { 1.5f, false, 3 }, { 1.25f, true, 2.25 },
                                                       { -2.0f, true, 1 }, { 7.0f, true, 4 }, { NAN, true, 1 }, { INFINITY, false, 4 }, { -INFINITY, true, 1 } })
        EXPECT_EQ (lookupHarmovaCurve (table, c.x, c.interpolate), c.expected) << c.x << " " << c.interpolate;
}

TEST (HarmovaTables, PairwiseSumMatchesAPlainSum)
{
    for (size_t n : { 0u, 5u, 8u, 100u, 129u, 1000u })
    {
        std::vector<double> v (n);
        double plain = 0;
        for (size_t i = 0; i < n; ++i)
            plain += v[i] = 0.1 * (double) i + 1.0;
        EXPECT_NEAR (pairwiseSum (v.data(), n), plain, 1.0e-9 * (plain + 1.0)) << n;
    }
}
} // namespace
} // namespace kelv
