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
} // namespace kelv::fxtest
