#include "instruments/drgen/common/TablePower.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kelv::dsp
{
namespace
{
constexpr double overflowLimit = 88.72283935546875;
constexpr double underflowLimit = -103.2789306640625;

struct PowerTables
{
    std::array<double, 258> inverse {}, log {};
    std::array<double, 64> exp2 {};

    PowerTables()
    {
        for (int i = 0; i < 258; ++i)
        {
            inverse[(size_t) i] = 2.0 / (1.0 + i / 256.0);
            log[(size_t) i] = std::log (1.0 + i / 256.0);
        }
        for (int j = 0; j < 64; ++j)
            exp2[(size_t) j] = std::exp2 (j / 64.0);
    }
};

const PowerTables& tables() noexcept
{
    static const PowerTables t;
    return t;
}

double expByTable (double z, bool fused) noexcept
{
    const auto& t = tables();
    const double n = std::nearbyint (z * 92.33248261689366);
    const double h = z - n * 0.010830424696249145;
    const double p = fused ? std::fma (h, std::fma (h, 1.0 / 6.0, 0.5), 1.0) : 1.0 + h * (0.5 + h / 6.0);
    const auto ni = (std::int64_t) n;
    const double r = t.exp2[(size_t) (ni & 63)] * (fused ? std::fma (h, p, 1.0) : 1.0 + h * p);
    return std::ldexp (r, (int) (ni >> 6)); // an arithmetic shift is floor(n / 64)
}
} // namespace

bool tableExp (double z, bool fused, double& out) noexcept
{
    if (z <= underflowLimit)
        return false;
    out = z > overflowLimit ? std::numeric_limits<double>::infinity() : expByTable (z, fused);
    return true;
}

float tablePowf (float xf, float yf) noexcept
{
    if (yf == 0.0f)
        return 1.0f;
    if (yf == 1.0f)
        return xf;
    const double x = xf, y = yf;
    if (! (x > 0.0 && std::isfinite (x)) || ! std::isfinite (y))
    {
        if (x == 0.0)
            return y > 0.0 ? 0.0f : std::numeric_limits<float>::infinity();
        return (float) std::pow (x, y);
    }
    if (std::abs (x - 1.0) < 0.0625 && x < 1.0625)
    {
        const double c = x - 1.0, d = c / (2.0 + c), e = 2.0 * d, f = e * e;
        const double ln = (c - c * d) + e * f * (0.08333333333333179 + 0.012500000003771751 * f)
                          + e * f * f * f * (0.0022321399879194482 + 0.0004348877777076146 * f);
        double out = 0.0;
        return tableExp (y * ln, false, out) ? (float) out : 0.0f;
    }
    const auto& t = tables();
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const int biased = (int) ((bits >> 52) & 0x7ff);
    const std::uint64_t mantissa = bits & 0xfffffffffffffULL;
    const int i = (int) ((mantissa + (1ULL << 43)) >> 44);
    const std::uint64_t halfBits = (mantissa | (1022ULL << 52));
    double m;
    std::memcpy (&m, &halfBits, sizeof m);
    const double centre = 0.5 * (1.0 + i / 256.0);
    const double e = (centre - m) * t.inverse[(size_t) i];
    const double series = std::fma (e, std::fma (e, 1.0 / 3.0, 0.5), 1.0);
    const double ln = (biased - 1023) * 0.6931471805599453 + t.log[(size_t) i] - e * series;
    const double z = y * ln;
    if (z > overflowLimit)
        return std::numeric_limits<float>::infinity();
    if (z <= underflowLimit)
        return 0.0f;
    return (float) expByTable (z, false);
}
} // namespace kelv::dsp
