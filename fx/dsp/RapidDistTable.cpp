#include "fx/dsp/RapidDistTable.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelv::rapiddistfx
{
namespace
{
constexpr int curvesPerFamily = 10;

// Family A compresses levels above -25 dB with slope (11 - i) / 10 and lifts everything at or
// below -f dB by f dB; family B bends the dB value by a power slightly below 1.
std::vector<std::int16_t> buildCurves()
{
    std::vector<std::int16_t> block ((size_t) (2 * curvesPerFamily * curveLength), 0);
    const double L = std::log (10.0);
    for (int i = 1; i <= curvesPerFamily; ++i)
    {
        auto* a = block.data() + (size_t) ((i - 1) * curveLength);
        auto* b = block.data() + (size_t) ((curvesPerFamily + i - 1) * curveLength);
        const double f = (i - 1) * 1.6;
        const double k = 0.8 + 0.02 * (10 - i);
        for (int j = 0; j < 8192; ++j)
        {
            const double x = j / 8191.0;
            double d = x == 0.0 ? -10000.0 : std::log (x) * 20.0 / L;
            if (d >= -25.0)
                d = (d + 25.0) * (11 - i) * 0.1 - 25.0;
            if (d <= -f)
                d = d + f;
            a[j] = (std::int16_t) std::lrint (std::exp (d * L * 0.05) * 32767.0);

            const double g = x == 0.0 ? -1000.0 : std::log (x) * 20.0 / L;
            const double h = -g > 0.0 ? std::exp (k * std::log (-g)) : 0.0;
            b[j] = (std::int16_t) std::lrint (std::exp (-h * L * 0.05) * 32767.0);
        }
        a[8192] = a[8191];
        b[8192] = b[8191];
    }
    return block;
}

const std::vector<std::int16_t>& curves()
{
    static const std::vector<std::int16_t> block = buildCurves();
    return block;
}

constexpr long double overflowLimit = 2147483648.0L;
constexpr long double roundingShift = 13835058055282163712.0L; // 1.5 * 2^63
} // namespace

const std::int16_t* curveFor (int type, int threshold) noexcept
{
    const int family = type > 0 ? 1 : 0;
    const int t = std::clamp (threshold, 1, curvesPerFamily);
    return curves().data() + (size_t) ((family * curvesPerFamily + t - 1) * curveLength);
}

const std::int16_t* rapidDistTable (bool curveA, int threshold) noexcept { return curveFor (curveA ? 0 : 1, threshold); }

void shapeBlock (float* samples, int count, int type, int threshold, float dry, float wet, float drive, bool interpolate) noexcept
{
    const std::int16_t* T = curveFor (type, threshold);
    // Extended precision for the scale factors and the lookup position, as the curves expect.
    const long double S = (long double) drive * 8191.0L;
    const long double W = (long double) wet / 32768.0L;
    for (int i = 0; i < count; ++i)
    {
        const float s = samples[i];
        const long double v = S * (long double) s;
        long double shaped;
        if (interpolate)
        {
            if (! (std::fabs (v) < overflowLimit)) // also NaN
                shaped = 0.0L;
            else
            {
                const long double n = std::trunc (v);
                const long double frac = v - n;
                const int idx = (int) std::min (std::fabs (n), 8191.0L);
                const long double a = T[idx], b = T[idx + 1];
                shaped = n >= 0.0L ? a + frac * (b - a) : -(a - frac * (b - a));
            }
        }
        else
        {
            if (! (std::fabs (v) < overflowLimit)) // also NaN
                shaped = -(long double) T[8191];
            else
            {
                // Ties to even: adding and removing 1.5 * 2^63 rounds the 64-bit mantissa to a whole number.
                const long double n = (v + roundingShift) - roundingShift;
                const int idx = (int) std::min (std::fabs (n), 8191.0L);
                shaped = n < 0.0L ? -(long double) T[idx] : (long double) T[idx];
            }
        }
        samples[i] = (float) ((long double) dry * (long double) s + W * shaped);
    }
}
} // namespace kelv::rapiddistfx
