#pragma once

#include <cstdint>
#include <vector>

namespace kelv
{
struct SampleData;

/** Slice starts (fractions 0..1, the first always 0) where new sounds begin in a sample: a 5 ms
    loudness window that jumps well above the four before it. At most maxSlices entries. */
std::vector<float> detectSlices (const SampleData& sample, float sensitivity, int maxSlices);

/** The same over plain channels; right may be null (mono). */
std::vector<float> detectSlices (const float* left, const float* right, std::int64_t frames, double sampleRate,
                                 float sensitivity, int maxSlices);
} // namespace kelv
