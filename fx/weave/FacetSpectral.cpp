#include "fx/weave/FacetSpectral.h"

#include "fx/weave/FacetDesign.h"
#include "fx/weave/FacetParams.h"

#include <algorithm>
#include <cmath>

namespace kelv::facet
{
void spectralBinShape (const float* curve, int band, double f, double f0, double peakDb, bool tilt, double& weight, double& offset) noexcept
{
    weight = std::abs (peakDb) < 1e-6 ? 0.0 : std::clamp (bandAnalogResponseDb (curve, band, f, 0.0) / peakDb, 0.0, 1.0);
    offset = 3.62 * std::log10 (std::max (weight, 1e-4)) + (tilt ? 4.5 * std::log2 (f / f0) : 0.0);
}

void SpectralDynamics::prepare (double sampleRate, int rateScale)
{
    rate = sampleRate;
    scale = rateScale;
    frame = 4096 * scale;
    hop = 1024 * scale;
    bins = frame / 2 + 1;
    delay = 5120 * scale;
    ringLength = 8192 * scale;
    tables = peqdr::twiddlesFor (frame);
    for (auto* v : { &ringL, &ringR, &ringD, &outL, &outR })
        v->assign ((size_t) ringLength, 0.0f);
    window.resize ((size_t) frame);
    for (int i = 0; i < frame; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * M_PI * i / frame));
    levels.assign ((size_t) bins, -150.0);
    gains.assign ((size_t) bins, 0.0);
    work.assign ((size_t) bins, 0.0);
    smoothed.assign ((size_t) bins, 0.0);
    signal.assign ((size_t) frame, {});
    detectorSpectrum.assign ((size_t) frame, {});
    for (auto& b : bands)
    {
        b.weights.assign ((size_t) bins, 0.0);
        b.offsets.assign ((size_t) bins, 0.0);
    }
    reset();
}

void SpectralDynamics::reset() noexcept
{
    for (auto* v : { &ringL, &ringR, &ringD, &outL, &outR })
        std::fill (v->begin(), v->end(), 0.0f);
    std::fill (levels.begin(), levels.end(), -150.0);
    position = sinceFrame = 0;
}

bool SpectralDynamics::setup (const float* p) noexcept
{
    if (levels.empty())
        return anyBand = false;
    const double seconds = (double) hop / rate;
    auto coefficient = [seconds] (double ms) { return 1.0 - std::exp (-seconds / std::max (ms * 0.001, 1e-4)); };
    attack = coefficient (attackMsFromParam (p[attackIndex]));
    release = coefficient (releaseMsFromParam (p[releaseIndex]));
    anyBand = false;
    for (int b = 0; b < 8; ++b)
    {
        auto& band = bands[b];
        band.active = bandIsSpectral (p, b);
        if (! band.active)
            continue;
        anyBand = true;
        band.threshold = thresholdFromParam (p[thresholdBase + b]);
        band.range = rangeFromParam (p[rangeBase + b]);
        band.density = densityFromParam (p[densityBase + b]);
        band.tilt = p[spectralTiltBase + b] >= 0.5f;
        double peakDb = 0.0;
        const auto curve = rangeCurveParams (p, b, peakDb);
        const double f0 = freqFromParam (p[freqIndex (b)]);
        for (int k = 0; k < bins; ++k)
        {
            const double f = std::max (k * rate / frame, 1.0);
            spectralBinShape (curve.data(), b, f, f0, peakDb, band.tilt, band.weights[(size_t) k], band.offsets[(size_t) k]);
        }
    }
    return anyBand;
}

void SpectralDynamics::process (float& left, float& right, float detector) noexcept
{
    ringL[(size_t) position] = left;
    ringR[(size_t) position] = right;
    ringD[(size_t) position] = std::isfinite (detector) ? detector : 0.0f;
    const auto read = (size_t) ((position - delay + ringLength) % ringLength);
    left = outL[read];
    right = outR[read];
    outL[read] = outR[read] = 0.0f;
    position = (position + 1) % ringLength;
    if (++sinceFrame >= hop)
    {
        sinceFrame = 0;
        runFrame();
    }
}

void SpectralDynamics::runFrame() noexcept
{
    // The last frame of samples: the oldest at position − frame.
    for (int i = 0; i < frame; ++i)
    {
        const auto at = (size_t) ((position - frame + i + ringLength) % ringLength);
        const double w = window[(size_t) i];
        signal[(size_t) i] = { ringL[at] * w, ringR[at] * w };
        detectorSpectrum[(size_t) i] = { ringD[at] * w, 0.0 };
    }
    peqdr::transform (*tables, signal.data(), false);
    peqdr::transform (*tables, detectorSpectrum.data(), false);
    for (int k = 0; k < bins; ++k)
    {
        const double level = std::max (20.0 * std::log10 (std::abs (detectorSpectrum[(size_t) k]) * 4.0 / frame + 1e-12), -150.0);
        auto& l = levels[(size_t) k];
        l += (level - l) * (level > l ? attack : release);
    }
    std::fill (gains.begin(), gains.end(), 0.0);
    const int spread = 2 * scale;
    for (auto& band : bands)
    {
        if (! band.active)
            continue;
        double peak = -400.0;
        for (int k = 0; k < bins; ++k)
        {
            double m = -400.0;
            for (int j = std::max (0, k - spread); j <= std::min (bins - 1, k + spread); ++j)
                m = std::max (m, levels[(size_t) j]);
            work[(size_t) k] = m + band.offsets[(size_t) k];
            if (band.weights[(size_t) k] > 0.02)
                peak = std::max (peak, work[(size_t) k]);
        }
        const double ref = spectralReference (peak, band.threshold);
        for (int k = 0; k < bins; ++k)
            smoothed[(size_t) k] = spectralBinGain (work[(size_t) k], ref, band.weights[(size_t) k], band.range);
        const double d = band.density * band.density * band.density * 0.15;
        if (d > 1e-4)
        {
            const int h = ((int) std::lround (6.0 * band.density) + 2) * scale;
            for (int k = 0; k < bins; ++k)
            {
                double sum = 0.0, weightSum = 0.0;
                for (int i = -h; i <= h; ++i)
                {
                    const int j = std::clamp (k + i, 0, bins - 1);
                    const double weight = h + 1 - std::abs (i);
                    sum += smoothed[(size_t) j] * weight;
                    weightSum += weight;
                }
                work[(size_t) k] = smoothed[(size_t) k] + (sum / weightSum - smoothed[(size_t) k]) * d;
            }
            std::copy (work.begin(), work.end(), smoothed.begin());
        }
        band.peak = 0.0;
        for (int k = 0; k < bins; ++k)
        {
            gains[(size_t) k] += smoothed[(size_t) k];
            if (std::abs (smoothed[(size_t) k]) > std::abs (band.peak))
                band.peak = smoothed[(size_t) k];
        }
    }
    for (int k = 0; k < bins; ++k)
    {
        const double g = std::pow (10.0, gains[(size_t) k] / 20.0);
        signal[(size_t) k] *= g;
        if (k > 0 && k < frame / 2)
            signal[(size_t) (frame - k)] *= g;
    }
    peqdr::transform (*tables, signal.data(), true);
    const double norm = 1.0 / (1.5 * frame);
    // The frame's first sample lands 5120·b − 4096·b samples ahead of the read position.
    for (int i = 0; i < frame; ++i)
    {
        const auto at = (size_t) ((position - frame + i + ringLength) % ringLength);
        const double w = window[(size_t) i] * norm;
        outL[at] += (float) (signal[(size_t) i].real() * w);
        outR[at] += (float) (signal[(size_t) i].imag() * w);
    }
}
} // namespace kelv::facet
