#pragma once

#include "fx/dsp/DrGrid.h"
#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

// The integer words of the DR chorus states and the interleaved chunk loop shared by the chorus
// effects. Real-time safe except readChorusWords.
namespace kelv::choruswords
{
/** A version word below versionLimit, then N words from byte 4; none below minBytes. */
template <size_t N>
std::optional<std::array<std::int32_t, N>> readChorusWords (const std::vector<std::uint8_t>& bytes, size_t minBytes, std::int32_t versionLimit)
{
    if (bytes.size() < minBytes || drbytes::i32 (bytes, 0) >= versionLimit)
        return std::nullopt;
    std::array<std::int32_t, N> words {};
    for (size_t i = 0; i < N; ++i)
        words[i] = drbytes::i32 (bytes, 4 + 4 * i);
    return words;
}

/** min + lround ((max - min) clamp01 (p)). */
inline std::int32_t wordOf (float p, std::int32_t min, std::int32_t max) noexcept
{
    return min + (std::int32_t) std::lround ((double) (max - min) * dsp::drClamp01 (p));
}

/** clamp ((word - min) / (max - min), 0, 1). */
inline float valueOf (std::int32_t word, std::int32_t min, std::int32_t max) noexcept
{
    return (float) std::clamp ((double) (word - min) / (double) (max - min), 0.0, 1.0);
}

template <size_t N>
std::array<float, N> valuesOf (const std::array<std::int32_t, N>& words, const std::int32_t* minima, const std::int32_t* maxima) noexcept
{
    std::array<float, N> p {};
    for (size_t i = 0; i < N; ++i)
        p[i] = valueOf (words[i], minima[i], maxima[i]);
    return p;
}

template <size_t N>
std::array<std::int32_t, N> wordsOf (const float* params, const std::int32_t* minima, const std::int32_t* maxima) noexcept
{
    std::array<std::int32_t, N> words {};
    for (size_t i = 0; i < N; ++i)
        words[i] = wordOf (params[i], minima[i], maxima[i]);
    return words;
}

/** A four-point (Catmull-Rom) read of a power-of-two ring, d samples behind the sample just
    written (write is the next position). */
inline float catmullRomRead (const float* line, int mask, int write, float d) noexcept
{
    const auto n = (int) d;
    const float f = d - (float) n;
    const float y0 = line[(write - n) & mask], y1 = line[(write - n - 1) & mask], y2 = line[(write - n - 2) & mask], y3 = line[(write - n - 3) & mask];
    const float c1 = (y2 - y0) / 2.0f, c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3, c3 = 1.5f * (y1 - y2) + (y3 - y0) / 2.0f;
    return ((c3 * f + c2) * f + c1) * f + y1;
}

/** Runs the block through the engine in chunks of at most chunkFrames interleaved frames. */
template <int chunkFrames, typename Run>
void processInterleaved (float* left, float* right, int n, float* scratch, Run run) noexcept
{
    for (int done = 0; done < n; done += chunkFrames)
    {
        const int m = std::min (chunkFrames, n - done);
        for (int i = 0; i < m; ++i)
        {
            scratch[2 * i] = left[done + i];
            scratch[2 * i + 1] = right[done + i];
        }
        run (scratch, m);
        for (int i = 0; i < m; ++i)
        {
            left[done + i] = scratch[2 * i];
            right[done + i] = scratch[2 * i + 1];
        }
    }
}
} // namespace kelv::choruswords
