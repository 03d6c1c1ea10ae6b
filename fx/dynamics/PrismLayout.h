#pragma once

// The multiband processor's band layout (split or free), its Linkwitz-Riley crossovers and the
// responses the engine and the editor compute from them. Pure functions besides the crossover's
// running states.

#include <complex>

namespace kelv::dyn::prism
{
struct BandLayout
{
    int count = 1; // segments
    double edges[12] {};
    double edgeSlopes[18] {};
    int segmentBand[13] {};
    int bandSegment[6] { -1, -1, -1, -1, -1, -1 };
    double bandLow[6] {}, bandHigh[6] {}, bandLowSlope[6] {}, bandHighSlope[6] {};
};

BandLayout computeBandLayout (const float* params) noexcept;

/** A Linkwitz-Riley crossover at one frequency: low-pass and high-pass cascades of up to four
    sections with left and right states. The mixing suite will own the shared one; this copy
    follows the same design. */
struct LrCrossover
{
    struct Section
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1[2] {}, z2[2] {};

        double run (int channel, double x) noexcept
        {
            const double y = b0 * x + z1[channel];
            z1[channel] = b1 * x - a1 * y + z2[channel];
            z2[channel] = b2 * x - a2 * y;
            return y;
        }
    };
    Section low[4], high[4];
    int count = 2;
    bool invert = false;

    /** New coefficients; the states stay. */
    void design (double rate, double frequency, int slopeDbPerOct) noexcept;
    void reset() noexcept;
    double lowPass (int channel, double x) noexcept;
    double highPass (int channel, double x) noexcept; // negated when inverted
};

std::complex<double> crossoverResponse (const LrCrossover& crossover, bool highSide, double w) noexcept;

/** Level in dB of the whole effect at a frequency with the given band gains, output gain included. */
double responseMagnitude (const float* params, const double* bandGainDb, double sampleRate, double frequency) noexcept;

/** Magnitude of a free-layout band for the prewarped frequency M (linear phase). */
double linearPhaseBandMagnitude (const BandLayout& layout, int band, double rate, double prewarped) noexcept;
} // namespace kelv::dyn::prism
