#include "instruments/SampleInterpolator.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr int halfWidths[10] { 1, 1, 3, 8, 12, 16, 32, 64, 128, 256 };
} // namespace

void SampleInterpolator::setQuality (int quality) noexcept
{
    quality = std::clamp (quality, 1, 9);
    baseHalfWidth = halfWidth = halfWidths[quality];
    if (quality >= 3)
    {
        windowStep = pi / halfWidth;
        twoCosWindowStep = 2.0 * std::cos (windowStep);
        sinWindowStep = std::sin (windowStep);
    }
    lastRatio = -1.0;
}

void SampleInterpolator::setRatio (double ratio) noexcept
{
    if (ratio == lastRatio)
        return;
    lastRatio = ratio;
    if (halfWidth < 7)
        return;

    const double a = std::abs (ratio);
    if (a > 1.0)
    {
        cutoff = pi / a;
        twoCosCutoff = 2.0 * std::cos (cutoff);
        sinCutoff = std::sin (cutoff);
    }
    else
    {
        cutoff = pi;
        twoCosCutoff = -2.0;
        sinCutoff = 0.0;
    }

    const double rounded = std::nearbyint (std::min (a, 4096.0));
    const int n = ((int) rounded + 3) & ~3;
    const int width = std::min (std::max (baseHalfWidth, n), maxHalfWidth);
    if (width != halfWidth)
    {
        halfWidth = width;
        windowStep = pi / halfWidth;
        twoCosWindowStep = 2.0 * std::cos (windowStep);
        sinWindowStep = std::sin (windowStep);
    }
}

void SampleInterpolator::interpolate (const float* left, const float* right, double frac, float& outLeft, float& outRight) const noexcept
{
    const int n = halfWidth;
    if (n <= 2)
    {
        const long double f = frac;
        outLeft = (float) (left[n - 1] + (left[n] - (long double) left[n - 1]) * f);
        outRight = (float) (right[n - 1] + (right[n] - (long double) right[n - 1]) * f);
        return;
    }

    if (n == 3)
    {
        auto hermite = [frac] (const float* y) {
            const long double z = frac - 0.5;
            const long double even1 = y[0] + (long double) y[5], odd1 = y[0] - (long double) y[5];
            const long double even2 = y[1] + (long double) y[4], odd2 = y[1] - (long double) y[4];
            const long double even3 = y[2] + (long double) y[3], odd3 = y[2] - (long double) y[3];
            const long double c0 = (3.0f / 256.0f) * even1 - (25.0f / 256.0f) * even2 + (75.0f / 128.0f) * even3;
            const long double c1 = (-3.0f / 128.0f) * odd1 + (61.0f / 384.0f) * odd2 - (87.0f / 64.0f) * odd3;
            const long double c2 = (-5.0f / 96.0f) * even1 + (13.0f / 32.0f) * even2 - (17.0f / 48.0f) * even3;
            const long double c3 = (5.0f / 48.0f) * odd1 - (11.0f / 16.0f) * odd2 + (37.0f / 24.0f) * odd3;
            const long double c4 = (1.0f / 48.0f) * even1 - (1.0f / 16.0f) * even2 + (1.0f / 24.0f) * even3;
            const long double c5 = (-1.0f / 24.0f) * odd1 + (5.0f / 24.0f) * odd2 - (5.0f / 12.0f) * odd3;
            return (float) (((((c5 * z + c4) * z + c3) * z + c2) * z + c1) * z + c0);
        };
        outLeft = hermite (left);
        outRight = hermite (right);
        return;
    }

    // Windowed sinc: sin(cutoff t) / (pi t) x W(cos(windowStep t)) for t = x - k, k = -(n-1)..n.
    // The sines and cosines come from three-term recurrences walking out from the centre; the
    // weights and the sums then run as plain loops the compiler vectorises.
    const double x = std::max (frac, 1.0e-25);
    const int taps = 2 * n;
    float sines[2 * maxHalfWidth], cosines[2 * maxHalfWidth], distances[2 * maxHalfWidth];
    {
        // Forward from k = 0 (t = x) with k = -1 (t = x + 1) as the step before.
        // Two library calls: the taps at x + 1 follow from the angle-sum identities.
        double sinCx, cosCx, sinWx, cosWx;
        ::sincos (cutoff * x, &sinCx, &cosCx);
        ::sincos (windowStep * x, &sinWx, &cosWx);
        double s1 = sinCx, w1 = cosWx;
        double s0 = sinCx * (twoCosCutoff * 0.5) + cosCx * sinCutoff;
        double w0 = cosWx * (twoCosWindowStep * 0.5) - sinWx * sinWindowStep;
        // Forward (k = 0, 1, ...) and backward (k = -1, -2, ...) walks interleaved: four
        // independent recurrences.
        double bs0 = s1, bs1 = s0, bw0 = w1, bw1 = w0;
        for (int j = 0; j <= n; ++j)
        {
            const int forward = j + n - 1;
            sines[forward] = (float) s1;
            cosines[forward] = (float) w1;
            const double s2 = twoCosCutoff * s1 - s0;
            const double w2 = twoCosWindowStep * w1 - w0;
            s0 = s1;
            s1 = s2;
            w0 = w1;
            w1 = w2;
            if (j < n - 1)
            {
                const int backward = n - 2 - j;
                sines[backward] = (float) bs1;
                cosines[backward] = (float) bw1;
                const double bs2 = twoCosCutoff * bs1 - bs0;
                const double bw2 = twoCosWindowStep * bw1 - bw0;
                bs0 = bs1;
                bs1 = bs2;
                bw0 = bw1;
                bw1 = bw2;
            }
        }
    }
    for (int slot = 0; slot < taps; ++slot)
        distances[slot] = (float) (pi * (x - (double) (slot - (n - 1))));

    float weights[2 * maxHalfWidth];
    for (int slot = 0; slot < taps; ++slot)
    {
        const float w = cosines[slot];
        weights[slot] = sines[slot] / distances[slot] * (0.18f + 0.5f * w + 0.32f * w * w);
    }
    // Four partial sums per side (taps is a multiple of 8) so the additions overlap.
    float sumL[4] {}, sumR[4] {};
    for (int slot = 0; slot < taps; slot += 4)
        for (int lane = 0; lane < 4; ++lane)
        {
            sumL[lane] += weights[slot + lane] * left[slot + lane];
            sumR[lane] += weights[slot + lane] * right[slot + lane];
        }
    outLeft = (sumL[0] + sumL[1]) + (sumL[2] + sumL[3]);
    outRight = (sumR[0] + sumR[1]) + (sumR[2] + sumR[3]);
}

double pitchRatio (float cents, double scale) noexcept
{
    if (cents == 0.0f && scale == 1.0)
        return 1.0;
    static const double lnTwoOver1200 = 0.0005776226504666211;
    return scale * std::exp (cents * lnTwoOver1200);
}
} // namespace kelv
