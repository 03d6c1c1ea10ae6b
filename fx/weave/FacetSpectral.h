#pragma once

// The dynamic equaliser's per-frequency ("spectral") dynamics: overlapping Hann frames of the
// signal and the detector; each spectral band cuts or lifts the bins where the detector rises
// above its band's shape. Buffers are sized in prepare; processing allocates nothing.

#include "fx/dsp/FftFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace kelv::facet
{
/** How much a spectral band's shape covers a frequency (0..1), from the band's range-curve record
    and its peak deviation, and the level offset the band adds to the detector there. */
void spectralBinShape (const float* curve, int band, double f, double f0, double peakDb, bool tilt, double& weight, double& offset) noexcept;
/** The level above which a spectral band acts, from the loudest weighted bin and its threshold. */
inline double spectralReference (double peakDb, double thresholdDb) noexcept { return std::max (peakDb - 11.58, thresholdDb - 30.47); }
/** A bin's gain change from its weighted level, before density smoothing. */
inline double spectralBinGain (double levelDb, double reference, double weight, double range) noexcept
{
    const double g = weight > 1e-4 ? std::max (0.0, (levelDb - reference) * 1.066) : 0.0;
    const double gain = std::min (g, std::pow (weight, 2.18) * std::abs (range));
    return range < 0.0 ? -gain : gain;
}

class SpectralDynamics
{
public:
    void prepare (double rate, int scale);
    void reset() noexcept;
    /** Reads the spectral bands of the record; true while any band is spectral. */
    bool setup (const float* params) noexcept;
    bool active() const noexcept { return anyBand; }
    int latency() const noexcept { return delay; }

    /** One sample of both channels and the detector in, the processed samples out. */
    void process (float& left, float& right, float detector) noexcept;
    /** The gain change of largest magnitude of a band's last frame, in dB (0 for a non-spectral band). */
    double bandPeakDb (int band) const noexcept { return bands[band].active ? bands[band].peak : 0.0; }

private:
    struct Band
    {
        bool active = false, tilt = false;
        double threshold = 0, range = 0, density = 0, peak = 0;
        std::vector<double> weights, offsets;
    };

    double rate = 48000.0;
    int scale = 1, frame = 4096, hop = 1024, bins = 2049, delay = 5120, ringLength = 8192;
    std::shared_ptr<const peqdr::Twiddles> tables;
    std::vector<float> ringL, ringR, ringD, outL, outR, window;
    std::vector<double> levels, gains, work, smoothed;
    std::vector<std::complex<double>> signal, detectorSpectrum;
    Band bands[8];
    int position = 0, sinceFrame = 0;
    double attack = 0.5, release = 0.5;
    bool anyBand = false;

    void runFrame() noexcept;
};
} // namespace kelv::facet
