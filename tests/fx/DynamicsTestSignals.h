#pragma once

#include "ClassicFxChecks.h"

#include <algorithm>

// Signals and makers shared by the dynamics effects' tests.
namespace kelv::fxtest
{
inline EffectMaker dynSlotMaker (const EffectSlot& slot)
{
    return [slot] { return createEffectForSlot (slot); };
}

/** A steady level: a DC offset makes the applied gain readable sample by sample. */
inline Stereo dynConstant (size_t n, float value)
{
    Stereo s (n);
    std::fill (s.left.begin(), s.left.end(), value);
    std::fill (s.right.begin(), s.right.end(), value);
    return s;
}
/** Index of the largest magnitude from `from` on. */
inline size_t dynPeakIndex (const std::vector<float>& v, size_t from = 0)
{
    size_t at = from;
    for (size_t i = from; i < v.size(); ++i)
        if (std::abs (v[i]) > std::abs (v[at]))
            at = i;
    return at;
}
} // namespace kelv::fxtest
