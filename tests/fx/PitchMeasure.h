#pragma once

#include "fx/pitch/PitchDetector.h"

#include <algorithm>
#include <vector>

// Pitch measurements for tests of the pitch-edit code.
namespace kelv::fxtest
{
/** The median detected frequency of v[from, to), 0 when nothing in it is voiced. */
inline double medianDetectedFrequency (const std::vector<float>& v, double rate, size_t from, size_t to)
{
    const auto track = pitch::detectPitchTrack (v.data() + from, (int) (to - from), rate, 256, 50.0, 2000.0, 0.15f);
    std::vector<double> voiced;
    for (const auto& f : track)
        if (f.frequency > 0.0)
            voiced.push_back (f.frequency);
    if (voiced.empty())
        return 0.0;
    std::nth_element (voiced.begin(), voiced.begin() + (long) voiced.size() / 2, voiced.end());
    return voiced[voiced.size() / 2];
}
} // namespace kelv::fxtest
