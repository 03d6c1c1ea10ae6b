#include "fx/dynamics/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace kelv::apex
{
namespace
{
    double lufsOf (double meanSquare) noexcept { return meanSquare > 1e-14 ? 10.0 * std::log10 (meanSquare) - 0.691 : -120.0; }
} // namespace

void LoudnessMeter::Histogram::clear() noexcept
{
    counts.fill (0);
    energies.fill (0.0);
    total = 0;
}

void LoudnessMeter::Histogram::add (double lufs, double blockEnergy) noexcept
{
    const int bin = std::clamp ((int) ((lufs + 70.0) / 0.1), 0, bins - 1);
    ++counts[(size_t) bin];
    energies[(size_t) bin] += blockEnergy;
    ++total;
}

double LoudnessMeter::TruePeakFilter::push (double x) noexcept
{
    index = (index + 11) % 12;
    history[index] = history[index + 12] = x; // history[index + t] is x[n - t]
    const double* h = history + index;
    double peak = 0.0;
    for (const auto& phase : taps)
    {
        double sum = 0.0;
        for (int t = 0; t < 12; ++t)
            sum += phase[t] * h[t];
        peak = std::max (peak, std::abs (sum));
    }
    return peak;
}

LoudnessMeter::TruePeakFilter LoudnessMeter::designTruePeakFilter() noexcept
{
    TruePeakFilter f;
    double h[48];
    for (int i = 0; i < 48; ++i)
    {
        double u = (i - 23.5) / 4.0;
        if (std::abs (u) < 1e-12)
            u = 0.0;
        const double sinc = u == 0.0 ? 1.0 : std::sin (M_PI * u) / (M_PI * u);
        h[i] = sinc * (0.5 - 0.5 * std::cos (2.0 * M_PI * (i + 0.5) / 48.0));
    }
    for (int p = 0; p < 4; ++p)
    {
        double sum = 0.0;
        for (int t = 0; t < 12; ++t)
            sum += h[4 * t + p];
        for (int t = 0; t < 12; ++t)
            f.taps[p][t] = h[4 * t + p] / sum;
    }
    return f;
}

LoudnessMeter::LoudnessMeter()
{
    peakFilters[0] = peakFilters[1] = designTruePeakFilter();
    prepare (48000.0);
}

void LoudnessMeter::prepare (double newRate) noexcept
{
    rate = newRate > 0.0 ? newRate : 48000.0;
    subBlock = std::max (1, (int) std::lround (rate * 0.1));
    Section s, hp;
    {
        const double k = std::tan (M_PI * 1681.974450955533 / rate), q = 0.7071752369554196;
        const double vh = 1.5848647011308556, vb = 1.2587209302325617;
        const double a0 = 1.0 + k / q + k * k;
        s.b0 = (vh + vb * k / q + k * k) / a0;
        s.b1 = 2.0 * (k * k - vh) / a0;
        s.b2 = (vh - vb * k / q + k * k) / a0;
        s.a1 = 2.0 * (k * k - 1.0) / a0;
        s.a2 = (1.0 - k / q + k * k) / a0;
    }
    {
        const double k = std::tan (M_PI * 38.13547087602444 / rate), q = 0.5003270373238773;
        const double a0 = 1.0 + k / q + k * k;
        hp.b0 = 1.0;
        hp.b1 = -2.0;
        hp.b2 = 1.0;
        hp.a1 = 2.0 * (k * k - 1.0) / a0;
        hp.a2 = (1.0 - k / q + k * k) / a0;
    }
    for (int c = 0; c < 2; ++c)
    {
        shelf[c] = s;
        highPass[c] = hp;
    }
    clearMeasurement();
}

void LoudnessMeter::clearMeasurement() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        shelf[c].s1 = shelf[c].s2 = highPass[c].s1 = highPass[c].s2 = 0.0;
        std::fill (std::begin (peakFilters[c].history), std::end (peakFilters[c].history), 0.0);
        peakFilters[c].index = 0;
    }
    energy = 0.0;
    count = 0;
    std::fill (std::begin (ring), std::end (ring), 0.0);
    ringIndex = ringFill = 0;
    momentary.clear();
    shortTerm.clear();
    momentaryLufs = shortTermLufs = -120.0;
    blockTruePeak = blockSamplePeak = maxTruePeak = maxSamplePeak = 0.0;
}

void LoudnessMeter::process (const float* left, const float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const double l = left[i], r = right[i];
        const double yl = highPass[0].run (shelf[0].run (l));
        const double yr = highPass[1].run (shelf[1].run (r));
        energy += yl * yl + yr * yr;
        blockTruePeak = std::max ({ blockTruePeak, peakFilters[0].push (l), peakFilters[1].push (r) });
        blockSamplePeak = std::max ({ blockSamplePeak, std::abs (l), std::abs (r) });
        if (++count >= subBlock)
            closeSubBlock();
    }
    maxTruePeak = std::max (maxTruePeak, blockTruePeak);
    maxSamplePeak = std::max (maxSamplePeak, blockSamplePeak);
}

void LoudnessMeter::closeSubBlock() noexcept
{
    ring[ringIndex] = energy / count;
    ringIndex = (ringIndex + 1) % 30;
    ringFill = std::min (ringFill + 1, 30);
    energy = 0.0;
    count = 0;
    if (ringFill >= 4)
    {
        double sum = 0.0;
        for (int k = 1; k <= 4; ++k)
            sum += ring[(ringIndex - k + 30) % 30];
        const double m = sum / 4.0;
        momentaryLufs = lufsOf (m);
        if (momentaryLufs >= -70.0)
            momentary.add (momentaryLufs, m);
    }
    if (ringFill == 30)
    {
        double sum = 0.0;
        for (const double e : ring)
            sum += e;
        const double s = sum / 30.0;
        shortTermLufs = lufsOf (s);
        if (shortTermLufs >= -70.0)
            shortTerm.add (shortTermLufs, s);
    }
}

double LoudnessMeter::integratedLufs() const noexcept
{
    if (momentary.total == 0)
        return -120.0;
    double energySum = 0.0;
    long long countSum = 0;
    for (int b = 0; b < bins; ++b)
    {
        energySum += momentary.energies[(size_t) b];
        countSum += momentary.counts[(size_t) b];
    }
    const double mean = energySum / (double) countSum;
    const double gate = mean > 1e-14 ? 10.0 * std::log10 (mean) - 0.691 - 10.0 + 70.0 : -60.0;
    int first = (int) std::ceil (gate / 0.1 - 0.5);
    if (first > bins - 1)
        return -120.0;
    first = std::max (first, 0);
    double gatedEnergy = 0.0;
    long long gatedCount = 0;
    for (int b = first; b < bins; ++b)
    {
        gatedEnergy += momentary.energies[(size_t) b];
        gatedCount += momentary.counts[(size_t) b];
    }
    if (gatedCount == 0)
        return -120.0;
    return lufsOf (gatedEnergy / (double) gatedCount);
}

double LoudnessMeter::loudnessRange (double gate, double low, double high) const noexcept
{
    if (shortTerm.total == 0)
        return 0.0;
    double energySum = 0.0;
    long long countSum = 0;
    for (int b = 0; b < bins; ++b)
    {
        energySum += shortTerm.energies[(size_t) b];
        countSum += shortTerm.counts[(size_t) b];
    }
    const double d = lufsOf (energySum / (double) countSum);
    int first = (int) std::ceil ((d - gate + 70.0) / 0.1 - 0.5);
    if (first >= bins)
        return 0.0;
    first = std::max (first, 0);
    long long total = 0;
    for (int b = first; b < bins; ++b)
        total += shortTerm.counts[(size_t) b];
    if (total <= 1)
        return 0.0;
    auto percentile = [&] (double q)
    {
        const long long needed = std::max (1LL, (long long) std::ceil (q * (double) total));
        long long sum = 0;
        for (int b = first; b < bins; ++b)
        {
            sum += shortTerm.counts[(size_t) b];
            if (sum >= needed)
                return (b + 0.5) * 0.1 - 70.0;
        }
        return 9.95;
    };
    return std::max (0.0, percentile (high) - percentile (low));
}
} // namespace kelv::apex
