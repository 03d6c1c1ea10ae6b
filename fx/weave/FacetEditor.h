#pragma once

// What the dynamic equaliser's editor computes from a copy of the parameter record: band and
// total responses, the knee of a dynamic band, latencies, node hit tests, the predicted action of
// spectral bands and the match of a source spectrum to a target. Pure; message thread.

#include <algorithm>
#include <utility>
#include <vector>

namespace kelv::facet
{
/** A band's response in dB: analog in the natural and linear phase modes, the band's digital
    sections in zero latency. */
double bandResponseDb (const float* params, int band, double sampleRate, double f, double extraGainDb = 0.0) noexcept;
/** bandResponseDb for a list of frequencies, the band designed once. */
void bandResponseCurve (const float* params, int band, double sampleRate, const double* freqs, int count, double* outDb,
                        double extraGainDb = 0.0) noexcept;
/** The sum of the eight bands plus the output gain; gains (eight dB values, or null) move the
    dynamic bands only. */
double totalResponseDb (const float* params, double sampleRate, double f, const double* gains = nullptr) noexcept;

/** The gain change of a dynamic band at a detector level: a soft knee 10 dB wide, limited by the range. */
inline double kneeGainDb (double levelDb, double thresholdDb, double rangeDb) noexcept
{
    double over = levelDb - thresholdDb;
    over = over <= -5.0 ? 0.0 : (over < 5.0 ? (over + 5.0) * (over + 5.0) / 20.0 : over);
    return rangeDb >= 0.0 ? std::min (over, rangeDb) : -std::min (over, -rangeDb);
}

/** The linear gain that brings power pB to power pA, within ±24 dB; 1 when either is silent. */
double levelMatchGain (double pA, double pB) noexcept;

/** The power of two by which the engine's block sizes grow with the rate. */
inline int rateScaleFor (double sampleRate) noexcept { return sampleRate <= 50000.0 ? 1 : (sampleRate <= 100000.0 ? 2 : 4); }
int fftSizeFor (int resolutionChoice, double sampleRate) noexcept;
int latencyFor (int phaseMode, double sampleRate, int resolutionChoice) noexcept;
/** The extra latency while any band is spectral. */
inline int spectralHopFor (double sampleRate) noexcept { return 5120 * rateScaleFor (sampleRate); }

struct NodeHit
{
    int index = -1;
    bool handle = false;
};

/** The enabled node nearest to (x, y) closer than maxDist; failing that, the nearest handle of an
    enabled node that has one closer than maxHandleDist (the selected band's handle favoured). */
NodeHit hitTestNode (const float* nodeX, const float* nodeY, const bool* enabled, const bool* hasHandle, const float* handleX,
                     const float* handleY, int count, int selected, float x, float y, float maxDist, float maxHandleDist) noexcept;

/** A spectral band's gain change in dB at each frequency for one measured spectrum. */
void spectralGainCurve (const float* params, int band, const double* freqs, const double* levelsDb, int count, double* outDb) noexcept;

/** Fits free (Off) bands to the difference target − source; out receives (parameter index, value)
    pairs to apply as one edit. Returns the number of bands placed. */
int computeMatch (const float* params, const double* freqs, const double* sourceDb, const double* targetDb, int count, double amount,
                  int maxBands, double smoothingOctaves, std::vector<std::pair<int, float>>& out);
} // namespace kelv::facet
