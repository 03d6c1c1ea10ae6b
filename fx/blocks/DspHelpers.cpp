#include "fx/blocks/DspHelpers.h"

#include <algorithm>
#include <cmath>

namespace kelv::dsp
{
namespace
{
/** I0 by its power series. */
double besselI0 (double x) noexcept
{
    double term = 1.0, sum = 1.0;
    for (int i = 2; i <= 98; i += 2)
    {
        term *= (x / i) * (x / i);
        sum += term;
        if (term < sum * 1e-12)
            break;
    }
    return sum;
}

void designStage (SmallHalfBandFir& stage, int taps, double beta) noexcept
{
    const double d = (taps - 1) / 2.0, i0 = besselI0 (beta);
    double h[32] {}, sum = 0.0;
    int k = 0;
    for (int e = 0; e < taps && k < 32; e += 2, ++k)
    {
        const double f = (e - d) / d;
        const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - f * f))) / i0;
        const double x = (e - d) * pi / 2.0;
        h[k] = std::sin (x) / x * window;
        sum += h[k];
    }
    stage.count = (taps + 1) / 2;
    stage.centre = (int) ((d - 1.0) / 2.0);
    for (int i = 0; i < stage.count; ++i)
        stage.coeffs[(size_t) i] = (float) (h[i] * 0.5 / sum);
    stage.clear();
}

int stepBack (std::int32_t& position, std::int32_t count) noexcept { return position = (position == 0 ? count : position) - 1; }
} // namespace

void SmallHalfBandFir::upsample (float x, float& evenOut, float& oddOut) noexcept
{
    const int p = stepBack (upPos, count);
    upRing[(size_t) p] = upRing[(size_t) (p + count)] = x;
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += coeffs[(size_t) i] * upRing[(size_t) (p + i)];
    evenOut = 2.0f * sum;
    oddOut = upRing[(size_t) (p + centre)];
}

float SmallHalfBandFir::downsample (float a, float b) noexcept
{
    const int p = stepBack (downPos, count);
    downRingA[(size_t) p] = downRingA[(size_t) (p + count)] = a;
    downRingB[(size_t) p] = downRingB[(size_t) (p + count)] = b;
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += coeffs[(size_t) i] * downRingA[(size_t) (p + i)];
    return sum + 0.5f * downRingB[(size_t) (p + centre + 1)];
}

void SmallHalfBandFir::clear() noexcept
{
    upPos = downPos = 0;
    upRing.fill (0.0f);
    downRingA.fill (0.0f);
    downRingB.fill (0.0f);
}

void SmallOversampler::reset() noexcept
{
    first.clear();
    second.clear();
}

void designSmallOversampler (SmallOversampler& o) noexcept
{
    designStage (o.first, 59, 9.0);
    designStage (o.second, 19, 8.5);
}

void designThirdOrder (double sampleRate, double frequency, bool highPass, ThirdOrderCoeffs& c) noexcept
{
    const double f = std::min (0.45 * sampleRate, frequency), t = std::tan (pi * f / sampleRate);
    if (highPass)
    {
        c.b0 = 1.0 / (1.0 + t);
        c.b1 = -1.0 / (1.0 + t);
    }
    else
        c.b0 = c.b1 = t / (1.0 + t);
    c.a1 = (t - 1.0) / (t + 1.0);
    const double w = 2.0 * pi * f / sampleRate, cw = std::cos (w), alpha = std::sin (w) / 2.0, n = 1.0 + alpha;
    if (highPass)
    {
        c.B0 = c.B2 = (1.0 + cw) / 2.0 / n;
        c.B1 = -(1.0 + cw) / n;
    }
    else
    {
        c.B0 = c.B2 = (1.0 - cw) / 2.0 / n;
        c.B1 = (1.0 - cw) / n;
    }
    c.A1 = -2.0 * cw / n;
    c.A2 = (1.0 - alpha) / n;
}

float processThirdOrder (ThirdOrderCoeffs& c, float x, int channel) noexcept
{
    const auto ch = (size_t) channel;
    const auto y1 = (float) (c.b0 * x + c.b1 * c.xPrev[ch] - c.a1 * c.yPrev[ch]);
    c.xPrev[ch] = x;
    c.yPrev[ch] = y1;
    const double y = c.B0 * y1 + c.s1[ch];
    c.s1[ch] = c.B1 * y1 - c.A1 * y + c.s2[ch];
    c.s2[ch] = c.B2 * y1 - c.A2 * y;
    return (float) y;
}

void resetThirdOrder (ThirdOrderCoeffs& c) noexcept { c.xPrev = c.yPrev = c.s1 = c.s2 = {}; }

void designMatchedPeak (BiquadCoefs& out, double sampleRate, double frequency, double q, double gainDb) noexcept
{
    const double a = std::pow (10.0, gainDb / 40.0), g = a * a;
    const double w = 2.0 * pi * std::min (0.499 * sampleRate, frequency) / sampleRate;
    const double zeta = 1.0 / (2.0 * a * q);
    const double r = std::exp (-zeta * w);
    const double a1 = zeta <= 1.0 ? -2.0 * r * std::cos (std::sqrt (1.0 - zeta * zeta) * w) : -2.0 * r * std::cosh (std::sqrt (zeta * zeta - 1.0) * w);
    const double a2 = std::exp (-2.0 * zeta * w);
    const double A0 = (1.0 + a1 + a2) * (1.0 + a1 + a2), A1 = (1.0 - a1 + a2) * (1.0 - a1 + a2), A2 = -4.0 * a2;
    const double s = std::sin (w / 2.0), phi1 = s * s, phi0 = 1.0 - phi1, phi2 = 4.0 * phi0 * phi1;
    const double R1 = (A0 * phi0 + A1 * phi1 + A2 * phi2) * g * g;
    const double R2 = (A1 - A0 + 4.0 * (phi0 - phi1) * A2) * g * g;
    const double B0 = A0, B2 = (R1 - R2 * phi1 - B0) / (4.0 * phi1 * phi1), B1 = R2 + B0 + 4.0 * (phi1 - phi0) * B2;
    const double s0 = std::sqrt (B0), s1 = std::sqrt (std::max (B1, 0.0)), W = (s0 + s1) / 2.0;
    const double b0 = (W + std::sqrt (std::max (W * W + B2, 0.0))) / 2.0;
    out = { b0, (s0 - s1) / 2.0, -B2 / (4.0 * b0), a1, a2 };
}

void StereoDelay::swap (float& l, float& r) noexcept
{
    if (length <= 0)
        return;
    std::swap (l, left[(size_t) position]);
    std::swap (r, right[(size_t) position]);
    position = position + 1 >= length ? 0 : position + 1;
}
} // namespace kelv::dsp
