#include "fx/dsp/ClassicMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kelv::dsp
{
namespace
{
int biasedExponent (double v) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &v, 8);
    return (int) ((bits >> 52) & 0x7FF);
}

std::uint32_t bitsOf (float v) noexcept
{
    std::uint32_t b;
    std::memcpy (&b, &v, 4);
    return b;
}

float floatOf (std::uint32_t b) noexcept
{
    float v;
    std::memcpy (&v, &b, 4);
    return v;
}

double cosinePolynomial (double z) noexcept
{
    return (1.0 - 0.5 * z) + z * z * (0.041666666666666664 + z * (-0.0013888888888888887 + z * (2.4801587301587298e-05 + z * -2.755731922398589e-07)));
}

double sinePolynomial (double r, double z) noexcept
{
    return r + r * z * (-0.16666666666666666 + z * (0.008333333333333333 + z * (-0.0001984126984126984 + z * 2.7557319223985893e-06)));
}

/** log10 of 1 + j/128 split into a leading part of eight fraction bits and the rest. */
struct Log10Tables
{
    float reciprocal[129], high[129], low[129];
    Log10Tables()
    {
        for (int j = 0; j <= 128; ++j)
        {
            const float c = 1.0f + (float) j / 128.0f;
            reciprocal[j] = 1.0f / c;
            const float whole = (float) std::log10 ((double) c);
            high[j] = std::floor (whole * 256.0f) / 256.0f;
            low[j] = whole - high[j];
        }
        high[128] = 0.30078125f;
        low[128] = 0.00024874564f;
    }
};

const Log10Tables& log10Tables() noexcept
{
    static const Log10Tables tables;
    return tables;
}

float sineOfPositive (float a) noexcept
{
    const float k = (a * 0.31830987f + 12582912.0f) - 12582912.0f;
    float r = a - k * 3.140625f - k * 0.0009675026f - k * 1.5099067e-07f - k * 5.126688e-12f;
    if (((long) k & 1) != 0)
        r = -r;
    const float z = r * r;
    return r + r * z * (-0.1666666f + z * (0.008333063f + z * (-0.00019809602f + z * 2.6057805e-06f)));
}
} // namespace

double fma (double a, double b, double c) noexcept { return std::fma (a, b, c); }
float fmaf (float a, float b, float c) noexcept { return std::fma (a, b, c); }

float cosf (float x) noexcept
{
    if (! std::isfinite (x))
        return std::numeric_limits<float>::quiet_NaN();
    const double d = x, a = std::abs (d);
    if (a <= 0.7853981633974483)
        return (float) cosinePolynomial (d * d);

    const int n = (int) (a * 0.6366197723675814 + 0.5);
    double r = (a - n * 1.5707963267341256) - n * 6.077100506506192e-11;
    if (biasedExponent (a) - biasedExponent (r) >= 16)
    {
        // Cancellation: redo the reduction with pi/2 in three parts.
        const double y = a - n * 1.5707963267341256, w = n * 6.077100506303966e-11, r1 = y - w;
        r = r1 - (n * 2.0222662487959506e-21 - ((y - r1) - w));
    }
    const double z = r * r;
    const int E = biasedExponent (r);
    double result;
    if ((n & 1) != 0)
        result = E >= 1010 ? sinePolynomial (r, z) : (E >= 991 ? r - 0.16666666666666666 * r * z : r);
    else
        result = E >= 1010 ? cosinePolynomial (z) : (E >= 991 ? 1.0 - 0.5 * z : 1.0);
    if (((n + 1) & 2) != 0)
        result = -result;
    return (float) result;
}

float log10f (float x) noexcept
{
    if (std::isnan (x))
        return x;
    if (std::isinf (x))
        return x > 0.0f ? x : std::numeric_limits<float>::quiet_NaN();
    if (x == 0.0f)
        return -std::numeric_limits<float>::infinity();
    if (x < 0.0f)
        return std::numeric_limits<float>::quiet_NaN();

    std::uint32_t bits = bitsOf (x);
    int e;
    if ((bits >> 23) == 0)
    {
        const float f = floatOf ((bits & 0x7FFFFF) | 0x3F800000u) - 1.0f;
        bits = bitsOf (f);
        e = (int) (bits >> 23) - 253;
    }
    else
        e = (int) (bits >> 23) - 127;

    if (std::abs (x - 1.0f) < 0.0625f)
    {
        const float f = x - 1.0f, s = f / (2.0f + f), h = f * s, q = 2.0f * s;
        const float t = (q * q * 0.0125f + 0.083333336f) * (q * q * q) - h;
        const float fHigh = floatOf (bitsOf (f) & 0xFFFF0000u), y = (f - fHigh) + t;
        return ((y * 0.0007007319f + fHigh * 0.0007007319f) + y * 0.43359375f) + fHigh * 0.43359375f;
    }

    const auto& tables = log10Tables();
    const std::uint32_t mantissa = bits & 0x7FFFFF;
    const int j = (int) ((mantissa >> 16) + ((mantissa >> 15) & 1));
    const float m = floatOf (mantissa | 0x3F800000u), c = 1.0f + (float) j / 128.0f;
    const float u = (c - m) * tables.reciprocal[j];
    const float p = (u * 0.33333334f + 0.5f) * (u * u) + u;
    const float fe = (float) e;
    return (fe * 0.00024874564f - p * 0.4342945f + tables.high[j]) + (fe * 0.30078125f + tables.low[j]);
}

void fastSinCos (float x, float* sine, float* cosine) noexcept
{
    const float a = std::abs (x);
    if (a < 0.0001220703125f)
    {
        *sine = x;
        *cosine = 1.0f - 0.5f * a * a;
        return;
    }
    const float s = sineOfPositive (a);
    *sine = x < 0.0f ? -s : s;
    *cosine = sineOfPositive (a + 1.5707964f);
}

double exp (double x) noexcept
{
    const int e = biasedExponent (x);
    if (e == 0)
        return 1.0;
    if (e == 0x7FF)
        return std::isnan (x) ? x : (x > 0.0 ? x : 0.0);
    if (x > 709.782712893384)
        return std::numeric_limits<double>::infinity();
    if (x < -745.1332191019411)
        return 0.0;
    const double scaled = x / 0.6931471805599453;
    if (scaled <= -1075.0)
        return 0.0;
    if (scaled <= -1074.5)
        return std::numeric_limits<double>::denorm_min();
    return std::exp (x);
}

double log (double x) noexcept
{
    if (std::isnan (x))
        return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0)
        return -std::numeric_limits<double>::infinity();
    if (x < 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    return std::log (x);
}

double sincos (double x, double* sinOut, double* cosOut) noexcept
{
    const double s = std::sin (x), c = std::cos (x);
    if (sinOut != nullptr)
        *sinOut = s;
    if (cosOut != nullptr)
        *cosOut = c;
    return c;
}

double sinOf (double x) noexcept
{
    double s = 0.0;
    sincos (x, &s, nullptr);
    return s;
}

double cosOf (double x) noexcept { return sincos (x, nullptr, nullptr); }

double sinh (double x) noexcept
{
    if (std::abs (x) <= 1e-12)
        return 0.0;
    return (exp (x) - exp (-x)) * 0.5;
}

double tanh (double x) noexcept
{
    if (std::isnan (x))
        return x;
    const double y = std::abs (x);
    double r;
    if (y > 23.0)
        r = 1.0;
    else if (y < 1.81458605194507e-5)
        r = y - y * y * y / 3.0;
    else if (y >= 0.34657359027997264)
        r = 1.0 - 2.0 / (exp (2.0 * y) + 1.0);
    else
    {
        const double em1 = std::expm1 (2.0 * y);
        r = em1 / (2.0 + em1);
    }
    return x < 0.0 ? -r : r;
}

double ipow (double x, std::int64_t n) noexcept
{
    if (n == 0)
        return 1.0;
    // The magnitude as unsigned, so that the most negative n does not overflow.
    std::uint64_t m = n < 0 ? 0 - (std::uint64_t) n : (std::uint64_t) n;
    double result = 1.0, base = x;
    while (m != 0)
    {
        if ((m & 1u) != 0)
            result *= base;
        m >>= 1;
        if (m != 0)
            base *= base;
    }
    return n < 0 ? 1.0 / result : result;
}

double pow (double a, double b) noexcept
{
    if (b == 0.0)
        return 1.0;
    if (a == 0.0 && b > 0.0)
        return 0.0;
    if (std::trunc (b) == b && std::abs (b) <= 2147483647.0)
        return ipow (a, (std::int64_t) b);
    return exp (log (a) * b);
}
} // namespace kelv::dsp
