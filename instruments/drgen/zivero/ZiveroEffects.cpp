#include "instruments/drgen/zivero/ZiveroEffects.h"

#include "fx/dsp/ClassicMath.h"
#include "instruments/drgen/zivero/ZiveroTables.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
    constexpr float pi = 3.14159265358979f;

    float frac (float x) { return x - std::floor (x); }

    /** The library's tangent with the nearest-value rounding mode, whatever mode the caller runs in. */
    float tanNearest (float x) { return (float) std::tan ((double) x); }

    float tanhApprox (float v)
    {
        v = std::clamp (v, -5.0f, 5.0f);
        const float v2 = v * v, v4 = v2 * v2, v6 = v4 * v2;
        return v * (v6 + 378.0f * v4 + 17325.0f * v2 + 135135.0f) / (28.0f * v6 + 3150.0f * v4 + 62370.0f * v2 + 135135.0f);
    }

    /** RBJ low-pass or high-pass with the given alpha; coefficients b0 b1 b2 a1 a2 (a1, a2 to subtract). */
    void rbj (float* c, double fc, double fs, double alpha, bool high)
    {
        const double w = 2.0 * 3.141592653589793 * fc / fs;
        const double cw = std::cos (w), a = alpha * std::sin (w);
        const double n = 1.0 / (1.0 + a);
        if (high)
        {
            c[0] = (float) ((1.0 + cw) * 0.5 * n);
            c[1] = (float) (-(1.0 + cw) * n);
        }
        else
        {
            c[0] = (float) ((1.0 - cw) * 0.5 * n);
            c[1] = (float) ((1.0 - cw) * n);
        }
        c[2] = c[0];
        c[3] = (float) (-2.0 * cw * n);
        c[4] = (float) ((1.0 - a) * n);
    }

    float biquad (const float* c, float* s, float x)
    {
        const float y = c[0] * x + c[1] * s[0] + c[2] * s[1] - c[3] * s[2] - c[4] * s[3];
        s[1] = s[0];
        s[0] = x;
        s[3] = s[2];
        s[2] = y;
        return y;
    }

    float catmullRom (const std::vector<float>& line, int write, int mask, float delay)
    {
        const int n = (int) delay;
        const float f = delay - (float) n;
        const float y0 = line[(size_t) ((write - n) & mask)], y1 = line[(size_t) ((write - n - 1) & mask)];
        const float ym = line[(size_t) ((write - n + 1) & mask)], y2 = line[(size_t) ((write - n - 2) & mask)];
        const float k1 = (y1 - ym) * 0.5f, k2 = ym - 2.5f * y0 + 2.0f * y1 - 0.5f * y2, k3 = 1.5f * (y0 - y1) + 0.5f * (y2 - ym);
        return ((k3 * f + k2) * f + k1) * f + y0;
    }

    std::uint32_t nextSeed (std::uint32_t& seed) { return seed = seed * 196314165u + 907633515u; }

    float lerpTable (const float* t, int count, float at)
    {
        at = std::clamp (at, 0.0f, (float) (count - 1));
        const int i = std::min ((int) at, count - 2);
        const float f = at - (float) i;
        return t[i] + (t[i + 1] - t[i]) * f;
    }
} // namespace

// ---- chorus ------------------------------------------------------------------------------------

ZiveroChorus::ZiveroChorus()
{
    lines[0].assign (32768, 0.0f);
    lines[1].assign (32768, 0.0f);
}

void ZiveroChorus::prepare (double sampleRate)
{
    fs = (float) sampleRate;
    piOverFs = pi / fs;
    smooth = 1.0f - vendorPow (0.1f, 20.0f / fs);
    fadeStep = 200.0f / fs;
    const float t = tanNearest (50.0f * pi / fs);
    hpB0 = 1.0f / (1.0f + t);
    hpB1 = -hpB0;
    hpFeedback = (1.0f - t) / (1.0f + t);
    rbj (bq, 7000.0, fs, 1.0 / (2.0 * 0.707), false);
    const float tl = tanNearest (7000.0f * pi / fs);
    lpB0 = tl / (1.0f + tl);
    lpFeedback = (1.0f - tl) / (1.0f + tl);
}

void ZiveroChorus::setMode (float x)
{
    const int m = std::clamp ((int) (3.0f * x + 0.5f), 0, 3);
    if (m != mode)
    {
        pendingMode = m;
        fadeState = 2;
    }
}

void ZiveroChorus::setNoise (float x)
{
    noiseLevel = 0.25f * 0.0125f * x * x * x;
    gateThreshold = 8.0f * noiseLevel;
}

void ZiveroChorus::startMode() noexcept
{
    struct Row
    {
        bool sine;
        float rate, base, depth, offset;
    };
    static constexpr Row rows[4] = { {}, { false, 0.4f, 0.00108f, 0.00415f, 0.5f }, { false, 0.6f, 0.00108f, 0.00415f, 0.5f },
                                     { true, 8.0f, 0.00285f, 0.00052f, 0.028611112f } };
    const auto& r = rows[mode];
    increment = r.rate / fs;
    sine = r.sine;
    offset = r.offset;
    base = r.base;
    depth = r.depth;
    wetGain = 1.0f;
    const float t = tanNearest (0.5f * pi / fs);
    hpB0 = 1.0f / (1.0f + t);
    hpB1 = -hpB0;
    hpFeedback = (1.0f - t) / (1.0f + t);
}

void ZiveroChorus::processStage (float& left, float& right, bool extended) noexcept
{
    if (fadeState == 0)
    {
        if (mode != 0)
            process (left, right, extended);
        return;
    }
    float l = left, r = right;
    if (mode != 0)
        process (l, r, extended);
    const float w = std::max (0.0f, fadeLevel);
    left = l * w + left * (1.0f - w);
    right = r * w + right * (1.0f - w);
    if (fadeState == 2)
    {
        fadeLevel -= fadeStep;
        if (fadeLevel < 0.0f)
        {
            fadeLevel = -1.0f;
            fadeState = 1;
            mode = pendingMode;
            if (mode != 0)
                startMode();
        }
    }
    else
    {
        fadeLevel += fadeStep;
        if (fadeLevel > 1.0f)
        {
            fadeLevel = 1.0f;
            fadeState = 0;
        }
    }
}

void ZiveroChorus::process (float& left, float& right, bool extended) noexcept
{
    const float m = (left + right) * 0.5f;
    const auto tri = [] (float q) { return q < 0.25f ? 2.0f * q + 0.5f : q < 0.75f ? 1.5f - 2.0f * q : 2.0f * q - 1.5f; };
    const float phaseRight = frac (phase + offset);
    float lv, rv;
    if (sine)
    {
        lv = (dsp::sinf (2.0f * pi * phase) + 1.0f) * 0.5f;
        rv = (dsp::sinf (2.0f * pi * phaseRight) + 1.0f) * 0.5f;
    }
    else
    {
        lv = tri (phase);
        rv = tri (phaseRight);
    }
    delayLeft += (depth * lv + base - delayLeft) * smooth;
    delayRight += (depth * rv + base - delayRight) * smooth;
    phase = frac (phase + increment);

    float out[2];
    const float lfo[2] = { lv, rv };
    const float delays[2] = { delayLeft, delayRight };
    float noise[2] = { 0.0f, 0.0f };
    const bool withNoise = extended && noiseLevel > 0.0f;
    if (withNoise)
    {
        for (int c = 0; c < 2; ++c)
            noise[c] = (float) (std::int32_t) nextSeed (noiseSeed[c]) * 4.656613e-10f;
        if (--noiseCounter <= 0)
        {
            noiseCounter = 16;
            const float w = 2.0f * pi * 6500.0f / fs;
            const float alpha = 2.0f * dsp::sinf (w), cw = dsp::cosf (w);
            for (int c = 0; c < 2; ++c)
            {
                const float A = 2.0f * lfo[c] + 1.0f;
                const float d = 1.0f + alpha / A;
                auto* k = noiseCoef[c];
                k[0] = (1.0f + alpha * A) / d;
                k[1] = -2.0f * cw / d;
                k[2] = (1.0f - alpha * A) / d;
                k[3] = -k[1];
                k[4] = -(1.0f - alpha / A) / d;
            }
        }
    }
    for (int c = 0; c < 2; ++c)
    {
        float x = hpB0 * m + hpB1 * hpX[c] + hpFeedback * hpY[c];
        hpX[c] = m;
        hpY[c] = x;
        x = biquad (bq, bqState[c][0], x);
        x = biquad (bq, bqState[c][1], x);
        lines[c][(size_t) writeIndex] = x;
        float y = catmullRom (lines[c], writeIndex, 32767, delays[c] * fs);
        if (withNoise)
        {
            auto* k = noiseCoef[c];
            auto* s = noiseState[c];
            const float n = k[0] * noise[c] + k[1] * s[0] + k[2] * s[1] + k[3] * s[2] + k[4] * s[3];
            s[1] = s[0];
            s[0] = noise[c];
            s[3] = s[2];
            s[2] = n;
            y += n * noiseLevel;
        }
        const float lp = lpB0 * y + lpB0 * lpX[c] + lpFeedback * lpY[c];
        lpX[c] = y;
        lpY[c] = lp;
        out[c] = lp;
    }
    writeIndex = (writeIndex + 1) & 32767;
    mix += (0.5f - mix) * smooth;
    level += (1.0f - level) * smooth;
    const float dryGain = std::sqrt (1.0f - mix), wetMix = std::sqrt (mix) * wetGain;
    float l = m * dryGain + out[0] * wetMix, r = m * dryGain + out[1] * wetMix;
    if (extended && gateOn)
    {
        if (std::abs (l) >= gateThreshold || std::abs (r) >= gateThreshold)
        {
            gateGain = 1.0f;
            gateCounter = gateHold;
        }
        if (gateCounter >= 1)
            --gateCounter;
        else
            gateGain *= 0.99965197f;
        l *= gateGain;
        r *= gateGain;
    }
    left = l * level;
    right = r * level;
}

// ---- saturation --------------------------------------------------------------------------------

void ZiveroSaturator::prepare (double sampleRate) { smooth = 1.0f - vendorPow (0.1f, 20.0f / (float) sampleRate); }

void ZiveroSaturator::process (float& left, float& right) noexcept
{
    drive += (target - drive) * smooth;
    const float n = 3.0f * tanhApprox (drive);
    if (n == 0.0f)
    {
        left = right = 0.0f;
        previous[0] = previous[1] = 0.0f;
        return;
    }
    float* io[2] = { &left, &right };
    for (int c = 0; c < 2; ++c)
    {
        const float u = 3.0f * drive * *io[c];
        if (! antiderivative)
            *io[c] = tanhApprox (u) / n;
        else
        {
            const float p = previous[c];
            if (std::abs (u - p) >= 0.001f)
            {
                const auto coshOf = [] (double v) {
                    v = std::abs (v);
                    return v < 6.103515625e-05 ? 1.0 : v >= 36.1236 ? std::exp (v) * 0.5 : std::cosh (v);
                };
                *io[c] = (float) (std::log (coshOf (u) / coshOf (p)) / (double) (u - p)) / n;
            }
            else
                *io[c] = std::tanh ((u + p) * 0.5f) / n;
            previous[c] = u;
        }
    }
}

// ---- equaliser ---------------------------------------------------------------------------------

ZiveroEq::ZiveroEq()
{
    const int types[3] = { 5, 6, 8 };
    for (int b = 0; b < 3; ++b)
    {
        bands[b].type = types[b];
        bands[b].design();
    }
    for (int i = 100; i <= 109; ++i)
        setParameter (i, 0.5f);
    on = false;
}

void ZiveroEq::setParameter (int index, float x)
{
    stored[index - 100] = x;
    if (index == 100)
    {
        on = x >= 0.5f;
        return;
    }
    const int k = index - 101, kind = k / 3, band = k % 3;
    auto& b = bands[band];
    if (kind == 0)
        b.q = 0.28f * dsp::powf (13.0f, dsp::powf (x, 1.28f));
    else if (kind == 1)
        b.gain = 32.0f * x - 16.0f;
    else
        b.frequency = 20.0f * dsp::powf (2.0f, 10.036174f * x);
    b.design();
}

void ZiveroEq::prepare (double sampleRate)
{
    for (auto& b : bands)
        if (b.sampleRate != sampleRate)
        {
            b.sampleRate = sampleRate;
            b.design();
        }
}

void ZiveroEq::process (float& left, float& right) noexcept
{
    float* io[2] = { &left, &right };
    for (auto& b : bands)
        for (int c = 0; c < 2; ++c)
        {
            const float x = *io[c];
            const float y = b.b0 * x + b.b1 * b.x[c][0] + b.b2 * b.x[c][1] - b.a1 * b.y[c][0] - b.a2 * b.y[c][1];
            b.x[c][1] = b.x[c][0];
            b.x[c][0] = x;
            b.y[c][1] = b.y[c][0];
            b.y[c][0] = y;
            *io[c] = y;
        }
}

void ZiveroEq::Band::design()
{
    const double G = std::pow (10.0, 0.05 * gain);
    if (std::abs (G - 1.0) < 0.001)
    {
        a1 = a2 = 0.0f;
        b0 = 1.0f;
        b1 = b2 = 0.0f;
        return;
    }
    const double v = 2.0 * frequency / sampleRate;
    const double Q = q;
    const auto S = [] (double x) { return std::sin (x * 3.141592653589793 / 2.0); };
    const auto sq = [] (double x) { return x <= 0.0 ? 0.0 : std::sqrt (x); };
    const double Q2 = Q * Q, iQ = 1.0 / Q2;
    double A0, B0, A2, B2;
    if (type == 6)
    {
        const double r = sq (Q2 + 0.5 + sq (Q2 + 0.25));
        if (v < 1.0)
        {
            const double s = S (v) * S (v), t = S (v * Q / r) * S (v * Q / r), d = (v * v - 1.0) * (v * v - 1.0), P = 1.0 / s;
            const double M = (v * v * G * iQ + d) / (v * v * iQ / G + d), U = (1.0 - G * G) * P;
            double X = ((P * t - 2.0) * U + (1.0 - G) / t) / (G - G * G);
            const double Y = (((1.0 - M) + (P - 2.0) * U) / (M - G * G) - X) / (1.0 - t);
            X = X - t * Y;
            const double Z = Y * G * G + (1.0 - G * G) / (s * s);
            A0 = X + 1.0 + Y;
            B0 = X * G * G + (2.0 * G * G - 2.0) * P + 1.0 + Z;
            A2 = -Y / 4.0;
            B2 = -Z / 4.0;
        }
        else
        {
            const double w = Q / r, sw = S (w), d = (v * v - 1.0) * (v * v - 1.0), e = (v * v - w * w) * (v * v - w * w), h = w * w * v * v;
            const double N1 = (v * v * G * iQ + d) / (v * v * iQ / G + d), N2 = (G * h * iQ + e) / (h * iQ / G + e);
            const double K = (N2 - 1.0) * (1.0 - sw * sw) / ((N1 - N2) * sw * sw);
            A0 = K;
            B0 = N1 * K;
            A2 = B2 = 0.0;
        }
    }
    else
    {
        const bool low = type == 5;
        const double m = std::max (G, 1.0 / G), r1 = sq (m), r2 = sq (r1);
        const double F = low ? r2 * v : v / r2;
        const double Gx = std::max (G, 1.0), iGn = 1.0 / std::min (G, 1.0);
        const double P1 = low ? F * F / m * Gx : F * F * iGn, P2 = low ? F * F / m * iGn : F * F * Gx, H = low ? 1.0 / (G * G) : G * G;
        const auto Mag = [&] (double x) { return ((P1 * x + (P1 - x) * (P1 - x) * Q2) * H) / (x * P2 + (P2 - x) * (P2 - x) * Q2); };
        const double D1 = (((P1 - 1.0) * (P1 - 1.0) * Q2 + P1) * H) / ((P2 - 1.0) * (P2 - 1.0) * Q2 + P2);
        if (Q2 <= 0.6)
        {
            const double W = std::min (v, 0.2), sw = S (W), D2 = Mag (W * W);
            const double phi = sq (P2) * 3.141592653589793 / 2.0, E = std::exp (-phi / Q);
            const double Cp = Q <= 0.5 ? std::cosh (phi * sq (iQ - 4.0)) : std::cos (phi * sq (4.0 - iQ));
            const double p1 = -2.0 * Cp * E, p2 = E * E;
            const double A1s = (1.0 - p1 + p2) * (1.0 - p1 + p2), iA = 1.0 / ((1.0 + p1 + p2) * (1.0 + p1 + p2));
            A0 = A1s * iA;
            B0 = D1 * A1s * iA;
            A2 = -4.0 * p2 * iA;
            B2 = (-4.0 * D2 * p2 + ((D2 - 1.0) / (sw * sw * iA) + (A1s * D2 - D1 * A1s) / (1.0 - sw * sw)) * 0.25) * iA;
        }
        else
        {
            const double k = iQ - 2.0;
            double y = -(m + 1.0) / (k * r1);
            y = y - sq (y * y - 1.0);
            const double x = (low ? 1.0 / r1 : r1) * y;
            const double z = sq (x) * F, s2 = S (z) * S (z), D3 = Mag (z * z);
            double a1v, b1v, a2v, b2v;
            if (z < y)
            {
                const double rho = z / y, sr = S (rho) * S (rho), D4 = Mag (rho * rho), u1 = D3 - 1.0, u2 = D4 - 1.0, den = (D4 - D3) * s2 * sr;
                a1v = -2.0 * (u2 * s2 - u1 * sr) / den;
                b1v = D3 * a1v + 2.0 * u1 / s2;
                a2v = (u2 * s2 * s2 - sr * sr * u1) / (sr * s2 * den);
                b2v = D3 * a2v - u1 / (s2 * s2);
            }
            else if (z < 1.0)
            {
                const double q1 = low ? Gx * x : iGn * y / r1, q2 = low ? iGn * x : Gx * y / r1;
                const double D5 = ((y * y * q1 + (q1 - y * y) * (q1 - y * y) * Q2) * H) / (y * y * q2 + (q2 - y * y) * (q2 - y * y) * Q2);
                const double D6 = (((q1 - 1.0) * (q1 - 1.0) * Q2 + q1) * H) / ((q2 - 1.0) * (q2 - 1.0) * Q2 + q2);
                const double j = 1.0 / (S (y) * S (y)), sigma = low ? G - 1.0 : 1.0 - G;
                const double lambda = std::log (sq (G) * y * ((D5 - 1.0) * (D6 - 1.0) * (2.0 - 2.0 * j)) / (D6 - D5) / (k * 0.4052847345693511 * sigma));
                const double eps = std::pow (z, lambda / std::log (y)) * ((P1 - P2) * (iQ - 2.0) * 0.4052847345693511 / (P2 * P1));
                a1v = -2.0 / s2 - eps / (D3 - 1.0);
                const double tau = (D3 - 1.0) / (s2 * s2);
                b1v = a1v - eps;
                a2v = (D1 * a1v + ((tau + D1) - 1.0 - b1v)) / (D3 - D1);
                b2v = D3 * a2v - tau;
            }
            else
            {
                const double c0 = (iQ - 2.0) * (0.4052847345693511 / P2 - 0.4052847345693511 / P1);
                const double nu = ((P1 - 1.0) * (P1 - 1.0) * Q2 + P1) * H, de = 1.0 / ((P2 - 1.0) * (P2 - 1.0) * Q2 + P2);
                const double W = std::min (low ? F / r1 : F, 0.5), sf = S (W), D7 = Mag (W * W);
                const double e1 = 1.0 / (D1 - 1.0), e2 = 1.0 / (D7 - 1.0);
                a2v = ((1.0 / (sf * sf) + (D7 * e2 - D1 * e1) * c0) - 1.0) / (D1 * e1 - e2 * sf * sf * D7);
                b1v = -(e1 * de * (c0 + a2v) * nu) - 1.0;
                a1v = c0 + b1v;
                b2v = 0.0;
            }
            A0 = a1v + 1.0 + a2v;
            B0 = b1v + 1.0 + b2v;
            A2 = -a2v / 4.0;
            B2 = -b2v / 4.0;
        }
    }
    const double sA = sq (A0), sB = sq (B0), hA = (sA + 1.0) / 2.0, hB = (sB + 1.0) / 2.0;
    const double n = 1.0 / (hA + sq (hA * hA + A2)), nB = hB + sq (hB * hB + B2), sc = type == 5 ? G * n : n;
    const double c[5] = { (1.0 - sA) * n, -A2 * n * n, sc * nB, (1.0 - sB) * sc, -(B2 / nB) * sc };
    // A design that breaks down numerically leaves the band flat rather than unstable.
    for (double x : c)
        if (! std::isfinite (x))
        {
            a1 = a2 = 0.0f;
            b0 = 1.0f;
            b1 = b2 = 0.0f;
            return;
        }
    a1 = (float) c[0];
    a2 = (float) c[1];
    b0 = (float) c[2];
    b1 = (float) c[3];
    b2 = (float) c[4];
}

// ---- delay -------------------------------------------------------------------------------------

ZiveroDelay::ZiveroDelay()
{
    main.assign (262144, 0.0f);
    for (auto& a : aux)
        a.assign (262144, 0.0f);
    loop.assign (32768, 0.0f);
    for (int i = 110; i <= 120; ++i)
        setParameter (i, 0.5f);
}

void ZiveroDelay::clear()
{
    std::fill (main.begin(), main.end(), 0.0f);
    for (auto& a : aux)
        std::fill (a.begin(), a.end(), 0.0f);
    std::fill (loop.begin(), loop.end(), 0.0f);
    svfLow = svfBand = 0.0f;
    bqX[0] = bqX[1] = bqY[0] = bqY[1] = 0.0f;
    dcX = dcY = envelope = 0.0f;
    toneX[0] = toneX[1] = toneY[0] = toneY[1] = 0.0f;
    currentTime = 0.0f;
    fading = false;
}

void ZiveroDelay::prepare (double sampleRate)
{
    fs = sampleRate;
    controlPeriod = std::max (1, (int) (sampleRate * 0.002));
    const float t = tanNearest (10.0f * pi / 44100.0f);
    dcB0 = 1.0f / (1.0f + t);
    dcFeedback = (1.0f - t) / (1.0f + t);
    setTone (stored[10]);
    currentTime = 0.0f;
}

void ZiveroDelay::setTone (float x)
{
    static const float lowPass[5] = { 270, 480, 1300, 7000, 22000 }, highPass[5] = { 20, 90, 400, 1300, 4200 };
    toneHigh = x >= 0.5f;
    const float fc = toneHigh ? lerpTable (highPass, 5, 7.9998f * (x - 0.5f)) : lerpTable (lowPass, 5, 7.9998f * x);
    const float t = tanNearest (pi * std::min (fc, (float) fs * 0.49f) / (float) fs);
    if (toneHigh)
    {
        toneB0 = 1.0f / (1.0f + t);
        toneB1 = -toneB0;
    }
    else
        toneB0 = toneB1 = t / (1.0f + t);
    toneFeedback = (1.0f - t) / (1.0f + t);
}

void ZiveroDelay::setParameter (int index, float x)
{
    static const float S[18] = { 1.0f / 64, 1.0f / 32, 1.0f / 24, 3.0f / 64, 1.0f / 16, 1.0f / 12, 3.0f / 32, 1.0f / 3, 1.0f / 8,
                                 1.0f / 6,  3.0f / 16, 1.0f / 4,  1.0f / 3,  3.0f / 8,  1.0f / 2,  2.0f / 3,  3.0f / 4, 1.0f };
    stored[index - 110] = x;
    switch (index)
    {
        case 110: on = x >= 0.5f; break;
        case 111: sync = x >= 0.5f; break;
        case 112: amount = x; break;
        case 113:
            syncedTime = 4.0f * S[std::clamp ((int) (17.0f * x + 0.5f), 0, 17)];
            freeTime = 0.01f + 0.49f * x;
            break;
        case 114: rightTap = x; break;
        case 115: feedback = x; break;
        case 116: control = x; break;
        case 117: filterType = std::clamp ((int) (3.0f * x + 0.5f), 0, 3); break;
        case 118:
            a = (x + 1.0f) / 2.0f;
            b = 1.0f - a;
            break;
        case 119: blur = x; break;
        case 120: setTone (x); break;
        default: break;
    }
}

float ZiveroDelay::read (const std::vector<float>& line, float delay) const noexcept
{
    const int mask = (int) line.size() - 1;
    const int n = (int) delay;
    const float f = delay - (float) n;
    const float y0 = line[(size_t) ((mainWrite - n) & mask)], y1 = line[(size_t) ((mainWrite - n - 1) & mask)];
    return y0 + (y1 - y0) * f;
}

void ZiveroDelay::process (float& left, float& right) noexcept
{
    if (! on)
        return;
    // Control step: take a new time or right tap, cross-fading between two read slots.
    if (++controlCounter >= controlPeriod)
    {
        controlCounter = 0;
        const float t = std::clamp (sync ? (float) (syncedTime * 60.0 / std::max (tempo, 1.0)) : freeTime, 0.0005f, 5.0f);
        const auto lengths = [this] (int slot, float time, float r) {
            slotTime[slot] = time;
            slotTap[slot] = r;
            slotLength[slot] = std::min ((float) fs * time + 1.0f, 262000.0f);
            slotRight[slot] = (1.0f - r / 2.0f) * (slotLength[slot] - 0.9999f) + 1.0f;
        };
        if (currentTime == 0.0f)
        {
            lengths (0, t, rightTap);
            lengths (1, t, rightTap);
            currentTime = t;
            active = 0;
            w0 = 1.0f;
            w1 = 0.0f;
        }
        else if ((t != slotTime[active] || rightTap != slotTap[active]) && ! fading)
        {
            lengths (1 - active, t, rightTap);
            currentTime = t;
            fading = true;
            fadeCounter = 0;
        }
    }
    if (fading)
    {
        ++fadeCounter;
        const float u = (float) fadeCounter * 0.001f;
        const float oldWeight = 1.0f - u, newWeight = u;
        w0 = active == 0 ? oldWeight : newWeight;
        w1 = active == 0 ? newWeight : oldWeight;
        if (fadeCounter >= 1000)
        {
            active = 1 - active;
            w0 = active == 0 ? 1.0f : 0.0f;
            w1 = 1.0f - w0;
            fading = false;
        }
    }
    const auto mixed = [this] (const std::vector<float>& line, float scale0, float scale1) {
        return read (line, scale0) * w0 + read (line, scale1) * w1;
    };

    // Feedback filter design every fourth sample.
    if (++filterCounter >= 4)
    {
        filterCounter = 0;
        static const float lowTable[5] = { 270, 480, 1300, 7000, 22000 }, highTable[5] = { 20, 90, 400, 1300, 4200 };
        const float z = std::clamp (control, 0.0f, 1.0f);
        if (filterType <= 1)
        {
            const float fc = filterType == 0 ? lerpTable (lowTable, 5, 3.999f * z) : lerpTable (highTable, 5, 3.999f * z);
            svfF = 2.0f * dsp::sinf (pi * std::min (fc * 0.5f / (float) fs, 0.25f));
            svfQ = std::min ({ 2.0f, 2.0f / svfF - svfF / 2.0f, 2.0f });
        }
        else if (filterType == 2)
        {
            const float fc = lerpTable (lowTable, 5, 3.279918f * z);
            const float w = 6.283f * fc / (float) fs;
            const float alpha = 0.125f * dsp::sinf (w) / 0.01f;
            bqB0 = alpha / (1.0f + alpha);
            bqB2 = -bqB0;
            bqA1 = 2.0f * dsp::cosf (w) / (1.0f + alpha);
            bqA2 = -(1.0f - alpha) / (1.0f + alpha);
        }
    }

    const float tap = mixed (main, slotLength[0], slotLength[1]);
    const float fbIn = feedback * tap / 1.0029618f;
    const float dc = dcB0 * fbIn - dcB0 * dcX + dcFeedback * dcY;
    dcX = fbIn;
    dcY = dc;
    float y = dc + (left + right) * 0.5f * amount;
    if (filterType <= 1)
    {
        float sum = 0.0f;
        for (int pass = 0; pass < 2; ++pass)
        {
            svfLow += svfF * svfBand;
            const float high = y - svfLow - svfQ * svfBand;
            svfBand += svfF * high;
            svfBand = std::clamp (svfBand, -3.0f, 3.0f);
            svfBand -= svfBand * svfBand * svfBand / 27.0f;
            sum += filterType == 0 ? svfLow : high;
        }
        y = sum * 0.5f;
    }
    else
    {
        const float out = bqB0 * y + bqB2 * bqX[1] + bqA1 * bqY[0] + bqA2 * bqY[1];
        bqX[1] = bqX[0];
        bqX[0] = y;
        bqY[1] = bqY[0];
        bqY[0] = out;
        y = out;
    }
    const float v = 0.1f * y;
    const float s = v < -3.0f ? -1.0f : v > 3.0f ? 1.0f : v * (v * v + 27.0f) / (9.0f * v * v + 27.0f);
    y = 10.029618f * s;
    const float magnitude = std::abs (y);
    envelope += (magnitude - envelope) * (magnitude >= envelope ? 0.0052077f : 0.00052199f);
    if (envelope > 1.0f)
        y /= envelope;
    loop[(size_t) loopWrite] = y;
    main[(size_t) mainWrite] = loop[(size_t) ((loopWrite - 65) & 32767)];
    loopWrite = (loopWrite + 1) & 32767;

    float ls = tap;
    float rs = mixed (main, slotRight[0], slotRight[1]);
    const float length = slotLength[active];
    ls += blur * read (aux[0], 0.63f * length);
    rs += blur * read (aux[1], 0.76f * length);
    aux[0][(size_t) mainWrite] = -feedback * ls;
    aux[1][(size_t) mainWrite] = -feedback * rs;
    ls += blur * blur * read (aux[2], 0.41f * length);
    rs += blur * blur * read (aux[3], 0.54f * length);
    aux[2][(size_t) mainWrite] = -feedback * ls;
    aux[3][(size_t) mainWrite] = -feedback * rs;
    mainWrite = (mainWrite + 1) & 262143;

    float* sums[2] = { &ls, &rs };
    for (int c = 0; c < 2; ++c)
    {
        const float x = *sums[c];
        const float out = toneB0 * x + toneB1 * toneX[c] + toneFeedback * toneY[c];
        toneX[c] = x;
        toneY[c] = out;
        *sums[c] = out;
    }
    const float inL = left, inR = right;
    left = inL * dry + (ls * a + rs * b) * wet;
    right = inR * dry + (ls * b + rs * a) * wet;
}

// ---- multi-line chorus -------------------------------------------------------------------------

namespace
{
    struct VorixRow
    {
        float delayMin, delayMax, rateMin, rateMax, moveMin, moveMax;
    };
    constexpr VorixRow vorixRows[8] = { { 2.0f, 6.0f, 1.5f, 2.47f, 0.33f, 3.56f },   { 3.5f, 8.25f, 1.57f, 3.41f, 0.29f, 2.66f },
                                        { 6.5f, 10.0f, 0.38f, 3.64f, 0.26f, 3.78f }, { 5.0f, 12.8f, 1.29f, 3.68f, 0.14f, 2.98f },
                                        { 7.1f, 16.6f, 3.41f, 5.03f, 0.44f, 5.06f }, { 9.1f, 15.1f, 2.47f, 5.37f, 0.66f, 8.08f },
                                        { 8.3f, 16.8f, 3.01f, 6.02f, 0.93f, 6.02f }, { 9.6f, 17.7f, 3.3f, 6.5f, 0.41f, 10.22f } };

    float parabola (float q)
    {
        const float u = std::min (2.0f * q, 1.0f), v = std::max (2.0f * q, 1.0f) - 1.0f;
        return 4.0f * (u - u * u) - 4.0f * (v - v * v);
    }
} // namespace

VorixChorus::VorixChorus()
{
    std::uint32_t x = 1;
    for (int g = 0; g < 2; ++g)
    {
        banks[g].firstRow = 4 * g;
        for (auto& line : banks[g].lines)
        {
            line.left.assign (65536, 0.0f);
            line.right.assign (65536, 0.0f);
        }
        for (auto& r : banks[g].random)
        {
            x = x * 214013u + 2531011u;
            r = std::clamp ((float) ((x >> 16) & 0x7FFF) / 32767.0f, 0.0f, 1.0f);
        }
        // The random values spread the lines' starting phases.
        for (int k = 0; k < 4; ++k)
        {
            banks[g].lines[k].phase = banks[g].random[k];
            banks[g].lines[k].movePhase = banks[g].random[4 + k];
        }
    }
    for (int i = 137; i <= 148; ++i)
        stored[i - 137] = 0.0f;
}

void VorixChorus::prepare (double sampleRate)
{
    for (auto& b : banks)
        b.fs = sampleRate;
    for (int i = 138; i <= 148; ++i)
        redesign (i);
}

void VorixChorus::setParameter (int index, float x)
{
    stored[index - 137] = x;
    redesign (index);
}

void VorixChorus::redesign (int index)
{
    const float x = stored[index - 137];
    const double fs = banks[0].fs;
    switch (index)
    {
        case 137: on = x >= 0.5f; break;
        case 144: eight = x >= 0.5f; break;
        case 145: rbj (hc, 714.0 * dsp::powf (2.0f, 4.9454355f * x), fs, 1.0, false); break;
        case 146:
            lowCutOn = x != 0.0f;
            rbj (lc, 12.0 * dsp::powf (2.0f, 6.50515f * x), fs, 1.0, true);
            break;
        case 147:
        {
            const float s = x < 0.5f ? (2.0f * x) * (2.0f * x) / 2.0f : 1.0f - (2.0f - 2.0f * x) * (2.0f - 2.0f * x) / 2.0f;
            wet = std::sqrt (s);
            dry = std::sqrt (1.0f - s);
            break;
        }
        default:
            for (auto& bank : banks)
                for (int k = 0; k < 4; ++k)
                {
                    auto& line = bank.lines[k];
                    const auto& row = vorixRows[bank.firstRow + k];
                    switch (index)
                    {
                        case 138: line.baseDelay = std::min ((row.delayMin + (row.delayMax - row.delayMin) * x) * 0.001f * (float) fs, 30000.0f); break;
                        case 139: line.feedback = 0.7f * x; break;
                        case 140: line.increment = (row.rateMin + (row.rateMax - row.rateMin) * x) / (float) fs; break;
                        case 141: line.depth = (60.0f * x + 20.0f) * (60.0f * x + 20.0f) * 5e-5f; break;
                        case 142: line.movement = 0.499f * x; break;
                        case 143: line.moveIncrement = (row.moveMin + (row.moveMax - row.moveMin) * x) / (float) fs; break;
                        case 148: line.spread = 0.25f * x * x * x; break;
                        default: break;
                    }
                }
            break;
    }
}

void VorixChorus::process (float& left, float& right) noexcept
{
    if (! on)
        return;
    float sumL = 0.0f, sumR = 0.0f;
    const int used = eight ? 2 : 1;
    for (int g = 0; g < used; ++g)
    {
        auto& bank = banks[g];
        for (auto& line : bank.lines)
        {
            const float pan = 0.5f + line.movement * parabola (line.movePhase);
            const float dl = std::max (2.0f, line.baseDelay * (1.0f + line.depth * parabola (line.phase)));
            const float dr = std::max (2.0f, line.baseDelay * (1.0f + line.depth * parabola (frac (line.phase + line.spread))));
            line.left[bank.write] = line.feedback * line.lastLeft + std::sqrt (std::max (0.0f, 1.0f - pan)) * 1.4144272f * left;
            line.right[bank.write] = line.feedback * line.lastRight + std::sqrt (std::max (0.0f, pan)) * 1.4144272f * right;
            line.lastLeft = catmullRom (line.left, bank.write, 65535, std::min (dl, 65000.0f));
            line.lastRight = catmullRom (line.right, bank.write, 65535, std::min (dr, 65000.0f));
            line.phase = frac (line.phase + line.increment);
            line.movePhase = frac (line.movePhase + line.moveIncrement);
            sumL += line.lastLeft;
            sumR += line.lastRight;
        }
        ++bank.write;
    }
    const float scale = eight ? 0.2811705f : 0.562341f;
    float out[2] = { sumL * scale, sumR * scale };
    for (int c = 0; c < 2; ++c)
    {
        const float filtered = biquad (hc, hcState[c], out[c]);
        const float highPassed = biquad (lc, lcState[c], filtered);
        const float w = (float) lowCutFade / 441.0f;
        out[c] = highPassed * w + filtered * (1.0f - w);
    }
    if (lowCutOn)
        lowCutFade = std::min (441, lowCutFade + 1);
    else
        lowCutFade = std::max (0, lowCutFade - 1);
    left = wet * out[0] + dry * left;
    right = wet * out[1] + dry * right;
}

// ---- reverb ------------------------------------------------------------------------------------

namespace
{
    constexpr int reverbBase[12] = { 142, 107, 379, 277, 672, 4453, 1800, 3720, 908, 4217, 2656, 3163 };
    constexpr int reverbTapBase[14] = { 266, 2974, 1913, 2496, 1690, 187, 1566, 353, 3627, 1728, 3173, 1811, 335, 621 };
} // namespace

ZiveroReverb::ZiveroReverb()
{
    settings = { 0, 75, 40, 0, 50, 100, 10, 500, 15, 40, 0, -35, -120, 100, 0, 0, 0, 0 };
    prepare (44100.0);
    clear();
}

void ZiveroReverb::prepare (double sampleRate)
{
    fs = (float) sampleRate;
    for (int k = 0; k < 12; ++k)
    {
        lines[k].assign ((size_t) std::max (1, (int) ((double) reverbBase[k] * sampleRate / 20000.0)), 0.0f);
        length[k] = (int) lines[k].size();
        index[k] = 0;
    }
    preDelay.assign ((size_t) std::max (1, (int) (sampleRate / 4.0)), 0.0f);
    const int e = (int) (0.3163265306122449 * sampleRate);
    int size = 2;
    if (e > 0)
        size = 1 << ((int) std::floor (std::log2 ((double) e)) + 2);
    early.assign ((size_t) size, 0.0f);
    for (int t = 0; t < 14; ++t)
        taps[t] = (int) ((double) reverbTapBase[t] * sampleRate / 20000.0);
    lastSize = -1;
    dirty = true;
}

void ZiveroReverb::clear()
{
    for (auto& l : lines)
        std::fill (l.begin(), l.end(), 1e-30f);
    std::fill (preDelay.begin(), preDelay.end(), 1e-30f);
    std::fill (early.begin(), early.end(), 1e-30f);
    lp = apPrevIn = apPrevOut = 0.0f;
    shelfH[0] = shelfH[1] = shelfU[0] = shelfU[1] = damp[0] = damp[1] = 0.0f;
    levelTrackers[0] = 0.0f;
    levelTrackers[1] = -1000.0f;
}

void ZiveroReverb::setParameter (int index, float x)
{
    const auto fl = [] (double v) { return (int) std::floor (v); };
    switch (index)
    {
        case 121: on = x >= 0.5f; return;
        case 125: preFeedback = 0.9f * x; return;
        case 122: settings[1] = fl (2981.0 * x + 19.5); break;
        case 123: settings[2] = fl (216.0 * x + 5.5); break;
        case 124: settings[3] = fl (250.0 * x + 0.5); break;
        case 126: settings[4] = fl (99.0 * x + 1.5); break;
        case 127: settings[5] = fl (100.0 * x + 0.5); break;
        case 128: settings[8] = fl (199.0 * x * x + 1.5); break;
        case 129: settings[9] = fl (216.0 * x + 5.5); break;
        case 130: settings[13] = fl (200.0 * x + 0.5); break;
        case 131: settings[10] = fl (421.0 * x - 360.5); break;
        case 132: settings[11] = fl (421.0 * x - 360.5); break;
        case 133: settings[12] = fl (421.0 * x - 360.5); break;
        default: return;
    }
    dirty = true;
}

void ZiveroReverb::recompute() noexcept
{
    const auto level = [] (int setting, bool muted) { return muted || setting <= -361 ? 0.0f : dsp::powf (10.0f, (float) setting * 0.005f); };
    inputGain = level (settings[0], settings[14] != 0);
    dryGain = level (settings[10], settings[15] != 0);
    earlyGain = 0.5f * level (settings[11], settings[16] != 0);
    wetGain = 0.3f * level (settings[12], settings[17] != 0);
    const int lowCutHz = settings[1];
    if (lowCutHz > 19)
    {
        const float t = tanNearest (pi * std::min ((float) lowCutHz, fs / 2.0f - 1.0f) / fs);
        lowCut = (t - 1.0f) / (t + 1.0f);
    }
    else
        lowCut = 0.0f;
    const auto onePole = [this] (int setting) {
        if (setting >= 221)
            return 1.0f;
        const float q = dsp::cosf (2.0f * pi * 100.0f * (float) setting / fs);
        return std::clamp (1.0f - ((2.0f - q) - std::sqrt ((2.0f - q) * (2.0f - q) - 1.0f)), 0.0f, 1.0f);
    };
    highCut = onePole (settings[2]);
    damping = onePole (settings[9]);
    preLength = std::clamp ((int) ((float) settings[3] * fs / 1000.0f), 1, (int) preDelay.size());
    preIndex %= preLength;
    const int size = std::clamp (settings[4], 1, 100);
    const int s = (int) ((size + 15) * (long long) fs / 115);
    for (int k = 0; k < 12; ++k)
    {
        length[k] = std::clamp ((int) ((long long) reverbBase[k] * s / 20000), 1, (int) lines[k].size());
        index[k] %= length[k];
    }
    for (int t = 0; t < 14; ++t)
        taps[t] = (int) ((long long) reverbTapBase[t] * s / 20000);
    if (earlyTaps)
    {
        const int p = (int) ((size + 3) * (long long) fs / 103);
        earlyLeft = std::max (1, (int) (1102.0f * 3.4013603e-5f * (float) p));
        earlyRight = std::max (1, (int) (837.0f * 3.4013603e-5f * (float) p));
        const int m = std::min ((int) (0.03748299f * (float) p), (int) (0.028469386f * (float) p));
        earlyLeftGain = 0.5f * (float) m / (float) earlyLeft;
        earlyRightGain = 0.36f * (float) m / (float) earlyRight;
    }
    if (size != lastSize)
    {
        for (auto& l : lines)
            std::fill (l.begin(), l.end(), 1e-30f);
        lastSize = size;
    }
    const float d = (float) settings[5] / 100.0f;
    const auto L = [this] (int k) { return (float) length[k]; };
    if (d == 0.0f)
        c1 = c2 = c3 = c4 = 0.0f;
    else
    {
        c1 = dsp::expf (-49.34111f / d * (L (0) + L (1)) / fs);
        c2 = dsp::expf (-31.398888f / d * (L (2) + L (3)) / fs);
        c3 = dsp::expf (2.857143f / d * -3.4538777f * (L (8) + L (4)) / fs);
        c4 = dsp::expf (1.9607843f / d * -3.4538777f * (L (10) + L (6)) / fs);
    }
    const float decay = 0.1f * (float) std::max (1, settings[8]);
    const float loopLength = (L (7) + L (9) + L (5) + L (11)) / fs;
    g = dsp::powf (dsp::expf (-6.9077554f * loopLength / decay), 0.25f);
    const float multiplier = (float) std::max (1, settings[6]);
    const float r = dsp::powf (dsp::expf (-6.9077554f * loopLength * 10.0f / (multiplier * decay)), 0.25f) / std::max (g, 1e-20f);
    shelfAmount = (r - 1.0f) / 2.0f;
    const float rc = std::min (r, 1.0f);
    const float t = tanNearest (pi * std::min ((float) settings[7], fs * 0.45f) / fs);
    shelfCoef = (t - rc) / (rc + t);
    dirty = false;
}

void ZiveroReverb::process (float& left, float& right) noexcept
{
    if (! on)
        return;
    if (dirty)
        recompute();
    const auto read = [this] (int k) { return lines[k][(size_t) index[k]]; };
    const auto write = [this] (int k, float v) {
        lines[k][(size_t) index[k]] = v;
        if (--index[k] < 0)
            index[k] = length[k] - 1;
    };
    const auto allpass = [&] (int k, float kr, float kw, float x) {
        const float z = read (k) - kr * x;
        write (k, kw * z + x);
        return z;
    };
    const float xl = left * inputGain, xr = right * inputGain;
    float y = lp + ((xl + xr) * 0.5f + 1e-30f - lp) * highCut;
    lp = y;
    if (lowCut != 0.0f)
    {
        const float a = lowCut * (y - apPrevOut) + apPrevIn;
        apPrevIn = y;
        apPrevOut = a;
        y = (y - a) / 2.0f + 1e-30f;
    }
    const int earlyMask = (int) early.size() - 1;
    float eL = 0.0f, eR = 0.0f;
    if (earlyGain != 0.0f)
    {
        eL = early[(size_t) ((earlyIndex + earlyLeft) & earlyMask)] * earlyLeftGain;
        eR = early[(size_t) ((earlyIndex + earlyRight) & earlyMask)] * earlyRightGain;
    }
    const float z1 = allpass (0, c1, c1, y);
    early[(size_t) earlyIndex] = z1;
    earlyIndex = (earlyIndex - 1) & earlyMask;
    const float z2 = allpass (1, c2, c1, z1);
    const float z3 = allpass (2, c1, c1, z2);
    const float z4 = allpass (3, c2, c1, z3);
    const float p = preDelay[(size_t) preIndex];
    preDelay[(size_t) preIndex] = preFeedback * p + z4;
    if (--preIndex < 0)
        preIndex = preLength - 1;
    const float in = p + 1e-20f;

    const auto half = [&] (int h, float u, int apA, int dl, int apB, int out) {
        u *= g;
        const float hh = shelfCoef * (u - shelfH[h]) + shelfU[h];
        shelfH[h] = hh;
        shelfU[h] = u;
        u = u + shelfAmount * (hh + u) + in;
        damp[h] += (u - damp[h]) * damping;
        const float z = allpass (apA, c3, c3, damp[h]);
        const float o = read (dl);
        write (dl, z);
        const float w = allpass (apB, c4, c4, o * g);
        write (out, w);
    };
    half (0, read (11), 4, 5, 6, 7);
    half (1, read (7), 8, 9, 10, 11);

    const auto at = [this] (int k, int offset) {
        int i = index[k] + offset % std::max (1, length[k]);
        if (i >= length[k])
            i -= length[k];
        return lines[k][(size_t) i];
    };
    const auto kk = [this] (float a) { return a * (1.0f - g) + g; };
    wetSmooth = wetSmooth < -99.0f ? wetGain : wetSmooth + (wetGain - wetSmooth) * 0.001f;
    const float L = wetSmooth
                        * (at (9, taps[0]) - kk (0.25f) * at (9, taps[1]) - kk (0.7f) * at (10, taps[2]) - kk (0.2f) * at (11, taps[3])
                           + kk (0.6f) * at (5, taps[4]) + at (6, taps[5]) + kk (0.5f) * at (7, taps[6]))
                    + earlyGain * eL;
    const float R = wetSmooth
                        * (kk (0.5f) * at (11, taps[13]) + kk (0.25f) * at (5, taps[8]) + at (5, taps[7]) - kk (0.7f) * at (6, taps[9])
                           - kk (0.2f) * at (7, taps[10]) - kk (0.6f) * at (9, taps[11]) + at (10, taps[12]))
                    + earlyGain * eR;
    const float M = L + R, S = (L - R) * (float) settings[13] / 100.0f;
    left = xl * dryGain + M + S;
    right = xr * dryGain + M - S;
}
} // namespace kelv
