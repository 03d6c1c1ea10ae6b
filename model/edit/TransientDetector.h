#pragma once

#include <cstdint>
#include <vector>

namespace kelv
{
/** Positions (in input frames, ascending) of the attacks of a sample. right may be null, and a
    right pointer equal to left counts as mono. Any thread; each call owns its buffers. */
std::vector<std::int64_t> detectTransients (const float* left, const float* right, std::int64_t frames, double sampleRate);

/** The attack-strength curve of one band envelope: hold, smoothing, then the relative rise. */
std::vector<float> transientStrength (const std::vector<float>& envelope, float scale, float release, float gain, int hold);
} // namespace kelv
