#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// The mixing suite's hiss generator and peak meter, shared by its console and leveler effects.
namespace kelv::mixsuite
{
/** One xorshift step of a channel's state, as a uniform value in 0..1. */
inline float hissUniform (std::uint32_t& s) noexcept
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return (float) (s >> 8) * (1.0f / 16777216.0f);
}

/** Four uniforms minus 2, times sqrt 3: a unit-variance, nearly Gaussian sample. */
inline float hissSample (std::uint32_t& s) noexcept
{
    const float sum = hissUniform (s) + hissUniform (s) + hissUniform (s) + hissUniform (s);
    return (sum - 2.0f) * 1.7320508f;
}

/** Largest magnitude of both channels, capped at 1 (either pointer may be null). */
inline float stereoPeak (const float* left, const float* right, int n) noexcept
{
    float p = 0.0f;
    for (int i = 0; i < n; ++i)
        p = std::max ({ p, left != nullptr ? std::abs (left[i]) : 0.0f, right != nullptr ? std::abs (right[i]) : 0.0f });
    return std::min (p, 1.0f);
}
} // namespace kelv::mixsuite
