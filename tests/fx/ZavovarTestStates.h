#pragma once

// DR Zavovar states written by the tests: the parameter words, the header of each version and
// eight band curves.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelv::zavovartest
{
using Bytes = std::vector<std::uint8_t>;

struct TestPoint
{
    double x, y;
    float tension = 0.0f;
    std::uint8_t type = 0;
};

inline const double log9 = std::log (9.0);

/** The curve position of an input level (the table's axis). */
inline double axisOf (double level) { return std::log (2.0 * level + 1.0) / log9; }

/** Output equals input times the ceiling: y = u along the whole axis. */
inline std::vector<TestPoint> identityCurve() { return { { 0.0, 0.0 }, { 1.0, 1.0 } }; }

/** Rises like the identity up to the input level `knee`, then stays flat (a limiter). */
inline std::vector<TestPoint> limiterCurve (double knee)
{
    const double u = axisOf (knee);
    return { { 0.0, 0.0 }, { u, u }, { 1.0 - u, u } };
}

/** Rises in a straight line to the ceiling (y = 0.5), reached at the input level `knee`. */
inline std::vector<TestPoint> ceilingCurve (double knee)
{
    const double u = axisOf (knee);
    return { { 0.0, 0.0 }, { u, 0.5 }, { 1.0 - u, 0.5 } };
}

struct StateSpec
{
    std::uint32_t versionWord = 7;
    std::array<std::int32_t, 59> words {};
    std::uint32_t selected = 0;
    std::uint8_t solo = 0, option = 0, fir = 0, byte508 = 0;
    std::uint32_t oversampling = 0;
    std::array<std::vector<TestPoint>, 8> curves;

    StateSpec()
    {
        const std::int32_t globals[7] = { 19800, 1, 48065, 1, 1115, 1000, 32768 };
        const std::int32_t band[13] = { 0, 1000, 1000, 0, 0, 1000, 1115, 0, 2, 5000, 3, 2882, 0 };
        std::copy (globals, globals + 7, words.begin());
        for (size_t b = 0; b < 4; ++b)
            std::copy (band, band + 13, words.begin() + 7 + 13 * (long) b);
        for (auto& c : curves)
            c = identityCurve();
    }
    std::int32_t& bandWord (int b, int k) { return words[(size_t) (7 + 13 * b + k)]; }
};

template <typename T>
inline void put (Bytes& out, size_t at, T v)
{
    if (out.size() < at + sizeof (T))
        out.resize (at + sizeof (T), 0);
    std::memcpy (out.data() + at, &v, sizeof (T));
}

inline Bytes buildState (const StateSpec& s)
{
    const int version = (int) (s.versionWord >= 65536u ? s.versionWord >> 16 : s.versionWord);
    const size_t h = version == 3 ? 494 : version == 4 ? 497 : version == 5 ? 501 : version == 6 ? 505 : 506;
    const size_t q = version >= 15 ? h + 37 : (version == 14 ? h + 33 : h + 4);
    Bytes out (q, 0);
    put (out, 0, s.versionWord);
    for (size_t i = 0; i < 59; ++i)
        put (out, 4 + 4 * i, s.words[i]);
    put (out, 480, s.selected);
    out[495] = s.solo;
    if (version == 4)
        out[500] = (std::uint8_t) s.oversampling;
    else if (version >= 5)
        put (out, 500, s.oversampling);
    if (version >= 6)
        out[508] = s.byte508;
    if (version >= 7)
        out[509] = s.fir;
    if (version >= 14)
        out[h + 12] = s.option;
    for (const auto& curve : s.curves)
    {
        const size_t at = out.size();
        out.resize (at + 24 * curve.size() + 32, 0xAB); // leading and trailing bytes are kept as they are
        put (out, at + 8, (std::int32_t) curve.size());
        for (size_t i = 0; i < curve.size(); ++i)
        {
            const size_t p = at + 12 + 24 * i;
            put (out, p, curve[i].x);
            put (out, p + 8, curve[i].y);
            put (out, p + 16, curve[i].tension);
            out[p + 20] = curve[i].type;
            out[p + 21] = out[p + 22] = 0;
            out[p + 23] = 7; // shape class: written by the system, never read
        }
    }
    return out;
}
} // namespace kelv::zavovartest
