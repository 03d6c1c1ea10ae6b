#include "fx/weave/FacetEditor.h"

#include "fx/weave/FacetDesign.h"
#include "fx/weave/FacetParams.h"
#include "fx/weave/FacetSpectral.h"

#include <array>
#include <cmath>

namespace kelv::facet
{
namespace
{
    constexpr int recordLength = 192;

    bool analogMode (const float* p) noexcept { return phaseModeFromParam (p[phaseIndex]) > 0; }

    /** A band's sections, designed once for a run of frequencies. */
    struct BandResponse
    {
        BandResponse (const float* p, int band, double sampleRate, double extraGainDb) noexcept
            : analog (analogMode (p)), rate (sampleRate)
        {
            if (analog)
            {
                count = designBandAnalog (p, band, extraGainDb, false, analogSections);
                f0 = freqFromParam (p[freqIndex (band)]);
            }
            else
                count = designBandDigital (p, band, sampleRate, digitalSections, extraGainDb);
        }

        double at (double f) const noexcept
        {
            if (analog)
            {
                double product = 1.0;
                for (int k = 0; k < count; ++k)
                    product *= sectionMagnitude2 (analogSections[k], f / f0);
                return 10.0 * std::log10 (std::max (product, 1e-30));
            }
            const double w = 2.0 * M_PI * std::min (0.5 * rate, f) / rate;
            double product = 1.0;
            for (int k = 0; k < count; ++k)
                product *= std::abs (biquadResponse (digitalSections[k], w));
            return 20.0 * std::log10 (std::max (product, 1e-15));
        }

        bool analog;
        double rate, f0 = 1000.0;
        int count = 0;
        AnalogSection analogSections[maxBandSections];
        DigitalSection digitalSections[maxBandSections];
    };
} // namespace

double bandResponseDb (const float* params, int band, double sampleRate, double f, double extraGainDb) noexcept
{
    return BandResponse (params, band, sampleRate, extraGainDb).at (f);
}

void bandResponseCurve (const float* params, int band, double sampleRate, const double* freqs, int count, double* outDb,
                        double extraGainDb) noexcept
{
    const BandResponse response (params, band, sampleRate, extraGainDb);
    for (int i = 0; i < count; ++i)
        outDb[i] = response.at (freqs[i]);
}

double totalResponseDb (const float* params, double sampleRate, double f, const double* gains) noexcept
{
    double sum = outputGainFromParam (params[outputIndex]);
    for (int band = 0; band < bandCount; ++band)
    {
        const double extra = gains != nullptr && bandIsDynamic (params, band) ? gains[band] : 0.0;
        sum += bandResponseDb (params, band, sampleRate, f, extra);
    }
    return sum;
}

double levelMatchGain (double pA, double pB) noexcept
{
    if (pA <= 1e-10 || pB <= 1e-10)
        return 1.0;
    return std::clamp (std::sqrt (pA / pB), 0.0630957, 15.8489);
}

int fftSizeFor (int resolutionChoice, double sampleRate) noexcept
{
    static constexpr int sizes[5] { 2048, 4096, 8192, 16384, 65536 };
    return sizes[std::clamp (resolutionChoice, 0, 4)] * rateScaleFor (sampleRate);
}

int latencyFor (int phaseMode, double sampleRate, int resolutionChoice) noexcept
{
    const int b = rateScaleFor (sampleRate);
    if (phaseMode == 2)
        return 1024 * b + fftSizeFor (resolutionChoice, sampleRate);
    return phaseMode == 1 ? 320 * b : 0;
}

NodeHit hitTestNode (const float* nodeX, const float* nodeY, const bool* enabled, const bool* hasHandle, const float* handleX,
                     const float* handleY, int count, int selected, float x, float y, float maxDist, float maxHandleDist) noexcept
{
    NodeHit hit;
    float best = maxDist;
    for (int i = 0; i < count; ++i)
    {
        const float d = std::hypot (nodeX[i] - x, nodeY[i] - y);
        if (enabled[i] && d < best)
        {
            best = d;
            hit.index = i;
        }
    }
    if (hit.index >= 0)
        return hit;
    best = maxHandleDist;
    for (int i = 0; i < count; ++i)
    {
        if (! enabled[i] || ! hasHandle[i])
            continue;
        const float d = std::hypot (handleX[i] - x, handleY[i] - y) - (i == selected ? 0.01f : 0.0f);
        if (d < best)
        {
            best = d;
            hit = { i, true };
        }
    }
    return hit;
}

void spectralGainCurve (const float* params, int band, const double* freqs, const double* levelsDb, int count, double* outDb) noexcept
{
    double peakDb = 0.0;
    const auto curve = rangeCurveParams (params, band, peakDb);
    const double f0 = freqFromParam (params[freqIndex (band)]);
    const bool tilt = params[spectralTiltBase + band] >= 0.5f;
    std::vector<double> weights ((size_t) std::max (count, 0));
    double peak = -400.0;
    for (int i = 0; i < count; ++i)
    {
        double offset = 0.0;
        spectralBinShape (curve.data(), band, freqs[i], f0, peakDb, tilt, weights[(size_t) i], offset);
        outDb[i] = offset + levelsDb[i];
        if (weights[(size_t) i] > 0.02)
            peak = std::max (peak, outDb[i]);
    }
    const double ref = spectralReference (peak, thresholdFromParam (params[thresholdBase + band]));
    const double range = rangeFromParam (params[rangeBase + band]);
    for (int i = 0; i < count; ++i)
        outDb[i] = spectralBinGain (outDb[i], ref, weights[(size_t) i], range);
}

int computeMatch (const float* params, const double* freqs, const double* sourceDb, const double* targetDb, int count, double amount,
                  int maxBands, double smoothingOctaves, std::vector<std::pair<int, float>>& out)
{
    if (count < 8)
        return 0;
    const auto n = (size_t) count;
    std::vector<double> d (n), x (n), r (n, 0.0), response (n);
    double mean = 0.0;
    int inMiddle = 0;
    for (size_t i = 0; i < n; ++i)
    {
        d[i] = targetDb[i] - sourceDb[i];
        x[i] = std::log2 (std::max (freqs[i], 1.0));
        if (freqs[i] >= 100.0 && freqs[i] <= 10000.0)
        {
            mean += d[i];
            ++inMiddle;
        }
    }
    mean = inMiddle > 0 ? mean / inMiddle : 0.0;
    const double width = std::max (smoothingOctaves, 0.02);
    for (size_t i = 0; i < n; ++i)
    {
        double sum = 0.0, weights = 0.0;
        for (size_t j = 0; j < n; ++j)
        {
            const double u = (x[j] - x[i]) / width;
            if (std::abs (u) > 3.0)
                continue;
            const double w = std::exp (-u * u / 2.0);
            sum += (d[j] - mean) * w;
            weights += w;
        }
        r[i] = std::clamp (amount * sum / std::max (weights, 1e-12), -18.0, 18.0);
    }

    std::array<float, recordLength> work {};
    std::copy (params, params + recordLength, work.begin());
    auto bandCurve = [&] (int band) {
        for (size_t i = 0; i < n; ++i)
            response[i] = bandAnalogResponseDb (work.data(), band, freqs[i], 0.0);
    };

    struct Placed
    {
        int band, type;
        double frequency;
    };
    std::vector<Placed> placed;
    for (int band = 0; band < bandCount && (int) placed.size() < maxBands; ++band)
    {
        if (bandTypeFromParam (params[shapeIndex (band)]) != off)
            continue;
        int peakAt = -1;
        for (size_t i = 0; i < n; ++i)
            if (freqs[i] >= 25.0 && freqs[i] <= 18000.0 && (peakAt < 0 || std::abs (r[i]) > std::abs (r[(size_t) peakAt])))
                peakAt = (int) i;
        if (peakAt < 0 || std::abs (r[(size_t) peakAt]) < 0.5)
            break;
        const double peak = r[(size_t) peakAt];
        auto sameSide = [&] (int i) { return (r[(size_t) i] > 0.0) == (peak > 0.0) && std::abs (r[(size_t) i]) > 0.5 * std::abs (peak); };
        int left = peakAt, right = peakAt;
        while (left > 0 && sameSide (left - 1))
            --left;
        while (right < count - 1 && sameSide (right + 1))
            ++right;

        int type = bell;
        double frequency = freqs[peakAt], q = 0.7;
        if (left == 0 && freqs[peakAt] < 120.0)
        {
            type = lowShelf;
            frequency = freqs[right];
        }
        else if (right == count - 1 && freqs[peakAt] > 6000.0)
        {
            type = highShelf;
            frequency = freqs[left];
        }
        else
        {
            const double octaves = std::max (x[(size_t) right] - x[(size_t) left], 0.1);
            q = std::clamp (1.0 / (2.0 * std::sinh (octaves * std::log (2.0) / 2.0)), 0.3, 8.0);
        }
        work[(size_t) shapeIndex (band)] = paramFromBandType (type);
        work[(size_t) freqIndex (band)] = paramFromFreq (std::clamp (frequency, 20.0, 20000.0));
        work[(size_t) gainIndex (band)] = paramFromGain (peak);
        work[(size_t) qIndex (band)] = paramFromQ (q);
        work[(size_t) slopeIndex (band)] = 0.125f;
        work[(size_t) (rangeBase + band)] = 0.5f;
        work[(size_t) (bypassBase + band)] = 0.0f;
        bandCurve (band);
        for (size_t i = 0; i < n; ++i)
            r[i] -= response[i];
        placed.push_back ({ band, type, frequency });
    }

    for (int pass = 0; pass < 3; ++pass)
    {
        for (const auto& p : placed)
        {
            bandCurve (p.band);
            for (size_t i = 0; i < n; ++i)
                r[i] += response[i];
            size_t ref = 0;
            if (p.type == highShelf)
                ref = n - 1;
            else if (p.type == bell)
                for (size_t i = 1; i < n; ++i)
                    if (std::abs (x[i] - std::log2 (p.frequency)) < std::abs (x[ref] - std::log2 (p.frequency)))
                        ref = i;
            const double gain = gainFromParam (work[(size_t) gainIndex (p.band)]) + 0.8 * (r[ref] - response[ref]);
            work[(size_t) gainIndex (p.band)] = paramFromGain (std::clamp (gain, -30.0, 30.0));
            bandCurve (p.band);
            for (size_t i = 0; i < n; ++i)
                r[i] -= response[i];
        }
    }

    for (const auto& p : placed)
        for (int index : { shapeIndex (p.band), freqIndex (p.band), gainIndex (p.band), qIndex (p.band), slopeIndex (p.band),
                           rangeBase + p.band, bypassBase + p.band })
            out.emplace_back (index, work[(size_t) index]);
    return (int) placed.size();
}
} // namespace kelv::facet
