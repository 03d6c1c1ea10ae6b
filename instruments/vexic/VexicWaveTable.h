#pragma once

// Band-limited single-cycle waves with cubic segments, built once per spectrum and shared.
#include "instruments/vexic/VexicState.h"

#include <array>
#include <memory>

namespace kelv::vexic
{
/** 128 levels of 256 cubic segments (c0..c3 each); level k holds harmonics 1..128-k. */
struct WaveTable
{
    static constexpr int levels = 128, points = 256, levelStride = points * 4;
    std::array<float, levels * levelStride> coefficients {};

    const float* level (int k) const noexcept { return coefficients.data() + levelStride * k; }

    /** The wave of a level at a position in points (0 <= x < 256). */
    float valueAt (int k, double x) const noexcept
    {
        const int n = (int) x;
        const float t = (float) (x - n);
        const float* c = level (k) + 4 * n;
        return ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
    }
};

/** The table of a spectrum: a live one from the process-wide cache, else a new one. */
std::shared_ptr<const WaveTable> waveTableFor (const float* spectrum);
inline std::shared_ptr<const WaveTable> waveTableFor (const Spectrum& s) { return waveTableFor (s.data()); }
} // namespace kelv::vexic
