#pragma once

#include <vector>

namespace kelv
{
/** Attack positions (frames, ascending) of a mono signal; nothing for 255 frames or fewer. */
std::vector<int> detectOnsets (const float* x, int n, double sampleRate, double thresholdDb);
} // namespace kelv
