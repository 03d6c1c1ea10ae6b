#include "fx/weave/FacetDesign.h"

#include "fx/weave/FacetParams.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelv::facet
{
namespace
{
    constexpr double nearNyquist = 3.1384510609362035;

    double magnitudeAt (const AnalogSection& s, double w) noexcept { return std::sqrt (sectionMagnitude2 (s, w)); }
} // namespace

double sectionMagnitude2 (const AnalogSection& s, double w) noexcept
{
    const double w2 = w * w;
    const double nr = s.num0 - s.num2 * w2, ni = s.num1 * w;
    const double dr = s.den0 - s.den2 * w2, di = s.den1 * w;
    const double d = dr * dr + di * di;
    return d > 0.0 ? (nr * nr + ni * ni) / d : 0.0;
}

std::complex<double> biquadResponse (const DigitalSection& d, double w) noexcept
{
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    return (d.b0 + d.b1 * z1 + d.b2 * z2) / (1.0 + d.a1 * z1 + d.a2 * z2);
}

int designBandAnalog (const float* p, int band, double extraGainDb, bool force, AnalogSection* out) noexcept
{
    if (p[bypassBase + band] >= 0.5f)
        return 0;
    const int type = bandTypeFromParam (p[shapeIndex (band)]);
    if (type <= off || type > allPass)
        return 0;
    const double q = qFromParam (p[qIndex (band)]);
    const double qe = q / std::sqrt (2.0);
    const int slope = slopeFromParam (p[slopeIndex (band)]);
    const double g = (gainFromParam (p[gainIndex (band)]) + extraGainDb) * gainScaleFromParam (p[gainScaleIndex]);
    const bool flat = std::abs (g) < 1e-9 && ! force;

    switch (type)
    {
        case bell:
        {
            if (flat)
                return 0;
            const double a = std::pow (10.0, g / 40.0);
            out[0] = { 1.0, a / qe, 1.0, 1.0, 1.0 / (a * qe), 1.0 };
            return 1;
        }
        case notch: out[0] = { 1.0, 0.0, 1.0, 1.0, 1.0 / qe, 1.0 }; return 1;
        case bandPass: out[0] = { 0.0, 1.0 / qe, 0.0, 1.0, 1.0 / qe, 1.0 }; return 1;
        case allPass: out[0] = { 1.0, -1.0 / qe, 1.0, 1.0, 1.0 / qe, 1.0 }; return 1;
        case lowCut:
        case highCut:
        {
            const int order = slope <= 6 ? 1 : slope / 6;
            const int pairs = order / 2;
            std::array<double, 8> qs {};
            for (int k = 1; k <= pairs; ++k)
                qs[(size_t) k - 1] = 1.0 / (2.0 * std::sin ((2 * k - 1) * M_PI / (2.0 * order)));
            std::sort (qs.begin(), qs.begin() + pairs);
            if (pairs > 0)
                qs[(size_t) pairs - 1] *= q;
            int count = 0;
            for (int k = 0; k < pairs; ++k)
                out[count++] = type == lowCut ? AnalogSection { 1.0, 0.0, 0.0, 1.0, 1.0 / qs[(size_t) k], 1.0 }
                                              : AnalogSection { 0.0, 0.0, 1.0, 1.0, 1.0 / qs[(size_t) k], 1.0 };
            if (order % 2 == 1)
                out[count++] = type == lowCut ? AnalogSection { 0.0, 1.0, 0.0, 0.0, 1.0, 1.0 } : AnalogSection { 0.0, 0.0, 1.0, 0.0, 1.0, 1.0 };
            return count;
        }
        case lowShelf:
        case highShelf:
        case tiltShelf:
        {
            if (flat)
                return 0;
            const double gs = type == tiltShelf ? 2.0 * g : g;
            const double a = std::pow (10.0, gs / 40.0);
            const double u = type == tiltShelf ? std::pow (10.0, -g / 20.0) : 1.0;
            if (slope > 6)
            {
                const double qs = std::pow (q, 0.4697) * 0.7071067811865476;
                const double k = std::sqrt (a) / qs;
                if (type == lowShelf)
                    out[0] = { u * a, u * a * std::sqrt (a) / qs, u * a * a, a, k, 1.0 };
                else
                    out[0] = { u * a * a, u * a * std::sqrt (a) / qs, u * a, 1.0, k, a };
            }
            else if (type == lowShelf)
                out[0] = { 0.0, u, u * a, 0.0, 1.0, 1.0 / a };
            else
                out[0] = { 0.0, u * a, u, 0.0, 1.0 / a, 1.0 };
            return 1;
        }
        case flatTilt:
        {
            if (flat)
                return 0;
            const double a = std::pow (10.0, g / 160.0);
            double r = 1.0;
            for (int k = 0; k < 8; ++k)
            {
                const double t = std::pow (2.0, (k - 3.5) * 1.25);
                out[k] = { 0.0, a / t, 1.0, 0.0, 1.0 / (t * a), 1.0 };
                r *= magnitudeAt (out[k], 1.0);
            }
            out[0].num1 /= r;
            out[0].num0 /= r;
            return 8;
        }
        default: return 0;
    }
}

DigitalSection designMatchedBiquad (const AnalogSection& s, double w0, bool& ok) noexcept
{
    ok = true;
    DigitalSection d;
    if (s.num1 < 0.0 && s.num2 == s.den2 && s.den2 != 0.0 && s.num0 == s.den0)
    {
        const double w = std::min (w0, 3.078760800517997);
        const double alpha = std::sin (w) * s.den1 / 2.0;
        d.b0 = (1.0 - alpha) / (1.0 + alpha);
        d.b1 = -2.0 * std::cos (w) / (1.0 + alpha);
        d.b2 = 1.0;
        d.a1 = d.b1;
        d.a2 = d.b0;
        return d;
    }
    if (s.den2 == 0.0)
    {
        const double pole = (s.den0 / s.den1) * w0;
        const double z1 = std::exp (-std::min (pole, nearNyquist));
        const double h0 = magnitudeAt (s, 0.0), hn = magnitudeAt (s, M_PI / w0);
        d.b0 = ((1.0 - z1) * h0 + (1.0 + z1) * hn) / 2.0;
        d.b1 = ((1.0 - z1) * h0 - (1.0 + z1) * hn) / 2.0;
        d.a1 = -z1;
        return d;
    }
    const double wp = std::min (std::sqrt (s.den0 / s.den2) * w0, nearNyquist);
    const double zeta = s.den1 / (2.0 * std::sqrt (s.den0 * s.den2));
    d.a2 = std::exp (-2.0 * zeta * wp);
    d.a1 = zeta <= 1.0 ? -2.0 * std::exp (-zeta * wp) * std::cos (wp * std::sqrt (1.0 - zeta * zeta))
                       : -2.0 * std::exp (-zeta * wp) * std::cosh (wp * std::sqrt (zeta * zeta - 1.0));
    const double wm = std::min (w0, 2.827433388230814);
    const double phi1 = std::pow (std::sin (wm / 2.0), 2.0), phi0 = 1.0 - phi1, phi2 = 4.0 * phi0 * phi1;
    const double a0 = std::pow (1.0 + d.a1 + d.a2, 2.0), a1 = std::pow (1.0 - d.a1 + d.a2, 2.0), a2 = -4.0 * d.a2;
    const double bm = (a0 * phi0 + a1 * phi1 + a2 * phi2) * sectionMagnitude2 (s, wm / w0);
    if (s.num1 == 0.0 && s.num0 == 0.0)
    {
        d.b0 = std::sqrt (bm) / (4.0 * phi1);
        d.b1 = -2.0 * d.b0;
        d.b2 = d.b0;
        return d;
    }
    if (s.num1 == 0.0 && s.num2 != 0.0 && s.num0 != 0.0)
    {
        const double wz = std::min (std::sqrt (s.num0 / s.num2) * w0, nearNyquist);
        d.b0 = (1.0 + d.a1 + d.a2) * magnitudeAt (s, 0.0) / (2.0 - 2.0 * std::cos (wz));
        d.b1 = -2.0 * std::cos (wz) * d.b0;
        d.b2 = d.b0;
        return d;
    }
    const double b0sq = std::max (a0 * sectionMagnitude2 (s, 0.0), 0.0);
    const double b1sq = std::max (a1 * sectionMagnitude2 (s, M_PI / w0), 0.0);
    const double w = (std::sqrt (b0sq) + std::sqrt (b1sq)) / 2.0;
    double b2 = (bm - phi0 * b0sq - phi1 * b1sq) / phi2;
    if (b2 < -w * w)
    {
        b2 = -w * w;
        ok = false;
    }
    d.b0 = (w + std::sqrt (w * w + b2)) / 2.0;
    d.b1 = (std::sqrt (b0sq) - std::sqrt (b1sq)) / 2.0;
    d.b2 = d.b0 != 0.0 ? -b2 / (4.0 * d.b0) : 0.0;
    return d;
}

DigitalSection digitalSection (const AnalogSection& s, double w0) noexcept
{
    bool ok = true;
    const auto first = designMatchedBiquad (s, w0, ok);
    if (ok || s.den2 == 0.0 || s.num2 == 0.0 || s.num0 == 0.0)
        return first;
    bool reciprocalOk = true;
    const auto r = designMatchedBiquad ({ s.den2, s.den1, s.den0, s.num2, s.num1, s.num0 }, w0, reciprocalOk);
    if (! reciprocalOk || r.b0 == 0.0)
        return first;
    return { 1.0 / r.b0, r.a1 / r.b0, r.a2 / r.b0, r.b1 / r.b0, r.b2 / r.b0 };
}

int designBandDigital (const float* p, int band, double sampleRate, DigitalSection* out, double extraGainDb, bool force) noexcept
{
    AnalogSection analog[maxBandSections];
    const int count = designBandAnalog (p, band, extraGainDb, force, analog);
    const double f0 = std::min (freqFromParam (p[freqIndex (band)]), 0.4999 * sampleRate);
    const double w0 = 2.0 * M_PI * f0 / sampleRate;
    for (int k = 0; k < count; ++k)
        out[k] = digitalSection (analog[k], w0);
    return count;
}

double averageGainDb (const float* p, double sampleRate) noexcept
{
    double sum = 0.0;
    for (int band = 0; band < bandCount; ++band)
    {
        AnalogSection analog[maxBandSections];
        const int count = designBandAnalog (p, band, 0.0, false, analog);
        if (count == 0)
            continue;
        const double f0 = freqFromParam (p[freqIndex (band)]);
        for (int j = 0; j < 32; ++j)
        {
            const double f = std::min (20.0 * std::pow (1000.0, (j + 0.5) / 32.0), 0.49 * sampleRate);
            double product = 1.0;
            for (int k = 0; k < count; ++k)
                product *= sectionMagnitude2 (analog[k], f / f0);
            sum += 10.0 * std::log10 (std::max (product, 1e-30));
        }
    }
    return sum / 32.0;
}

double bandAnalogResponseDb (const float* p, int band, double f, double extraGainDb) noexcept
{
    AnalogSection analog[maxBandSections];
    const int count = designBandAnalog (p, band, extraGainDb, false, analog);
    const double f0 = freqFromParam (p[freqIndex (band)]);
    double product = 1.0;
    for (int k = 0; k < count; ++k)
        product *= magnitudeAt (analog[k], f / f0);
    return 20.0 * std::log10 (std::max (product, 1e-15));
}
std::array<float, 116> rangeCurveParams (const float* p, int band, double& peakDb) noexcept
{
    std::array<float, 116> copy {};
    std::copy (p, p + copy.size(), copy.begin());
    copy[(size_t) gainIndex (band)] = paramFromGain (std::clamp (rangeFromParam (p[rangeBase + band]), -30.0, 30.0));
    copy[gainScaleIndex] = 0.5f;
    peakDb = 0.0;
    for (double f : { freqFromParam (p[freqIndex (band)]), 20.0, 20000.0 })
    {
        const double r = bandAnalogResponseDb (copy.data(), band, f, 0.0);
        if (std::abs (r) > std::abs (peakDb))
            peakDb = r;
    }
    return copy;
}
} // namespace kelv::facet
