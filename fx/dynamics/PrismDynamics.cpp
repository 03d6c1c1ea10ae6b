#include "fx/dynamics/PrismDynamics.h"

#include "fx/core/Biquad.h"
#include "fx/dynamics/DynScales.h"

#include <algorithm>
#include <cmath>

namespace kelv::dyn::prism
{
namespace
{
    constexpr double breakpoints[7] { 0.0, 0.1, 0.2, 0.35, 0.5, 0.75, 1.0 };
    constexpr double measuredAttack[7] { 0.012, 0.012, 0.022, 0.092, 0.418, 0.539, 1.302 };
    constexpr double measuredAttackOld[7] { 0.065, 0.081, 0.166, 1.22, 8.35, 35.2, 99.4 };
    constexpr double measuredRelease[7] { 8.5, 9.2, 56, 123, 172, 298, 905 };
    constexpr double measuredRelease2[7] { 103, 104, 125, 176, 243, 681, 2449 };
    constexpr double measuredAttack2[7] { 0.134, 0.166, 0.695, 6.95, 30.3, 115.6, 271.3 };
    constexpr double attackShape[7] { 0, 0, 0, 0.66, 0.84, 0.36, 0 };

    double coefficient (double ms, double rate) noexcept { return ms > 0.0 ? std::exp (-1.0 / (ms * 0.001 * rate)) : 0.0; }

    double kneeBlend (double e, double slope, double knee) noexcept
    {
        if (-knee >= 2.0 * e)
            return 0.0;
        if (knee == 0.0 || knee <= 2.0 * std::abs (e))
            return e * slope;
        return slope * (knee / 2.0 + e) * (knee / 2.0 + e) / (2.0 * knee);
    }

    /** Segment and fraction of x in a rising grid. */
    void locate (const double* grid, int points, double x, int& k, double& f) noexcept
    {
        k = 0;
        while (k < points - 2 && x > grid[k + 1])
            ++k;
        f = std::clamp ((x - grid[k]) / (grid[k + 1] - grid[k]), 0.0, 1.0);
    }
} // namespace

double timeFromTable (const double table[7], float x) noexcept
{
    const double v = limitUnit (x);
    int k = 5;
    for (int i = 0; i < 5; ++i)
        if (v <= breakpoints[i + 1])
        {
            k = i;
            break;
        }
    const double t = (v - breakpoints[k]) / (breakpoints[k + 1] - breakpoints[k]);
    return std::exp (std::log (table[k]) + t * (std::log (table[k + 1]) - std::log (table[k])));
}

double bandGainDb (const float* p, int band, double level, bool measured) noexcept
{
    const int base = bandBase (band);
    const double t = thresholdDb (p[base]), r = ratio (p[base + 1]), g = rangeDb (p[base + 2]), k = kneeDb (p[base + 4]);
    const bool expand = p[base + 3] >= 0.5f;
    const double h = std::abs (g);
    if (h < 0.01)
        return 0.0;
    const double d = level - t, u = t - level, w = 1.0 - 1.0 / r;
    double c;
    if (! expand)
        c = g < 0.0 ? kneeBlend (d, w, k) : kneeBlend (u, w, k);
    else
        c = g < 0.0 ? kneeBlend (u, r - 1.0, k) : kneeBlend (d, w, k);
    if (! measured)
        c = std::min (c, h);
    else
    {
        const double m = std::min (2.0 * h, 12.0);
        if (m <= 0.0)
            c = 0.0;
        else if (c >= h + m / 2.0)
            c = h;
        else if (c > h - m / 2.0)
            c = c - (c - (h - m / 2.0)) * (c - (h - m / 2.0)) / (2.0 * m);
    }
    return g < 0.0 ? -c : c;
}

double bandCurveDb (const float* p, int band, double level) noexcept
{
    const int base = bandBase (band);
    if (p[base + 8] < 0.5f)
        return 0.0;
    return bandGainDb (p, band, level, detectorMeasured (p[154])) + levelDb (p[base + 7]);
}

BandSettings makeBandSettings (const float* p, int band, double rate, bool present, bool sideChainGiven) noexcept
{
    BandSettings s;
    const int base = bandBase (band);
    const bool measured = detectorMeasured (p[154]);
    const bool revision = p[155] >= 0.5f;
    if (! measured)
    {
        s.attackCoef = coefficient (attackMs (p[base + 5]), rate);
        s.releaseCoef = coefficient (releaseMs (p[base + 6]), rate);
    }
    else
    {
        s.attackCoef = coefficient (timeFromTable (revision ? measuredAttack : measuredAttackOld, p[base + 5]), rate);
        s.releaseCoef = coefficient (timeFromTable (measuredRelease, p[base + 6]), rate);
        s.release2Coef = coefficient (timeFromTable (measuredRelease2, p[base + 6]), rate);
        if (revision)
        {
            s.attack2Coef = coefficient (timeFromTable (measuredAttack2, p[base + 5]), rate);
            int k;
            double f;
            locate (breakpoints, 7, limitUnit (p[base + 5]), k, f);
            s.shape = 0.11512925464970229 * (attackShape[k] + (attackShape[k + 1] - attackShape[k]) * f);
        }
    }
    s.levelDb = levelDb (p[base + 7]);
    s.risesWithLevel = (rangeDb (p[base + 2]) > 0.0) == (p[base + 3] >= 0.5f);
    s.active = p[base + 8] >= 0.5f && present;
    s.soloed = p[base + 9] >= 0.5f && present;
    const float choice = p[148 + band];
    const bool external = choice < 0.25f ? p[83] >= 0.5f : choice >= 0.75f;
    s.sideChainExternal = external && sideChainGiven;
    s.link = linkAmount (p[88 + band]);
    s.linkOnly = linkOnlyAmount (p[88 + band]);
    s.linkSide = p[94 + band] >= 0.5f;
    s.fullyLinked = s.link == 1.0 && s.linkOnly == 0.0;

    const double pos = panPosition (p[77 + band]);
    const double panA = pos > 0.0 ? 1.0 - pos : 1.0, panB = pos < 0.0 ? 1.0 + pos : 1.0;
    const bool panMidSide = p[86] >= 0.5f;
    const float linkValue = p[88 + band];
    s.panA = panA;
    s.panB = panB;
    if (linkValue > 0.5f)
    {
        s.midSide = true;
        if (! panMidSide)
            s.panA = s.panB = (panA + panB) / 2.0;
    }
    else if (linkValue == 0.5f)
        s.midSide = panMidSide;
    else
    {
        s.midSide = false;
        if (panMidSide)
            s.panA = s.panB = (panA + panB) / 2.0;
    }
    return s;
}

void SideChainFilter::update (const float* p, int band, double rate, bool measured) noexcept
{
    const double low = filterHz (p[106 + band]), high = filterHz (p[112 + band]);
    if (low == cachedLow && high == cachedHigh && rate == cachedRate && measured == cachedMeasured)
        return;
    cachedLow = low;
    cachedHigh = high;
    cachedRate = rate;
    cachedMeasured = measured;
    const double top = 0.45 * rate;
    highOn = low > 30.5;
    lowOn = high < top;
    peakOn = false;
    double q = 1.25;
    if (measured)
    {
        static constexpr double grid[5] { 0.32, 0.58, 1.0, 1.58, 3.0 };
        static constexpr double qs[5] { 0.993, 0.992, 1.058, 0.984, 1.0 };
        static constexpr double peaks[5] { 16.94, 12.63, 4.85, 1.36, 0.0 };
        static constexpr double widths[5] { 4.811, 2.567, 0.762, 0.195, 0.195 };
        const double octaves = std::clamp (highOn && lowOn ? std::log2 (std::max (1.001 * low, high) / low) : 3.0, 0.32, 3.0);
        int k;
        double f;
        locate (grid, 5, octaves, k, f);
        q = qs[k] + (qs[k + 1] - qs[k]) * f;
        if (highOn && lowOn)
        {
            const double gainDb = peaks[k] + (peaks[k + 1] - peaks[k]) * f;
            if (gainDb > 0.01)
            {
                const double width = std::exp (std::log (widths[k]) + (std::log (widths[k + 1]) - std::log (widths[k])) * f);
                const auto c = dsp::peaking (std::min (std::sqrt (low * high), top), width, gainDb, rate);
                peak.b0 = c.b0, peak.b1 = c.b1, peak.b2 = c.b2, peak.a1 = c.a1, peak.a2 = c.a2;
                peakOn = true;
            }
        }
    }
    const double qPair[2] { 0.5411961 * q, 1.30656296 * q };
    for (int k = 0; k < 2; ++k)
    {
        const auto h = dsp::highPass (std::min (low, top), qPair[k], rate);
        highPass[k].b0 = h.b0, highPass[k].b1 = h.b1, highPass[k].b2 = h.b2, highPass[k].a1 = h.a1, highPass[k].a2 = h.a2;
        const auto l = dsp::lowPass (std::min (high, top), qPair[k], rate);
        lowPass[k].b0 = l.b0, lowPass[k].b1 = l.b1, lowPass[k].b2 = l.b2, lowPass[k].a1 = l.a1, lowPass[k].a2 = l.a2;
    }
}

void SideChainFilter::reset() noexcept
{
    for (auto* s : { &highPass[0], &highPass[1], &lowPass[0], &lowPass[1], &peak })
        for (int c = 0; c < 2; ++c)
            s->z1[c] = s->z2[c] = 0.0;
}

double SideChainFilter::run (int channel, double x) noexcept
{
    auto section = [channel] (Section& s, double v)
    {
        const double y = s.b0 * v + s.z1[channel];
        s.z1[channel] = s.b1 * v - s.a1 * y + s.z2[channel];
        s.z2[channel] = s.b2 * v - s.a2 * y;
        return (double) (float) y; // each section hands a 32-bit sample to the next
    };
    if (highOn)
        x = section (highPass[1], section (highPass[0], x));
    if (lowOn)
        x = section (lowPass[1], section (lowPass[0], x));
    if (peakOn)
        x = section (peak, x);
    return x;
}

double bandGainStep (const float* p, int band, const BandSettings& s, bool measured, double& env, double& g, double x, double& peak) noexcept
{
    const double l = std::max (20.0 * std::log10 (x + 1e-12), -120.0);
    const double c = l > env ? s.attackCoef : s.releaseCoef;
    env = c * env + (1.0 - c) * l;
    double r = bandGainDb (p, band, env, measured);
    if (measured)
    {
        const double e = std::abs (g), f = std::abs (r);
        const bool attack = (s.risesWithLevel && f >= e) || (! s.risesWithLevel && e >= f);
        if (attack)
        {
            const double k = s.attack2Coef, sh = s.shape;
            if (sh > 1e-6)
                r = (r < 0.0 ? -1.0 : 1.0) * std::abs (std::log (k * std::exp (sh * e) + (1.0 - k) * std::exp (sh * f)) / sh);
            else
                r = (1.0 - k) * r + k * g;
        }
        else
            r = (1.0 - s.release2Coef) * r + s.release2Coef * g;
        g = r;
    }
    if (std::abs (r) > std::abs (peak))
        peak = r;
    return r;
}
} // namespace kelv::dyn::prism
