#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The tables every Zadodezo instance shares: the partial ratios, the timbre-EQ band shapes, the
// low-harmonics weights, the custom LFO wave, and the curves of the filter, resonance and phaser
// types. Built once per process on first use, read-only afterwards.
namespace kelv
{
constexpr int harmovaPartials = 528;

struct HarmovaTables
{
    std::array<std::vector<double>, 17> filters;
    std::array<std::vector<double>, 9> resonances; // types 100..108
    std::array<std::vector<double>, 10> phasers;   // each with one extra entry equal to entry 0
    std::array<double, harmovaPartials> baseRatio {};
    std::array<std::array<double, harmovaPartials>, 6> bands {};
    std::array<double, 8> lowWeights {};
    std::array<float, 12> lfoWeights {};
};

/** The shared tables; built by the first caller. */
const HarmovaTables& initHarmovaTables();

/** One filter (0..16) or resonance (100..108) curve. */
std::vector<double> buildHarmovaCurve (int type);

struct HarmovaCurveGeometry
{
    std::uint16_t size = 2048;
    double centre = 0.0;
};
HarmovaCurveGeometry harmovaCurveGeometry (int type) noexcept;

double lookupHarmovaCurve (const std::vector<double>& table, float position, bool interpolate) noexcept;

/** The sum by recursive halving, so long sums keep their precision. */
double pairwiseSum (const double* values, std::size_t n) noexcept;

constexpr int harmovaPhaserSize (int type) noexcept { return type <= 5 ? 1024 : 2048; }
} // namespace kelv
