// Band design of the DR equaliser modes: cookbook sections, the steep and gentle cascades of the
// EQ 2 style, the matched-magnitude sections of its highest quality, and the EQ curve.

#include "fx/core/PeqDrEngine.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace kelv::peqdr
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr double halfLn2 = 0.34657359027997264;
constexpr double fourOverPiSquared = 0.4052847345693511;

constexpr double lpSteepQ[3][4] = {
    { 1.9834017, 0.74921465, 0, 0 },
    { 2.64303994, 1.08151865, 0.69424474, 0 },
    { 3.57645154, 1.14173281, 1.04471076, 0.65511858 },
};
constexpr double peakSteepOffset[3][4] = { { -0.25, 0.25, 0, 0 }, { -0.475, 0.0, 0.475, 0 }, { -0.775, -0.3, 0.3, 0.775 } };
constexpr double peakSteepWidth[3][4] = { { 1, 1, 0, 0 }, { 1, 1.5707964, 1, 0 }, { 1, 1.5707964, 1.5707964, 1 } };
constexpr double shelfSteepSlope[3][4] = {
    { 2.63044715, 0.61564445, 0, 0 },
    { 5.16122818, 1.10927105, 0.50986731, 0 },
    { 10.31912327, 1.51443529, 0.69403285, 0.5529967 },
};

double sq (double z) noexcept { return z > 0.0 ? std::sqrt (z) : 0.0; }
double sin2 (double x) noexcept
{
    const double s = std::sin (x);
    return s * s;
}

/** Splits a quadratic magnitude polynomial into the r and T of its minimum-phase factor. */
void factor (double P1, double P2, double& r, double& T) noexcept
{
    r = sq (P1);
    const double h = (r + 1.0) / 2.0;
    T = h + sq (h * h + P2);
}

void fromPolynomials (Section& s, double P1, double P2, double N1, double N2, double numeratorScale = 1.0) noexcept
{
    double rd, Td, rn, Tn;
    factor (P1, P2, rd, Td);
    factor (N1, N2, rn, Tn);
    const double k = 1.0 / Td;
    s.a1 = (1.0 - rd) * k;
    s.a2 = -P2 * k * k;
    s.b0 = Tn * k * numeratorScale;
    s.b1 = (1.0 - rn) * k * numeratorScale;
    s.b2 = (-N2 / Tn) * k * numeratorScale;
}

void setIdentity (Section& s) noexcept
{
    s.b0 = 1.0;
    s.b1 = s.b2 = s.a1 = s.a2 = 0.0;
}

bool finiteSection (const Section& s) noexcept
{
    return std::isfinite (s.b0) && std::isfinite (s.b1) && std::isfinite (s.b2) && std::isfinite (s.a1) && std::isfinite (s.a2);
}

void matchedBandPoles (Section& s, double u, double q) noexcept
{
    const double E = std::exp (-pi * u / (2.0 * q));
    const double Kp = q <= 0.5 ? std::cosh (pi * u * sq (1.0 / (4.0 * q * q) - 1.0)) : std::cos (pi * u * sq (1.0 - 1.0 / (4.0 * q * q)));
    s.a1 = -2.0 * E * Kp;
    s.a2 = E * E;
}

void matchedBandPass (Section& s, double u, double q) noexcept
{
    matchedBandPoles (s, u, q);
    const double p1 = sin2 (pi * u / 2.0), p0 = 1.0 - p1;
    const double A0 = std::pow (1.0 + s.a1 + s.a2, 2.0), A1 = std::pow (1.0 - s.a1 + s.a2, 2.0), A2 = -4.0 * s.a2;
    const double R1 = A0 * p0 + A1 * p1 + 4.0 * A2 * p0 * p1;
    const double R2 = A1 - A0 + 4.0 * (p0 - p1) * A2;
    const double B2 = (R1 - R2 * p1) / (4.0 * p1 * p1);
    const double B1 = R2 + 4.0 * (p1 - p0) * B2;
    s.b1 = -std::sqrt (B1) / 2.0;
    s.b0 = (std::sqrt (B2 + B1 / 4.0) - s.b1) / 2.0;
    s.b2 = -s.b0 - s.b1;
}

void matchedNotch (Section& s, double u, double q) noexcept
{
    matchedBandPoles (s, u, q);
    const double c = std::cos (pi * u);
    s.b0 = s.b2 = (1.0 + s.a1 + s.a2) / (2.0 - 2.0 * c);
    s.b1 = -2.0 * c * s.b0;
}

void matchedLowPass (Section& s, double u, double q) noexcept
{
    const double X = u * u, m2 = std::min (u, 0.5);
    double Y = 1.0 / (q * q);
    if (Y >= 1.99 && Y < 2.0)
        Y = 1.99;
    const double m = (Y - 2.0) * std::pow (0.6366197723675814 / u, 2.0);
    const double D0 = (X - 1.0) * (X - 1.0) + X * Y, D1 = std::pow (X - m2 * m2, 2.0) + Y * m2 * m2 * X;
    const double H0 = X * X / D0, H1 = X * X / D1;
    const double K0 = H0 / (H0 - 1.0), K1 = H1 / (H1 - 1.0);
    const double s2 = sin2 (m2 * pi / 2.0);
    const double l = (1.0 / s2 + (K1 - K0) * m - 1.0) / (K0 - K1 * s2);
    const double nn = (m + l) * K0;
    double P1 = m - nn + l, P2 = -l / 4.0, N1 = -nn, N2 = 0.0;
    if (Y < 2.0 && (1.0 - Y / 2.0) * X < 1.0)
    {
        const double t = std::sin (sq (1.0 - Y / 2.0) * u * pi / 2.0), tc = t * t;
        const double Yn = 1.0 / (Y - Y * Y / 4.0), bK = Yn - 1.0;
        P1 = (1.0 - tc) * (1.0 - tc) * bK / (tc * tc * (Yn - H0));
        N1 = H0 * P1;
        P2 = ((P1 - N1 - m) / 4.0) / bK - 1.0 / (4.0 * tc * tc);
        N2 = P2 * Yn + bK / (4.0 * tc * tc);
    }
    fromPolynomials (s, P1, P2, N1, N2);
}

void matchedHighPass (Section& s, double u, double q) noexcept
{
    const double X = u * u, Y = 1.0 / (q * q), m2 = std::min (u, 0.5);
    const double Zc = 0.16425571607494938 / (X * X);
    double P1 = ((X - 1.0) * (X - 1.0) + Y * X) * Zc;
    const double s2 = sin2 (m2 * pi / 2.0);
    double P2 = -0.25 / s2 + ((Zc * s2 * (std::pow (X - m2 * m2, 2.0) + Y * X * m2 * m2) / std::pow (m2, 4.0) - P1) / 4.0) / (1.0 - s2);
    if (Y < 2.0)
    {
        const double bM = 1.0 - Y / 2.0;
        if (bM <= X)
        {
            const double bN = -P1 / 4.0 - 0.25;
            const double r = std::min (1.0, (Y / 2.0 + X - 1.0) * q);
            P2 = r * (P2 - bN) + bN;
        }
        else
        {
            const double t = sin2 ((u / sq (bM)) * pi / 2.0);
            const double Yn = Y - Y * Y / 4.0;
            P2 = -Yn * Zc / 4.0 - 0.25 / (t * t);
            P1 = 2.0 * Zc * t * Yn + 1.0 - P2 * (4.0 - 8.0 * t);
        }
    }
    double rd, Td;
    factor (P1, P2, rd, Td);
    const double k = 1.0 / Td;
    s.a1 = (1.0 - rd) * k;
    s.a2 = -P2 * k * k;
    s.b0 = s.b2 = (sq (Zc) / 2.0) * k;
    s.b1 = -sq (Zc) * k;
}

void matchedPeak (Section& s, double u, double q, double g) noexcept
{
    if (std::abs (g - 1.0) < 0.001)
    {
        setIdentity (s);
        return;
    }
    const double X = u * u, Y = 1.0 / (q * q), W = q * q;
    const double Wr = sq (sq (W + 0.25) + W + 0.5);
    const double by = (X - 1.0) * (X - 1.0), bS = X * g * Y + by;
    const double r1 = bS / (by + X * Y / g);
    double P1, P2, N1, N2;
    if (u >= 1.0)
    {
        const double uq = q / Wr, t = std::sin (uq * pi / 2.0);
        const double xq = X * uq * uq, dq = std::pow (X - uq * uq, 2.0);
        const double r0 = (g * xq * Y + dq) / (dq + xq * Y / g);
        P1 = (1.0 - t * t) * (r0 - 1.0) / (t * t * (r1 - r0));
        N1 = r1 * P1;
        P2 = N2 = 0.0;
    }
    else
    {
        const double sv = sin2 (u * pi / 2.0), i = 1.0 / sv;
        const double t2 = sin2 ((q * u / Wr) * pi / 2.0), g2 = g * g;
        const double e0 = (i - 2.0) * (1.0 - g2) * i + (1.0 - r1);
        const double e1 = (1.0 - g) / t2 + (i * t2 - 2.0) * (1.0 - g2) * i;
        const double ra = e0 / (r1 - g2), rb = e1 / (g - g2);
        const double Dp = (ra - rb) / (1.0 - t2), Fp = rb - t2 * Dp;
        const double Cn = g2 * Dp + (1.0 - g2) / (sv * sv);
        P1 = Fp + 1.0 + Dp;
        P2 = -Dp / 4.0;
        N1 = Fp * g2 + (2.0 * g2 - 2.0) * i + 1.0 + Cn;
        N2 = -Cn / 4.0;
    }
    fromPolynomials (s, P1, P2, N1, N2);
}

/** Frequency of a style-1 band: 20 Hz * 1000^(freq / 65536). */
float style1FrequencyHz (int freq) noexcept { return (float) (20.0 * std::exp2 ((double) freq * 0.00015206580024203624)); }

/** Centre frequency of the band before any limiting. */
double bandFrequency (const EqState& st, int b, double rate) noexcept
{
    const int freq = std::clamp (st.freq[b], 0, 65536);
    if (st.style == 2)
        return std::min ((double) style2FrequencyHz (freq), 0.4999 * rate);
    return style1FrequencyHz (freq);
}
} // namespace

void Section::clearHistory() noexcept
{
    for (int c = 0; c < 2; ++c)
        x1[c] = x2[c] = y1[c] = y2[c] = 0.0;
}

int designTypeOfDrCode (int code) noexcept
{
    static constexpr int types[8] = { 0, 1, 2, 4, 3, 6, 7, 8 };
    return code >= 0 && code < 8 ? types[code] : 0;
}

double designRateOf (const EqState& st, double sampleRate) noexcept
{
    return st.style == 1 && (st.quality == 1 || st.quality == 2) ? 2.0 * sampleRate : sampleRate;
}

void designCookbookSection (Section& s, int type, double A, double t, double sw, double cw) noexcept
{
    s.designType = type;
    switch (type)
    {
        case 1:
        case 2:
        case 3:
        case 4:
        {
            const double alpha = t, a0 = 1.0 + alpha;
            s.a1 = -2.0 * cw / a0;
            s.a2 = (1.0 - alpha) / a0;
            if (type == 1)
            {
                s.b0 = s.b2 = (1.0 - cw) / 2.0 / a0;
                s.b1 = (1.0 - cw) / a0;
            }
            else if (type == 2)
            {
                s.b0 = alpha / a0;
                s.b1 = 0.0;
                s.b2 = -alpha / a0;
            }
            else if (type == 3)
            {
                s.b0 = s.b2 = 1.0 / a0;
                s.b1 = -2.0 * cw / a0;
            }
            else
            {
                s.b0 = s.b2 = (1.0 + cw) / 2.0 / a0;
                s.b1 = -(1.0 + cw) / a0;
            }
            return;
        }
        case 7:
        {
            const double alpha = t, a0 = 1.0 + alpha / A;
            s.b0 = (1.0 + alpha * A) / a0;
            s.b1 = s.a1 = -2.0 * cw / a0;
            s.b2 = (1.0 - alpha * A) / a0;
            s.a2 = (1.0 - alpha / A) / a0;
            return;
        }
        case 6:
        {
            const double h = sw * t, a0 = (A + 1.0) + (A - 1.0) * cw + h;
            s.b0 = A * ((A + 1.0) - (A - 1.0) * cw + h) / a0;
            s.b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cw) / a0;
            s.b2 = A * ((A + 1.0) - (A - 1.0) * cw - h) / a0;
            s.a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cw) / a0;
            s.a2 = ((A + 1.0) + (A - 1.0) * cw - h) / a0;
            return;
        }
        case 8:
        {
            const double h = sw * t, a0 = (A + 1.0) - (A - 1.0) * cw + h;
            s.b0 = A * ((A + 1.0) + (A - 1.0) * cw + h) / a0;
            s.b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cw) / a0;
            s.b2 = A * ((A + 1.0) + (A - 1.0) * cw - h) / a0;
            s.a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cw) / a0;
            s.a2 = ((A + 1.0) - (A - 1.0) * cw - h) / a0;
            return;
        }
        default: setIdentity (s); return;
    }
}

void designMatchedShelf (bool low, double u, double q, double g, Section& s) noexcept
{
    if (std::abs (g - 1.0) < 0.001)
    {
        setIdentity (s);
        return;
    }
    const double M = std::max (g, 1.0 / g), sM = std::sqrt (M), r4 = std::sqrt (sM);
    const double gmin = std::min (g, 1.0), gmax = std::max (g, 1.0);
    const double q2 = q * q, iq = 1.0 / q2 - 2.0, gs = low ? 1.0 / (g * g) : g * g;

    double ub = low ? u * r4 : u / r4;
    const double ub2 = u * u / sM, hA = gmax * ub2, hB = ub2 / gmin;
    const double lo = low ? hB : hA, hi = low ? hA : hB;
    const auto Rz = [&] (double z) { return gs * (hi * z + (hi - z) * (hi - z) * q2) / (lo * z + (lo - z) * (lo - z) * q2); };
    const double Rhi = Rz (1.0);

    double v = -(M + 1.0) / (iq * sM);
    v = v - sq (v * v - 1.0);
    const double z = low ? v / sM : v * sM;
    ub = ub * sq (z);
    const double p = std::min (u / r4, 0.5);

    const double nA = low ? gmax * z : (v / sM) / gmin;
    const double dA = low ? z / gmin : gmax * v / sM;
    const double Rn = gs * ((nA - 1.0) * (nA - 1.0) * q2 + nA) / ((dA - 1.0) * (dA - 1.0) * q2 + dA);
    const double v2 = v * v;
    const double Rv = gs * ((nA - v2) * (nA - v2) * q2 + v2 * nA) / (v2 * dA + (dA - v2) * (dA - v2) * q2);

    const double sp = std::sin (p * pi / 2.0), sb2 = sin2 (ub * pi / 2.0), isv = 1.0 / sin2 (v * pi / 2.0);
    const double gm1 = low ? g - 1.0 : 1.0 - g;

    const double L1 = std::log (((Rv - 1.0) * (Rn - 1.0) * (2.0 - 2.0 * isv) / (Rn - Rv)) * std::sqrt (g) * v / (gm1 * iq * fourOverPiSquared));
    const double Pw = ((hi - lo) * iq * fourOverPiSquared / (hB * hA)) * std::pow (ub, L1 / std::log (v));

    const double G22 = Rz (ub * ub);
    const double A33 = -2.0 / sb2 - Pw / (G22 - 1.0);
    const double ubv = ub / v, G33 = Rz (ubv * ubv), sbv = sin2 (ubv * pi / 2.0);
    const double dG = G33 - G22, H26 = (G22 - 1.0) / (sb2 * sb2), PwDash = A33 - Pw;
    const double T36 = (Rhi * A33 + (Rhi + H26 - 1.0 - PwDash)) / (G22 - Rhi);
    const double T23 = (sb2 * sb2 * (G33 - 1.0) - sbv * sbv * (G22 - 1.0)) / (sb2 * sb2 * sbv * sbv * dG);
    const double D4 = ub < v ? G22 * T23 - H26 : (ub < 1.0 ? G22 * T36 - H26 : 0.0);

    double P1, P2, N1, N2;
    if (q2 > 0.6)
    {
        const double Gp = Rz (p * p), GpDash = Gp / (Gp - 1.0), RhDash = Rhi / (Rhi - 1.0);
        const double iqDash = iq * (fourOverPiSquared / lo - fourOverPiSquared / hi);
        const double c31 = (1.0 / (sp * sp) + (GpDash - RhDash) * iqDash - 1.0) / (RhDash - sp * sp * GpDash);
        const double A21 = ub < v ? T23 : (ub >= 1.0 ? c31 : T36);
        const double c31Dash = -1.0 - (c31 + iqDash) * RhDash;
        const double T15 = -2.0 * ((G33 - 1.0) * sb2 - (G22 - 1.0) * sbv) / (dG * sb2 * sbv);
        const double B32 = ub < v ? G22 * T15 + 2.0 * (G22 - 1.0) / sb2 : (ub >= 1.0 ? c31Dash : PwDash);
        P1 = (ub < v ? T15 : (ub >= 1.0 ? iqDash + c31Dash : A33)) + 1.0 + A21;
        P2 = -A21 / 4.0;
        N1 = B32 + 1.0 + D4;
        N2 = -D4 / 4.0;
    }
    else
    {
        const double wz = sq (lo) * pi / 2.0, E = std::exp (-wz / q);
        const double Kp = q <= 0.5 ? std::cosh (wz * sq (1.0 / q2 - 4.0)) : std::cos (wz * sq (4.0 - 1.0 / q2));
        const double pa = -2.0 * Kp * E, E2 = E * E;
        const double i0 = 1.0 / std::pow (pa + 1.0 + E2, 2.0), A1 = std::pow (1.0 - pa + E2, 2.0);
        const double x = std::min (u, 0.2), Gx = Rz (x * x), sx = std::sin (x * pi / 2.0);
        P1 = A1 * i0;
        P2 = -4.0 * E2 * i0;
        N1 = Rhi * A1 * i0;
        N2 = (((A1 * Gx - Rhi * A1) / (1.0 - sx * sx) + (Gx - 1.0) / (sx * sx * i0)) / 4.0 - 4.0 * E2 * Gx) * i0;
    }
    fromPolynomials (s, P1, P2, N1, N2, low ? g : 1.0);
}

void designMatchedSection (Section& s, int type, double u, double q, double g) noexcept
{
    s.designType = type;
    switch (type)
    {
        case 1: matchedLowPass (s, u, q); break;
        case 2: matchedBandPass (s, u, q); break;
        case 3: matchedNotch (s, u, q); break;
        case 4: matchedHighPass (s, u, q); break;
        case 6: designMatchedShelf (true, u, q, g, s); break;
        case 7: matchedPeak (s, u, q, g); break;
        case 8: designMatchedShelf (false, u, q, g, s); break;
        default: setIdentity (s); break;
    }
}

void designBandOf (const EqState& st, int b, double rate, Band& band) noexcept
{
    const int type = designTypeOfDrCode (st.type[b]);
    band.designType = type;
    for (auto& s : band.sections)
    {
        setIdentity (s);
        s.designType = type;
    }
    if (type == 0 || ! (rate > 0.0))
    {
        band.active = 0;
        band.count = 0;
        return;
    }
    const double gainDb = std::clamp (st.gain[b], -1800, 1800) * 0.01;
    const double w01 = std::clamp (st.width[b], 0, 65536) / 65536.0;
    const double fc = bandFrequency (st, b, rate);
    double w = 2.0 * pi * fc / rate;
    const bool gainType = type == 6 || type == 7 || type == 8;
    band.active = gainType && st.gain[b] == 0 ? (int) (rate / 5.0) : -1;

    if (st.style == 2)
    {
        const double sw = std::sin (w), cw = std::cos (w);
        double A = 1.0, t;
        if (type == 7)
        {
            A = std::pow (10.0, gainDb / 40.0);
            const double Qp = (std::exp (6.90875477931522 * w01) - 1.0) * 0.0999 + 0.1;
            t = sw / (2.0 * Qp);
        }
        else if (type == 6 || type == 8)
        {
            A = std::pow (10.0, gainDb / 40.0);
            t = std::sqrt (std::max (0.0, (A * A + 1.0) / (1.9 * w01 + 0.1) - (A - 1.0) * (A - 1.0)));
        }
        else
            t = sw / (2.0 * (w01 * 18.9 + 0.1));
        designCookbookSection (band.sections[0], type, A, t, sw, cw);
        band.count = 1;
        return;
    }

    const int order = std::clamp (st.order[b], -3, 3);
    const int n = std::abs (order) + 1;
    const bool steep = order < 0, matched = st.quality == 3;
    band.count = n;
    for (int i = 0; i < n; ++i)
    {
        auto& s = band.sections[i];
        double wi = w, f = fc, A = 1.0, t = 0.0, q = 1.0, sectionDb = 0.0;
        if (type == 1 || type == 4)
        {
            wi = std::min (w, 3.138451099395752);
            const double qBase = std::pow (1.0 - w01, 3.0) * 9.9 + 0.1;
            double qDash = order == 0 ? qBase : (double) (float) std::pow (qBase, 1.0 / n);
            if (steep)
                qDash *= lpSteepQ[n - 2][i];
            q = 0.7071067811865476 * qDash;
            t = std::sin (wi) / (2.0 * q);
        }
        else if (type == 2 || type == 3)
        {
            wi = std::min (w, 3.138451099395752);
            const float scale = 0.7079458f * std::sqrt ((float) n);
            const float bw = (float) (0.1 + 4.9 * w01);
            const double BW = type == 2 ? (double) (bw * scale) : (double) (bw / scale);
            const double N = BW * halfLn2;
            const double arg = N * wi / std::sin (wi);
            t = std::abs (arg) <= 1e-12 ? 0.0 : std::sin (wi) * std::sinh (arg);
            q = 1.0 / (2.0 * std::sinh (N));
        }
        else if (type == 7 && ! steep)
        {
            wi = std::min (w, 2.1991147994995117);
            A = std::pow (10.0, gainDb / (40.0 * n));
            const double BW = 0.1 + 4.9 * w01;
            t = std::sin (wi) * std::sinh (halfLn2 * BW * wi / std::sin (wi));
            q = 1.0 / (2.0 * std::sinh (halfLn2 * BW));
            sectionDb = gainDb / n;
        }
        else if (type == 7)
        {
            const double BW = 0.1 + 4.9 * w01;
            f = fc * std::exp2 (peakSteepOffset[n - 2][i] * BW / n);
            const double BWi = peakSteepWidth[n - 2][i] * BW / n;
            const double fraction = order == -1 ? 0.32125 - 0.01 * (BWi - 1.0) : (order == -2 ? 0.2442 : 0.214445);
            const double di = fraction * gainDb;
            A = std::pow (10.0, di / 20.0);
            wi = std::min (2.5132741928100586, 2.0 * pi * f / rate);
            t = std::sin (wi) * std::sinh (halfLn2 * BWi * wi / std::sin (wi));
            q = 1.0 / (2.0 * std::sinh (halfLn2 * BWi));
            sectionDb = 2.0 * di;
        }
        else
        {
            wi = std::min (w, 3.138451099395752);
            A = std::pow (10.0, gainDb / (40.0 * n));
            double S = (1.0 - w01) * 1.7192982456140353 + 1.0 / 3.0;
            if (steep)
                S *= shelfSteepSlope[n - 2][i];
            // Steep slopes can ask for more than a biquad can give: keep the section stable.
            const double Y = std::sqrt (std::max (1e-4, (A + 1.0 / A) * (1.0 / S - 1.0) + 2.0));
            t = std::sqrt (A) * Y;
            q = 1.0 / Y;
            sectionDb = gainDb / n;
        }

        if (matched)
        {
            const double u = (double) (float) (2.0 * f / rate);
            const double g = std::pow (10.0, sectionDb / 20.0);
            designMatchedSection (s, type, u, (double) (float) q, g);
            if (finiteSection (s))
                continue;
        }
        designCookbookSection (s, type, A, t, std::sin (wi), std::cos (wi));
    }
}

double Engine::responseDb (const EqState& st, double sampleRate, double hz) noexcept
{
    if (! (sampleRate > 0.0))
        return 0.0;
    const double designRate = designRateOf (st, sampleRate);
    const double f = hz < 1.0 ? 1.0 : std::min (hz, 0.499 * sampleRate);
    const double w = 2.0 * pi * f / designRate;
    double result = st.style == 1 ? st.main / 100.0 : 20.0 * std::log10 (std::max (1e-9, (double) mainGainStyle2 (st.main)));
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
    Band band;
    for (int b = 0; b < 7; ++b)
    {
        if (st.style == 1 && ((st.mask >> b) & 1) == 0)
            continue;
        designBandOf (st, b, designRate, band);
        for (int i = 0; i < band.count; ++i)
        {
            const auto& s = band.sections[i];
            const auto h = (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
            result += 20.0 * std::log10 (std::max (1e-9, std::abs (h)));
        }
    }
    return result;
}

void Engine::linearResponse (const EqState& st, double sampleRate, int n, float* out) noexcept
{
    const double designRate = designRateOf (st, sampleRate);
    Band bands[7];
    bool takesPart[7] {}, snaps[7] {};
    double snapHz[7] {};
    for (int b = 0; b < 7; ++b)
    {
        designBandOf (st, b, designRate, bands[b]);
        takesPart[b] = ((st.mask >> b) & 1) != 0 && bands[b].designType != 0;
        snaps[b] = st.width[b] < 8192 && (st.type[b] == 2 || st.type[b] == 4 || st.type[b] == 6);
        snapHz[b] = bandFrequency (st, b, designRate);
    }
    double previous = 0.0;
    for (int i = 0; i <= n / 2; ++i)
    {
        const double fi = std::max (0.1, i * sampleRate / n);
        double dB = 0.0;
        if (fi <= 0.4999 * designRate)
        {
            double f = fi;
            for (int b = 0; b < 7; ++b)
                if (snaps[b] && snapHz[b] > previous && snapHz[b] <= fi)
                {
                    f = snapHz[b];
                    break;
                }
            previous = f;
            const double w = 2.0 * pi * f / designRate;
            const std::complex<double> z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
            double product = 1.0;
            for (int b = 0; b < 7; ++b)
                if (takesPart[b])
                    for (int k = 0; k < bands[b].count; ++k)
                    {
                        const auto& s = bands[b].sections[k];
                        product *= std::norm ((s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2));
                    }
            dB = std::clamp (10.0 * std::log10 (product), -18000.0, 18000.0);
            if (std::isnan (dB))
                dB = 0.0;
        }
        // Six dB count as a factor of two.
        const double m = dB / 6.0;
        double mag;
        if (dB < -100.0)
            mag = 0.0;
        else if (dB > 100.0)
            mag = std::exp2 (m);
        else
        {
            const double a = std::abs (m), whole = std::floor (a), fr = a - whole;
            const double poly = (((fr * 0.079064658211 + 0.224328091473) * fr + 0.69659850257) * fr + 0.999862219597);
            mag = std::ldexp (poly, (int) whole);
            if (m < 0.0)
                mag = 1.0 / mag;
        }
        out[i] = (float) mag;
    }
    if (n >= 2)
        out[n / 2] = out[n / 2 - 1];
}

std::vector<float> Engine::linearResponse (double rate, int n) const
{
    std::vector<float> out ((size_t) std::max (0, n / 2 + 1));
    if (n >= 2)
        linearResponse (state, rate, n, out.data());
    return out;
}
} // namespace kelv::peqdr
