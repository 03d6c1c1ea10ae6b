// Formula evaluation: runs on the audio thread once per block; allocates nothing.
#include "fx/formula/Formula.h"

#include <cmath>
#include <cstring>

namespace kelv::formula
{
namespace
{
std::int64_t integerOf (double v) noexcept
{
    const double r = std::nearbyint (v);
    if (! std::isfinite (r) || std::abs (r) >= 9.0e18)
        return 0;
    return (std::int64_t) r;
}

double fold (double x) noexcept
{
    const double y = 2.0 * x - 1.0;
    const double t = std::abs (y) * 0.25;
    const double f = t - std::trunc (t);
    double w = f < 0.25 ? 4.0 * f : (f < 0.75 ? 1.0 - 4.0 * (f - 0.25) : 4.0 * (f - 0.75) - 1.0);
    if (y < 0.0)
        w = -w;
    return 0.5 * w + 0.5;
}

/** The four-round pseudo-DES hash of the seed's bit pattern, as a float in 0..1. */
double seededRandom (double x) noexcept
{
    static const std::uint32_t c1[4] = { 0xbaa96887u, 0x1e17d32cu, 0x03bcdc3cu, 0x0f33d1b2u };
    static const std::uint32_t c2[4] = { 0x4b0f3b58u, 0xe874f0c3u, 0x6955c5a6u, 0x55a7ca46u };
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    std::uint32_t irword = (std::uint32_t) bits;
    std::uint32_t lword = (std::uint32_t) (bits >> 32);
    for (int i = 0; i < 4; ++i)
    {
        const std::uint32_t ia = irword ^ c1[i];
        const std::uint32_t itmpl = ia & 0xffffu;
        const std::uint32_t itmph = ia >> 16;
        const std::uint32_t ib = itmpl * itmpl + ~(itmph * itmph);
        const std::uint32_t swapped = (ib >> 16) | ((ib & 0xffffu) << 16);
        const std::uint32_t next = lword ^ ((swapped ^ c2[i]) + itmpl * itmph);
        lword = irword;
        irword = next;
    }
    const std::uint32_t pattern = 0x3f800000u | (irword & 0x007fffffu);
    float f;
    std::memcpy (&f, &pattern, sizeof (f));
    return (double) (f - 1.0f);
}

double tension (double x, double t) noexcept
{
    if (t == 0.0)
        return x;
    if (t < 0.0)
    {
        const float base = 1.0f - (float) t;
        const double p = std::exp (std::log ((double) base) * (double) (float) x);
        const float v = (float) (p - 1.0);
        return (double) v / -t;
    }
    const float base = (float) t + 1.0f;
    const float m = (float) (1.0 - x);
    const double p = std::exp (std::log ((double) base) * (double) m);
    const float v = (float) (p - 1.0);
    return (t - (double) v) / t;
}

double factorial (double x) noexcept
{
    double n = (double) integerOf (x);
    if (n <= 1.1)
        return 1.0;
    double product = 1.0;
    for (int i = 0; i < 200 && n > 1.1; ++i)
    {
        product *= n;
        n -= 1.0;
    }
    return n > 1.1 ? INFINITY : product;
}

bool inRange (double x, double y, double z, bool swap) noexcept
{
    const auto value = integerOf (1000.0 * x), lo = integerOf (1000.0 * y), hi = integerOf (1000.0 * z);
    if (hi < lo)
        return swap && hi <= value && value <= lo;
    return lo <= value && value <= hi;
}

double eval (const Program& p, int index, const Context& c) noexcept
{
    for (;;)
    {
        const Node& n = p.nodes[(size_t) index];
        const auto arg = [&] (int i) { return eval (p, n.args[i], c); };
        switch (n.op)
        {
            case 0: return n.value;
            case 1: return c.a;
            case 2: return c.b;
            case 3: return c.c;
            case 4: return c.songTime;
            case 5: return c.tempo;
            case 6: return c.time;
            case 7: return c.date;
            case 8: return c.mouseX;
            case 9: return c.mouseY;
            case 10:
                if (c.randomState == nullptr)
                    return 0.5;
                *c.randomState = *c.randomState * 134775813u + 1u;
                return (double) *c.randomState * (1.0 / 4294967296.0);
            case 11: return -arg (0);
            case 12: return factorial (arg (0));
            case 13: return arg (0) * 0.01;
            case 14: { const double x = arg (0); return std::pow (x, arg (1)); }
            case 15: { const double x = arg (0); return x * arg (1); }
            case 16: { const double x = arg (0); return x / arg (1); }
            case 17:
            case 18:
            {
                const auto d = integerOf (arg (1));
                if (d == 0)
                    return 0.0;
                const auto x = integerOf (arg (0)); // below 9e18 in magnitude: x / -1 cannot overflow
                return (double) (n.op == 17 ? x / d : x % d);
            }
            case 19:
            {
                const double x = arg (0), y = arg (1);
                return y == 0.0 ? 0.0 : x - std::trunc (x / y) * y;
            }
            case 20: { const double x = arg (0); return x + arg (1); }
            case 21: { const double x = arg (0); return x - arg (1); }
            case 22: { const double x = arg (0); return x > arg (1) ? 1.0 : 0.0; }
            case 23: { const double x = arg (0); return arg (1) <= x + 1e-30 ? 1.0 : 0.0; }
            case 24: { const double x = arg (0); return x <= arg (1) + 1e-30 ? 1.0 : 0.0; }
            case 25: { const double x = arg (0); return x < arg (1) ? 1.0 : 0.0; }
            case 26: { const double x = arg (0); return std::abs (x - arg (1)) > 1e-30 ? 1.0 : 0.0; }
            case 27: { const double x = arg (0); return std::abs (x - arg (1)) < 1e-30 ? 1.0 : 0.0; }
            case 28: return integerOf (arg (0)) == 0 ? 1.0 : 0.0;
            case 29: { const auto x = integerOf (arg (0)); return (double) (x | integerOf (arg (1))); }
            case 30: { const auto x = integerOf (arg (0)); return (double) (x & integerOf (arg (1))); }
            case 31: { const auto x = integerOf (arg (0)); return (double) (x ^ integerOf (arg (1))); }
            case 32:
            {
                const auto x = (std::uint64_t) integerOf (arg (0));
                return (double) (std::int64_t) (x >> (integerOf (arg (1)) & 63));
            }
            case 33:
            {
                const auto x = (std::uint64_t) integerOf (arg (0));
                return (double) (std::int64_t) (x << (integerOf (arg (1)) & 63));
            }
            case 34: return std::exp (arg (0));
            case 35: index = integerOf (arg (0)) != 0 ? n.args[1] : n.args[2]; continue;
            case 36: { const double x = arg (0); return x * x; }
            case 37: return std::sqrt (arg (0));
            case 38: return std::abs (arg (0));
            case 39: return (double) integerOf (arg (0));
            case 40: case 69: return std::trunc (arg (0));
            case 41: return std::floor (arg (0));
            case 42: return std::ceil (arg (0));
            case 43: return std::log (arg (0));
            case 44: return std::log10 (arg (0));
            case 45: { const double y = arg (1); return std::log (y) / std::log (arg (0)); }
            case 46: { const double x = arg (0); return std::pow (x, (double) integerOf (arg (1))); }
            case 47: { const double x = arg (0), y = arg (1); return x >= y ? x : y; }
            case 48: { const double x = arg (0), y = arg (1); return x <= y ? x : y; }
            case 49: return std::sin (arg (0));
            case 50: return std::cos (arg (0));
            case 51: return std::tan (arg (0));
            case 52: return std::asin (arg (0));
            case 53: return std::acos (arg (0));
            case 54: { const double x = arg (0); return std::atan2 (x, arg (1)); }
            case 55: return std::sinh (arg (0));
            case 56: return std::cosh (arg (0));
            case 57: return std::tanh (arg (0));
            case 58: return std::asinh (arg (0));
            case 59: return std::acosh (arg (0));
            case 60: return std::atanh (arg (0));
            case 61: return arg (0) * 0.017453292519943295;
            case 62: return arg (0) * 57.29577951308232;
            case 63:
            case 64:
            {
                const double x = arg (0), y = arg (1), z = arg (2);
                return inRange (x, y, z, n.op == 63) ? 1.0 : 0.0;
            }
            case 65: return fold (arg (0));
            case 66:
            {
                const double x = arg (0), y = arg (1);
                const double v = (x > 1.0 || x < 0.0) ? x + y : x;
                return v - std::trunc (v);
            }
            case 67: { const double x = arg (0), y = arg (1), z = arg (2); return x * (z - y) + y; }
            case 68: return seededRandom (arg (0));
            case 70: { const double x = arg (0); return x - std::trunc (x); }
            case 71: { const double x = arg (0); return x == arg (1) ? 1.0 : 0.0; }
            case 72: { const double x = arg (0); return x < arg (1) ? 1.0 : 0.0; }
            case 73: { const double x = arg (0); return x > arg (1) ? 1.0 : 0.0; }
            case 74: { const double x = arg (0); return x <= arg (1) ? 1.0 : 0.0; }
            case 75: { const double x = arg (0); return x >= arg (1) ? 1.0 : 0.0; }
            case 76: index = arg (0) == 1.0 ? n.args[1] : n.args[2]; continue;
            case 77: { const double x = arg (0); return x + arg (1); }
            case 78: return std::log2 (arg (0));
            case 79: return 1.0 / std::tan (arg (0));
            case 80: return std::atan (arg (0));
            case 81: { const double cv = std::cos (arg (0)); return cv == 0.0 ? 1.0 : 1.0 / cv; }
            case 82: { const double sv = std::sin (arg (0)); return sv == 0.0 ? 1.0 : 1.0 / sv; }
            case 83: { const double x = arg (0); return tension (x, arg (1)); }
            default: return 0.0;
        }
    }
}
} // namespace

double Program::evaluate (const Context& context) const noexcept
{
    if (root < 0 || (size_t) root >= nodes.size())
        return 0.0;
    return eval (*this, root, context);
}
} // namespace kelv::formula
