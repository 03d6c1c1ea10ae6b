#pragma once

#include "FxTestSignals.h"

#include <cstdint>
#include <vector>

// Helpers of the tests of the first classic effect family.
namespace kelv::fxtest
{
/** Little-endian 32-bit integers as DR state bytes, optionally cut or padded to a size. */
inline std::vector<std::uint8_t> classicOneInts (const std::vector<std::int32_t>& values, size_t size = 0)
{
    std::vector<std::uint8_t> bytes;
    for (auto v : values)
        for (int k = 0; k < 4; ++k)
            bytes.push_back ((std::uint8_t) ((std::uint32_t) v >> (8 * k)));
    if (size > 0)
        bytes.resize (size);
    return bytes;
}

/** Renders a signal through a fresh effect of the slot after some seconds of silence (past its
    fade-ins) and returns the part after the silence. */
inline Stereo classicOneRenderAfter (double leadSeconds, const EffectSlot& slot, const Stereo& signal, double rate, int block = 256)
{
    const auto lead = (size_t) (leadSeconds * rate);
    Stereo s (lead + signal.size());
    std::copy (signal.left.begin(), signal.left.end(), s.left.begin() + (long) lead);
    std::copy (signal.right.begin(), signal.right.end(), s.right.begin() + (long) lead);
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    render (*fx, s, slot.params.data(), 120.0, block);
    s.left.erase (s.left.begin(), s.left.begin() + (long) lead);
    s.right.erase (s.right.begin(), s.right.begin() + (long) lead);
    return s;
}
} // namespace kelv::fxtest
