#include "fx/dynamics/PrismLayout.h"

#include "fx/dynamics/DynScales.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kelv::dyn::prism
{
BandLayout computeBandLayout (const float* p) noexcept
{
    BandLayout layout;
    const int n = bandCount (p);
    if (p[123] < 0.5f)
    {
        const auto f = crossoverFrequencies (p);
        layout.count = n;
        for (int i = 0; i < n - 1; ++i)
        {
            layout.edges[i] = f[(size_t) i];
            layout.edgeSlopes[i] = crossoverSlopeDbPerOct (p, i);
        }
        for (int k = 0; k < n; ++k)
        {
            layout.segmentBand[k] = k;
            layout.bandSegment[k] = k;
            layout.bandLow[k] = k > 0 ? layout.edges[k - 1] : 0.0;
            layout.bandLowSlope[k] = k > 0 ? layout.edgeSlopes[k - 1] : 24.0;
            layout.bandHigh[k] = k < n - 1 ? layout.edges[k] : 0.0;
            layout.bandHighSlope[k] = k < n - 1 ? layout.edgeSlopes[k] : 24.0;
        }
        return layout;
    }

    int order[6];
    std::iota (order, order + n, 0);
    // A stable insertion sort: six entries at most, and no temporary buffer on the audio thread.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && filterHz (p[124 + order[j]]) < filterHz (p[124 + order[j - 1]]); --j)
            std::swap (order[j], order[j - 1]);
    const double minimumWidth = p[155] >= 0.5f ? 1.7411011265922482 : 1.05;
    int i = 0;
    double c = 0.0;
    for (int k = 0; k < n; ++k)
    {
        const int b = order[k];
        const double lo = filterHz (p[124 + b]), hi = filterHz (p[130 + b]);
        const double loSlope = bandSlopeDbPerOct (p[136 + b]), hiSlope = bandSlopeDbPerOct (p[142 + b]);
        double t = lo <= 30.5 ? 0.0 : lo;
        if (c > 0.0 && c > t)
            t = c;
        const double u = (hi < 29500.0 && t > 0.0) ? std::max (minimumWidth * t, hi) : hi;
        if (t > 0.0 && (i == 0 || t > 1.0001 * c))
        {
            layout.segmentBand[i] = -1;
            layout.edges[i] = t;
            layout.edgeSlopes[i] = loSlope;
            ++i;
        }
        layout.segmentBand[i] = b;
        layout.bandSegment[b] = i;
        layout.bandLow[b] = t;
        layout.bandLowSlope[b] = loSlope;
        layout.bandHighSlope[b] = hiSlope;
        if (hi >= 29500.0)
        {
            layout.count = std::max (i + 1, 1);
            return layout;
        }
        layout.bandHigh[b] = u;
        layout.edges[i] = u;
        layout.edgeSlopes[i] = hiSlope;
        c = u;
        ++i;
    }
    layout.segmentBand[i] = -1;
    layout.count = i + 1;
    return layout;
}

void LrCrossover::design (double rate, double frequency, int slope) noexcept
{
    const double f = std::min (frequency, 0.45 * rate);
    const double w = 2.0 * M_PI * f / rate, cw = std::cos (w), sw = std::sin (w);
    auto setPair = [&] (int k, double q)
    {
        const double alpha = sw / (2.0 * q), a0 = 1.0 + alpha;
        auto& l = low[k];
        auto& h = high[k];
        l.b0 = l.b2 = (1.0 - cw) / 2.0 / a0;
        l.b1 = (1.0 - cw) / a0;
        h.b0 = h.b2 = (1.0 + cw) / 2.0 / a0;
        h.b1 = -(1.0 + cw) / a0;
        l.a1 = h.a1 = -2.0 * cw / a0;
        l.a2 = h.a2 = (1.0 - alpha) / a0;
    };
    auto setFirstOrder = [&] (int k)
    {
        const double t = std::tan (M_PI * f / rate);
        auto& l = low[k];
        auto& h = high[k];
        l.b0 = l.b1 = t / (1.0 + t);
        h.b0 = 1.0 / (1.0 + t);
        h.b1 = -1.0 / (1.0 + t);
        l.b2 = h.b2 = l.a2 = h.a2 = 0.0;
        l.a1 = h.a1 = (t - 1.0) / (1.0 + t);
    };
    if (slope <= 6)
    {
        count = 1;
        invert = false;
        setFirstOrder (0);
    }
    else if (slope < 13)
    {
        count = 1;
        invert = true;
        setPair (0, 0.5);
    }
    else if (slope < 25)
    {
        count = 2;
        invert = false;
        setPair (0, 0.70710678);
        setPair (1, 0.70710678);
    }
    else if (slope <= 36)
    {
        count = 4;
        invert = true;
        setPair (0, 1.0);
        setFirstOrder (1);
        setPair (2, 1.0);
        setFirstOrder (3);
    }
    else
    {
        count = 4;
        invert = false;
        const double qs[] { 0.5411961, 1.30656296, 0.5411961, 1.30656296 };
        for (int k = 0; k < 4; ++k)
            setPair (k, qs[k]);
    }
}

void LrCrossover::reset() noexcept
{
    for (auto* side : { low, high })
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 2; ++c)
                side[k].z1[c] = side[k].z2[c] = 0.0;
}

double LrCrossover::lowPass (int channel, double x) noexcept
{
    for (int k = 0; k < count; ++k)
        x = low[k].run (channel, x);
    return x;
}

double LrCrossover::highPass (int channel, double x) noexcept
{
    for (int k = 0; k < count; ++k)
        x = high[k].run (channel, x);
    return invert ? -x : x;
}

std::complex<double> crossoverResponse (const LrCrossover& x, bool highSide, double w) noexcept
{
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    std::complex<double> h = 1.0;
    for (int k = 0; k < x.count; ++k)
    {
        const auto& s = highSide ? x.high[k] : x.low[k];
        h *= (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
    }
    return highSide && x.invert ? -h : h;
}

double linearPhaseBandMagnitude (const BandLayout& layout, int b, double rate, double m) noexcept
{
    auto warp = [rate] (double f) { return f > 0.0 ? std::tan (M_PI * std::min (0.45 * rate, f) / rate) : 0.0; };
    const double l = warp (layout.bandLow[b]), h = warp (layout.bandHigh[b]);
    const double lowPart = h > 0.0 ? 1.0 / (1.0 + std::pow (m / h, layout.bandHighSlope[b] / 6.0)) : 1.0;
    double highPart = 1.0;
    if (l > 0.0)
    {
        const double q = std::pow (m / l, layout.bandLowSlope[b] / 6.0);
        highPart = q / (1.0 + q);
    }
    return lowPart * highPart;
}

double responseMagnitude (const float* p, const double* bandGainDb, double rate, double frequency) noexcept
{
    const auto layout = computeBandLayout (p);
    const int d = layout.count, n = bandCount (p);
    const double w = 2.0 * M_PI * frequency / rate;
    double g[6];
    bool solo = false;
    for (int b = 0; b < 6; ++b)
    {
        g[b] = std::pow (10.0, bandGainDb[b] / 20.0);
        solo = solo || (b < n && p[bandBase (b) + 9] >= 0.5f);
    }
    const int mode = processingIndex (p[84]);
    std::complex<double> seg[13];
    std::complex<double> rest = 1.0;
    LrCrossover crossovers[12];
    for (int m = 0; m < d - 1; ++m)
    {
        crossovers[m].design (rate, layout.edges[m], (int) slopeStepDbPerOct (layout.edgeSlopes[m]));
        seg[m] = rest * crossoverResponse (crossovers[m], false, w);
        rest *= crossoverResponse (crossovers[m], true, w);
    }
    seg[d - 1] = rest;

    std::complex<double> sum = (mode != 2 && ! solo) ? 1.0 : 0.0;
    if (mode == 0 && p[123] >= 0.5f)
    {
        const double m = std::tan (M_PI * std::min (0.45 * rate, frequency) / rate);
        for (int b = 0; b < n; ++b)
        {
            if (layout.bandSegment[b] < 0)
                continue;
            const double mag = linearPhaseBandMagnitude (layout, b, rate, m);
            if (! solo)
                sum += mag * (g[b] - 1.0);
            else if (p[bandBase (b) + 9] >= 0.5f)
                sum += mag * g[b];
        }
    }
    else
    {
        if (mode == 0)
            for (int s = 0; s < d; ++s)
                seg[s] = std::abs (seg[s]);
        if (mode == 2)
            for (int s = 0; s + 2 < d; ++s)
                for (int j = s + 1; j <= d - 2; ++j)
                    seg[s] *= crossoverResponse (crossovers[j], false, w) + crossoverResponse (crossovers[j], true, w);
        for (int s = 0; s < d; ++s)
        {
            const int b = layout.segmentBand[s];
            if (b < 0)
            {
                if (mode == 2 && ! solo)
                    sum += seg[s];
                continue;
            }
            if (solo)
            {
                if (p[bandBase (b) + 9] >= 0.5f)
                    sum += seg[s] * g[b];
            }
            else
                sum += mode == 2 ? seg[s] * g[b] : seg[s] * (g[b] - 1.0);
        }
    }
    return 20.0 * std::log10 (std::max (std::abs (sum), 1e-6)) + ioGainDb (p[47]);
}
} // namespace kelv::dyn::prism
