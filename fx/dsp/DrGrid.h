#pragma once

#include <cmath>
#include <cstdio>
#include <string>

// Parameter grids of the re-created DO Rodive effects: a slot value is clamped and quantised to
// the plugin's own integer scale, and engines only ever see those integers. Safe on any thread.
namespace kelv::dsp
{
/** Clamps to 0..1; NaN counts as 0. */
inline float drClamp01 (float v) noexcept { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; }

/** lo + lround((hi - lo) * clamp01(v)). */
inline int drGrid (float v, int lo, int hi) noexcept
{
    return lo + (int) std::lround ((double) (hi - lo) * (double) drClamp01 (v));
}

/** The three-way choice of a fraction, halves rounding to even: q <= 1/3 gives 0, q >= 2/3 gives 2. */
inline int drChoice3 (float q) noexcept { return (int) std::nearbyint (q * 3.0f - 0.5f); }

/** Loop and filter states at or below 2^-24 in magnitude are set to 0 after each chunk. */
inline void drFlush (double& x) noexcept
{
    if (std::abs (x) <= 0x1p-24)
        x = 0.0;
}
inline void drFlush (float& x) noexcept
{
    if (std::abs (x) <= 0x1p-24f)
        x = 0.0f;
}

/** printf-style parameter text. */
template <typename... Args>
std::string drText (const char* format, Args... args)
{
    char text[64];
    std::snprintf (text, sizeof (text), format, args...);
    return text;
}
} // namespace kelv::dsp
