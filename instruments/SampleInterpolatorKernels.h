#pragma once

// Inner loops of the sample interpolator's table reads, shared by the portable build and the
// one compiled for eight-wide vectors (SampleInterpolatorWide.cpp). Audio-thread code.

#include "instruments/SampleInterpolator.h"

#include <algorithm>
#include <cstdint>

namespace kelv::interpolation
{
/** A run of table reads (see SampleInterpolator::readRun). */
struct RunRequest
{
    const float* table;
    int halfWidth;
    const float* left;
    const float* right;
    double speed;
    std::int64_t lowest, highest;
    int count;
    float* outLeft;
    float* outRight;
    double* positions;
};

using TableRead = void (*) (const float* row, float fraction, const float* left, const float* right, float& outLeft, float& outRight) noexcept;
using TableRun = int (*) (const RunRequest& request, double& position) noexcept;

/** The run loop around a reader of one frame (a row of 2N weights and 2N differences, the
    fraction between it and the next row, the two windows, the two results) and a reader of two
    frames at once that gives the same values. Inlined into each build of its readers. */
template <typename ReadOne, typename ReadTwo>
inline int tableRunWith (const RunRequest& q, double& position, ReadOne readOne, ReadTwo readTwo) noexcept
{
    // Locals: the stores of the results cannot alias them.
    const int n = q.halfWidth;
    const size_t rowStride = (size_t) (4 * n);
    const float* const table = q.table;
    const float* const left = q.left;
    const float* const right = q.right;
    const double speed = q.speed;
    const std::int64_t lowest = q.lowest, highest = q.highest;
    const int count = q.count;
    float* const outLeft = q.outLeft;
    float* const outRight = q.outRight;
    double* const positions = q.positions;
    const bool exact = speed == 1.0;
    const auto inside = [lowest, highest] (double at) { return at >= 0.0 && (std::int64_t) at >= lowest && (std::int64_t) at <= highest; };
    const auto rowOf = [table, rowStride] (double frac, float& fraction)
    {
        const float scaled = (float) frac * (float) SampleInterpolator::kernelPhases;
        const int phase = std::min ((int) scaled, SampleInterpolator::kernelPhases - 1);
        fraction = scaled - (float) phase;
        return table + (size_t) phase * rowStride;
    };
    double p = position;
    int j = 0;
    while (j < count && inside (p))
    {
        const auto at = (std::int64_t) p; // floor: p is not negative
        positions[j] = p;
        const double frac = p - (double) at;
        if (exact && frac == 0.0)
        {
            outLeft[j] = left[at];
            outRight[j] = right[at];
            p += speed;
            ++j;
            continue;
        }
        float fraction = 0.0f;
        const float* row = rowOf (frac, fraction);
        const double next = p + speed;
        if (j + 1 < count && inside (next))
        {
            // Two frames at once: their work overlaps.
            const auto at2 = (std::int64_t) next;
            positions[j + 1] = next;
            float fraction2 = 0.0f;
            const float* row2 = rowOf (next - (double) at2, fraction2);
            readTwo (row, fraction, left + (at - n + 1), right + (at - n + 1), row2, fraction2, left + (at2 - n + 1), right + (at2 - n + 1),
                     outLeft + j, outRight + j);
            p = next + speed;
            j += 2;
            continue;
        }
        readOne (row, fraction, left + (at - n + 1), right + (at - n + 1), outLeft[j], outRight[j]);
        p = next;
        ++j;
    }
    position = p;
    return j;
}

/** True when the processor has AVX2 and FMA and the wide build exists. */
bool wideKernelsAvailable() noexcept;
void polyphaseReadWide24 (const float* row, float fraction, const float* left, const float* right, float& outLeft, float& outRight) noexcept;
void polyphaseReadWide32 (const float* row, float fraction, const float* left, const float* right, float& outLeft, float& outRight) noexcept;
int tableRunWide24 (const RunRequest& request, double& position) noexcept;
int tableRunWide32 (const RunRequest& request, double& position) noexcept;
} // namespace kelv::interpolation
