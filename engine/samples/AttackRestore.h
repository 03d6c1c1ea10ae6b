#pragma once

#include <vector>

namespace kelv
{
/** Channel 0, or the mean of channels 0 and 1. */
std::vector<float> monoMix (const std::vector<std::vector<float>>& channels);

/** Pastes the source's attacks, unstretched, over the stretched channels at their new
    positions, joined by raised-cosine crossfades at splice points chosen by correlation. */
void restoreTransients (std::vector<std::vector<float>>& stretched, const std::vector<std::vector<float>>& source,
                        double ratio, double sampleRate, double thresholdDb, double longestPasteSeconds);
} // namespace kelv
