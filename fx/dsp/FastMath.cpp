// The fast elementary kernels. Each has a plain path and a fused multiply-add path; the choice is
// made once per process from the processor check. Pure functions, safe on the audio thread.

#include "fx/dsp/ClassicMath.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
    #include <cpuid.h>
#endif

namespace kelv::dsp
{
namespace
{
constexpr double invLn2Over64 = 92.33248261689366;
constexpr double ln2Over64 = 0.010830424696249145;
constexpr double ln2 = 0.6931471805599453;
constexpr double twoOverPi = 0.6366197723675814;
constexpr double halfPi1 = 1.5707963267341256;
constexpr double halfPi1Tail = 6.077100506506192e-11;
constexpr double halfPi2 = 6.077100506303966e-11;
constexpr double halfPi2Tail = 2.0222662487959506e-21;
constexpr double quarterPi = 0.7853981633974483;

std::uint32_t bitsOf (float v) noexcept { return std::bit_cast<std::uint32_t> (v); }
float floatOf (std::uint32_t b) noexcept { return std::bit_cast<float> (b); }
std::uint64_t bitsOf (double v) noexcept { return std::bit_cast<std::uint64_t> (v); }
double doubleOf (std::uint64_t b) noexcept { return std::bit_cast<double> (b); }

int biasedExponent (double v) noexcept { return (int) ((bitsOf (v) >> 52) & 0x7FF); }

/** 2^e as a double for -1022 <= e <= 1023. */
double powerOfTwo (std::int64_t e) noexcept { return doubleOf ((std::uint64_t) (e + 1023) << 52); }

struct FastTables
{
    double exp2[64], exp2Hi[64], exp2Lo[64];
    double recip256[257], log256[257];
    float recip128[129], logHi128[129], logLo128[129];

    FastTables()
    {
        for (int i = 0; i < 64; ++i)
        {
            exp2[i] = std::exp2 ((double) i / 64.0);
            exp2Hi[i] = doubleOf (bitsOf (exp2[i]) & ~((std::uint64_t (1) << 28) - 1));
            exp2Lo[i] = exp2[i] - exp2Hi[i];
        }
        for (int i = 0; i <= 256; ++i)
        {
            recip256[i] = 2.0 / (1.0 + i / 256.0);
            log256[i] = std::log1p (i / 256.0);
        }
        for (int i = 0; i <= 128; ++i)
        {
            recip128[i] = (float) (2.0 / (1.0 + i / 128.0));
            const double whole = std::log1p (i / 128.0);
            logHi128[i] = floatOf (bitsOf ((float) whole) & ~0xFFFu);
            logLo128[i] = (float) (whole - (double) logHi128[i]);
        }
    }
};

const FastTables& tables() noexcept
{
    static const FastTables t;
    return t;
}

// a*b + c, fused on the fused path. std::fma rounds once on every processor; the fused path is
// only taken where the hardware does it in one instruction.
template <bool Fused, typename T>
inline T mad (T a, T b, T c) noexcept
{
    if constexpr (Fused)
        return std::fma (a, b, c);
    else
        return a * b + c;
}

template <bool Fused>
float expKernel (float x) noexcept
{
    if (std::isinf (x))
        return x > 0.0f ? x : 0.0f;
    if (std::isnan (x))
        return x;
    const double g = (double) x * invLn2Over64;
    if (g >= 8192.0)
        return std::numeric_limits<float>::infinity();
    if (g < -9600.0)
        return 0.0f;
    const double h = std::nearbyint (g);
    const auto hi = (std::int64_t) h;
    const double t = tables().exp2[hi & 63];
    const double r = mad<Fused> (-h, ln2Over64, (double) x);
    const double p = mad<Fused> (mad<Fused> (r * r, r / 6.0 + 0.5, r), t, t);
    return (float) (p * powerOfTwo (hi >> 6));
}

template <bool Fused>
float logKernel (float x) noexcept
{
    const auto b = bitsOf (x);
    if (std::isnan (x))
        return floatOf (b | 0x400000u);
    if (std::isinf (x))
        return x > 0.0f ? x : floatOf (0x7FC00000u);
    if (x == 0.0f)
        return -std::numeric_limits<float>::infinity();
    if (x < 0.0f)
        return floatOf (0x7FC00000u);

    float e;
    std::uint32_t m = b & 0x7FFFFFu;
    if ((b >> 23) == 0)
    {
        const auto y = bitsOf (floatOf (m | 0x3F800000u) - 1.0f);
        e = (float) ((int) (y >> 23) - 253);
        m = y & 0x7FFFFFu;
    }
    else
        e = (float) ((int) (b >> 23) - 127);

    if (std::abs (x - 1.0f) < 0.0625f)
    {
        const float f = x - 1.0f, o = f / (2.0f + f), r = 2.0f * o, t = r * r;
        return f + (mad<Fused> (t, 0.0125f, 0.0833333358168602f) * r * t - f * o);
    }

    const auto& tb = tables();
    const std::uint32_t c7 = (m & 0x7F0000u) + ((m & 0x8000u) << 1);
    const int i = (int) (c7 >> 16);
    const float c = floatOf (c7 + 0x3F000000u), mm = floatOf (m | 0x3F000000u);
    const float r = (c - mm) * tb.recip128[i];
    const float q = mad<Fused> (r * r, mad<Fused> (r, 0.33333334f, 0.5f), r);
    return (mad<Fused> (e, 3.194618329871446e-05f, -q) + tb.logLo128[i]) + mad<Fused> (e, 0.693115234375f, tb.logHi128[i]);
}

template <bool Fused>
float powKernel (float x, float y) noexcept
{
    if (! std::isfinite (y) || ! std::isfinite (x) || ! (x > 0.0f) || y == 0.0f)
        return std::pow (x, y);
    if (y == 1.0f)
        return x;

    const double xd = x;
    double lnx;
    if (x <= floatOf (0x3F87FFFFu) && std::abs (xd - 1.0) < 0.0625)
    {
        const double f = xd - 1.0, o = f / (f + 2.0), r = 2.0 * o, t = r * r;
        lnx = r * t * mad<Fused> (t, 0.012500000003771751, 0.08333333333333179)
            + t * t * r * t * mad<Fused> (t, 0.0004348877777076146, 0.0022321399879194482) - o * f + f;
    }
    else
    {
        const auto& tb = tables();
        const auto bits = bitsOf (xd);
        const std::uint64_t mant = bits & 0xFFFFFFFFFFFFFull;
        const int i = (int) ((mant >> 44) + ((mant >> 43) & 1));
        const double c = doubleOf (((std::uint64_t) i | 0x3FE00u) << 44);
        const double mm = doubleOf (0x3FE0000000000000ull | mant);
        const int e = (int) ((bits >> 52) & 0x7FF) - 1023;
        const double r = (c - mm) * tb.recip256[i];
        lnx = mad<Fused> ((double) e, ln2, tb.log256[i]) - r * mad<Fused> (mad<Fused> (r, 1.0 / 3.0, 0.5), r, 1.0);
    }
    const double w = (double) y * lnx;
    if (w > 88.72283935546875)
        return std::numeric_limits<float>::infinity();
    if (w <= -103.2789306640625)
        return 0.0f;

    const double k = std::nearbyint (w * invLn2Over64);
    const auto ki = (std::int64_t) k;
    const double T = tables().exp2[ki & 63];
    const double rr = mad<Fused> (-k, ln2Over64, w);
    const double p = mad<Fused> (mad<Fused> (rr * rr, rr / 6.0 + 0.5, rr), T, T);
    return (float) (p * powerOfTwo (ki >> 6));
}

template <bool Fused>
double sinePoly (double d) noexcept
{
    const double s = d * d;
    if constexpr (Fused)
    {
        const double q = std::fma (s, std::fma (s, std::fma (s, 2.7557319223985893e-06, -0.0001984126984126984), 0.008333333333333333),
                                   -0.16666666666666666);
        return std::fma (d * s, q, d);
    }
    else
        return d + d * s * ((s * 0.008333333333333333 + -0.16666666666666666) + s * s * (s * 2.7557319223985893e-06 + -0.0001984126984126984));
}

template <bool Fused>
double cosinePoly (double r) noexcept
{
    const double s = r * r;
    if constexpr (Fused)
    {
        const double q = std::fma (s, std::fma (s, std::fma (s, -2.755731922398589e-07, 2.4801587301587298e-05), -0.0013888888888888887),
                                   0.041666666666666664);
        return std::fma (s * s, q, std::fma (s, -0.5, 1.0));
    }
    else
        return (1.0 - s * 0.5)
             + s * s * ((0.041666666666666664 + s * -0.0013888888888888887) + s * s * (2.4801587301587298e-05 + s * -2.755731922398589e-07));
}

template <bool Fused>
float sinKernel (float x) noexcept
{
    const double d = x, a = std::abs (d);
    if (a <= quarterPi)
    {
        if (a < 0x1p-13)
            return x;
        if (a < 0x1p-7)
            return (float) (d - d * d * d / 6.0);
        return (float) sinePoly<Fused> (d);
    }

    double v;
    int n;
    if constexpr (Fused)
    {
        n = (int) std::trunc (std::fma (a, twoOverPi, 0.5));
        const double r = std::fma (-(double) n, halfPi1, a) - n * halfPi1Tail;
        v = (n & 1) != 0 ? cosinePoly<true> (r) : sinePoly<true> (r);
    }
    else
    {
        n = (int) (a * twoOverPi + 0.5);
        const double r1 = a - n * halfPi1;
        double r = r1 - n * halfPi1Tail;
        if (biasedExponent (a) - biasedExponent (r) >= 16)
        {
            const double t = n * halfPi2, r0 = r1 - t;
            const double w = n * halfPi2Tail - ((r1 - r0) - t);
            r = r0 - w;
        }
        const int E = biasedExponent (r);
        const double s = r * r;
        if ((n & 1) != 0)
            v = E >= 1010 ? cosinePoly<false> (r) : (E >= 991 ? 1.0 - s * 0.5 : 1.0);
        else
            v = E >= 1010 ? sinePoly<false> (r) : (E >= 991 ? r - r * s / 6.0 : r);
    }
    if ((x < 0.0f) != ((n & 2) != 0))
        v = 0.0 - v;
    return (float) v;
}

double tanRational (double d) noexcept
{
    const double s = d * d;
    return d + d * s * (-0.017203248047148168 * s + 0.3852960712639954) / ((0.01844239256901656 * s - 0.5139650547885454) * s + 1.1558882143468838);
}

/** The small-range tangent; NaN falls through to the rational kernel and stays NaN. */
float tanSmallRange (float x) noexcept
{
    const double d = x, a = std::abs (d);
    if (a < 0x1p-27)
        return x;
    if (a < 0x1p-13)
        return (float) (d + d * d * d / 3.0);
    return (float) tanRational (d);
}

template <bool Fused>
double expdKernel (double x) noexcept
{
    if (std::isnan (x))
        return x + x;
    if (std::isinf (x))
        return x > 0.0 ? x : 0.0;
    if (x > 709.782712893384)
        return std::numeric_limits<double>::infinity();
    if (x < -744.0346068132731)
        return x > -745.1332191019411 ? 4.9406564584124654e-324 : 0.0;
    if (std::abs (x) <= 0x1p-26)
        return 1.0 + x;

    const auto k = (std::int32_t) (x * invLn2Over64);
    const double r = mad<Fused> (-(double) k, 2.5728046223276688e-14, mad<Fused> (-(double) k, 0.010830424696223417, x));
    const double r2 = r * r;
    double p;
    if constexpr (Fused)
        p = std::fma (std::fma (std::fma (r, 1.0 / 720.0, 1.0 / 120.0), r, 1.0 / 24.0), r2 * r2, std::fma (r2, std::fma (r, 1.0 / 6.0, 0.5), r));
    else
        p = ((r / 720.0 + 1.0 / 120.0) * r + 1.0 / 24.0) * (r2 * r2) + (r2 * (r / 6.0 + 0.5) + r);
    const auto& tb = tables();
    const int i = k & 63;
    const double v = mad<Fused> (p, tb.exp2[i], tb.exp2Lo[i]) + tb.exp2Hi[i];
    const int e = k >> 6;
    if (e > -1022 || (e == -1022 && v >= 1.0))
        return doubleOf (bitsOf (v) + ((std::uint64_t) (std::int64_t) e << 52));
    if (e < -1074)
        return 0.0;
    return v * doubleOf ((std::uint64_t) 1 << (e + 1074));
}

bool probeFma() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid (0, &a, &b, &c, &d) == 0 || a == 0)
        return false;
    if (__get_cpuid (1, &a, &b, &c, &d) == 0)
        return false;
    constexpr unsigned needed = (1u << 12) | (1u << 27) | (1u << 28);
    if ((c & needed) != needed)
        return false;
    unsigned lo = 0, hi = 0;
    __asm__ volatile ("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (lo & 6u) == 6u;
#else
    return false;
#endif
}
} // namespace

bool hasFma() noexcept
{
    static const bool capable = probeFma();
    return capable;
}

float expf (float x) noexcept { return hasFma() ? expKernel<true> (x) : expKernel<false> (x); }
float logf (float x) noexcept { return hasFma() ? logKernel<true> (x) : logKernel<false> (x); }
float powf (float x, float y) noexcept { return hasFma() ? powKernel<true> (x, y) : powKernel<false> (x, y); }
float sinf (float x) noexcept { return hasFma() ? sinKernel<true> (x) : sinKernel<false> (x); }
double expd (double x) noexcept { return hasFma() ? expdKernel<true> (x) : expdKernel<false> (x); }

namespace plainPath
{
    float expf (float x) noexcept { return expKernel<false> (x); }
    float logf (float x) noexcept { return logKernel<false> (x); }
    float powf (float x, float y) noexcept { return powKernel<false> (x, y); }
    float sinf (float x) noexcept { return sinKernel<false> (x); }
    double expd (double x) noexcept { return expdKernel<false> (x); }
} // namespace plainPath

float tanf (float x) noexcept
{
    if (! std::isfinite (x))
        return x - x;
    const double d = x, a = std::abs (d);
    if (a <= quarterPi)
        return tanSmallRange (x);
    if (a >= 0x1p23)
        return (float) std::tan (d);
    const int n = (int) (a * twoOverPi + 0.5);
    const double r = (a - n * halfPi1) - n * halfPi1Tail;
    double t = tanRational (r);
    if ((n & 1) != 0)
        t = -1.0 / t;
    return (float) (d < 0.0 ? -t : t);
}

float tanfSmall (float x) noexcept
{
    if (std::abs ((double) x) > quarterPi)
        return (float) std::tan ((double) x);
    return tanSmallRange (x);
}

} // namespace kelv::dsp
