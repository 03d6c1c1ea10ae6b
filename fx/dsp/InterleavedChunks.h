#pragma once

#include <algorithm>

// Engines that work on interleaved stereo frames are fed at most 512 frames at a time through a
// scratch buffer inside the effect object. Real-time safe.
namespace kelv::dsp
{
constexpr int interleavedChunk = 512;

/** Copies each chunk of the two blocks into scratch (2 * 512 floats), runs run (scratch, frames)
    on it in place and copies the result back. */
template <typename Run>
void runInterleavedChunks (float* left, float* right, int n, float* scratch, Run&& run) noexcept
{
    for (int start = 0; start < n; start += interleavedChunk)
    {
        const int m = std::min (interleavedChunk, n - start);
        for (int f = 0; f < m; ++f)
        {
            scratch[2 * f] = left[start + f];
            scratch[2 * f + 1] = right[start + f];
        }
        run (scratch, m);
        for (int f = 0; f < m; ++f)
        {
            left[start + f] = scratch[2 * f];
            right[start + f] = scratch[2 * f + 1];
        }
    }
}
} // namespace kelv::dsp
