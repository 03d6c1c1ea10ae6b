#pragma once

#include <array>
#include <vector>

namespace kelv
{
/** Onsets of percussive events in a mono signal (sample positions, ascending): the level of the
    first difference against the preceding 10 ms, strongest onsets at least 50 ms apart, each
    moved to the first loud sample near it. Empty for fewer than 256 samples or silence. */
std::vector<int> detectTransients (const float* x, int count, double sampleRate, double thresholdDb);

/** The time-stretch settings of a stretch type: two analysis values, the transient threshold in
    dB and the transient time in seconds. */
std::array<double, 4> stretchSettings (int type);
} // namespace kelv
