#pragma once

#include "FxTestSignals.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Helpers of the classic effects V tests: DR state fixtures and one-call renders.
namespace kelv::fxtest
{
inline void classic5PutI32 (std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (std::size_t) i] = (std::uint8_t) ((std::uint32_t) v >> (8 * i));
}

/** The signal through a new effect of the slot, prepared at the rate, in blocks. */
inline Stereo renderClassic5 (const EffectSlot& slot, Stereo s, double rate, int block = 256, double tempo = 120.0)
{
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    render (*fx, s, slot.params.data(), tempo, block);
    return s;
}
} // namespace kelv::fxtest
