#pragma once

#include <cstdint>

// The transfer curves and block shaper of the table distortion, shared by several effects and an
// instrument. The tables are built once, on first use, under a thread-safe guard, and never change.
namespace kelv::rapiddistfx
{
/** Entries of one curve: 8192 computed points for input magnitudes n / 8191 and a guard entry
    equal to the last point, so that interpolation may read one entry beyond. */
constexpr int curveLength = 8193;

/** The curve of family B when type > 0, else family A, for the threshold clamped to 1..10. Full
    scale is 32767. */
const std::int16_t* curveFor (int type, int threshold) noexcept;

/** The curve of family A (curveA true) or B for the threshold clamped to 1..10 (below 1 counts
    as 1). */
const std::int16_t* rapidDistTable (bool curveA, int threshold) noexcept;

/** Shapes count samples in place: out = dry * s + wet / 32768 * curve(drive * 8191 * s), with odd
    symmetry. interpolate reads between neighbouring entries; otherwise the nearest entry is taken.
    Real-time safe once the tables exist. */
void shapeBlock (float* samples, int count, int type, int threshold, float dry, float wet, float drive, bool interpolate) noexcept;
} // namespace kelv::rapiddistfx
