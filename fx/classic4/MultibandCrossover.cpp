#include "fx/classic4/MultibandCrossover.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kelv::drmb
{
namespace
{
constexpr double ln2 = 0.6931471805599453;
constexpr double pi = 3.141592653589793;

struct PowTables
{
    double lnGrid[257], twoOverGrid[257], exp2Fraction[64];
};

const PowTables& powTables() noexcept
{
    static const PowTables t = [] {
        PowTables p {};
        for (int j = 0; j <= 256; ++j)
        {
            p.lnGrid[j] = std::log (1.0 + j / 256.0);
            p.twoOverGrid[j] = 2.0 / (1.0 + j / 256.0);
        }
        for (int k = 0; k < 64; ++k)
            p.exp2Fraction[k] = std::exp2 (k / 64.0);
        return p;
    }();
    return t;
}

/** Zero and denormal values become 0. */
float flushTiny (float v) noexcept { return std::abs (v) < std::numeric_limits<float>::min() ? 0.0f : v; }

} // namespace

float fastPow (float base, float exponent) noexcept
{
    if (exponent == 0.0f)
        return 1.0f;
    if (exponent == 1.0f)
        return base;
    if (! (base > 0.0f) || ! std::isfinite (base) || std::abs (base - 1.0f) < 0.0625f)
        return flushTiny ((float) std::pow ((double) base, (double) exponent));
    const auto& t = powTables();
    int e = 0;
    const double m = 2.0 * std::frexp ((double) base, &e); // 1 <= m < 2
    --e;
    std::uint32_t bits;
    std::memcpy (&bits, &base, 4);
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    const int j = (int) ((mantissa >> 15) + ((mantissa >> 14) & 1u));
    const double d = 1.0 - m * t.twoOverGrid[j] * 0.5;
    const double lnM = t.lnGrid[j] - d * (1.0 + d / 2.0 + d * d / 3.0);
    const double y = (double) exponent * (e * ln2 + lnM);
    if (y > 88.72283935546875)
        return std::numeric_limits<float>::infinity();
    if (y <= -103.2789306640625)
        return 0.0f;
    const long long k = std::llrint (y * 64.0 / ln2);
    const double u = y - (double) k * ln2 / 64.0;
    const long long whole = k >= 0 ? k / 64 : -((-k + 63) / 64);
    const int fraction = (int) (k - whole * 64);
    const double r = t.exp2Fraction[fraction] * (1.0 + u * (1.0 + u / 2.0 + u * u / 6.0)) * std::ldexp (1.0, (int) whole);
    return flushTiny ((float) r);
}

const std::array<float, firTaps>& kaiserWindow() noexcept
{
    static const std::array<float, firTaps> window = [] {
        auto i0 = [] (double x) {
            double sum = 1.0, term = 1.0;
            for (int j = 1; j <= 15; ++j)
            {
                term *= (x / 2.0) / j;
                sum += term * term;
            }
            return sum;
        };
        const double beta = 5.10226, denominator = i0 (beta);
        std::array<float, firTaps> w {};
        for (int i = 0; i <= firCentre; ++i)
        {
            const double r = (104.0 - 2.0 * i) / 104.0;
            w[(size_t) i] = w[(size_t) (104 - i)] = (float) (i0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / denominator);
        }
        return w;
    }();
    return window;
}

void addRampResponse (double a, double b, double f1, double f2, double rate, float* taps) noexcept
{
    auto G = [a, b, rate] (double f, int n) {
        const double w = 2.0 * pi * f;
        if (n == 0)
            return (2.0 * a * w + b * w * w) / (2.0 * pi * rate);
        const double x = w * n / rate;
        return (a + b * w) * std::sin (x) / (pi * n) - b * rate * (1.0 - std::cos (x)) / (pi * (double) n * n);
    };
    for (int n = -firCentre; n <= firCentre; ++n)
        taps[n + firCentre] += (float) (G (f2, n) - G (f1, n));
}

void CrossoverFilter::update() noexcept
{
    const double w = 2.0 * pi * cutoff / sampleRate, sn = std::sin (w), cs = std::cos (w);
    const double alphas[2] = { sn / 1.082, sn / 2.614 };
    for (int s = 0; s < 2; ++s)
    {
        const double a0 = 1.0 + alphas[s];
        const double b0 = type == 0 ? (1.0 - cs) / 2.0 : (1.0 + cs) / 2.0;
        const double b1 = type == 0 ? 1.0 - cs : -(1.0 + cs);
        float* k = c + 5 * s;
        k[0] = (float) (b0 / a0);
        k[1] = (float) (b1 / a0);
        k[2] = (float) (b0 / a0);
        k[3] = (float) (-2.0 * cs / a0);
        k[4] = (float) ((1.0 - alphas[s]) / a0);
    }
}

void CrossoverFilter::process (const float* in, float* out, int count, int channel) noexcept
{
    float* hist = h[channel];
    for (int i = 0; i < count; ++i)
    {
        float x = flushTiny (in[i]);
        for (int s = 0; s < 2; ++s)
        {
            const float* k = c + 5 * s;
            float* st = hist + 4 * s; // x1, x2, y1, y2
            const float y = flushTiny (k[0] * x + k[1] * st[0] + k[2] * st[1] - k[3] * st[2] - k[4] * st[3]);
            st[1] = st[0];
            st[0] = x;
            st[3] = st[2];
            st[2] = y;
            x = y;
        }
        out[i] = x;
    }
}

bool CrossoverFilter::isActive() const noexcept
{
    for (const auto& channel : h)
        for (float v : channel)
            if (std::abs (v) > 1e-7f)
                return true;
    return false;
}

void CrossoverFilter::clear() noexcept
{
    for (auto& channel : h)
        for (float& v : channel)
            v = 0.0f;
}
} // namespace kelv::drmb
