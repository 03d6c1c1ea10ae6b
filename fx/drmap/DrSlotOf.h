#pragma once

#include "fx/EffectKind.h"
#include "fx/EffectSlotRules.h"
#include "fx/dsp/DrGrid.h"
#include "fx/drmap/DrBytes.h"
#include "model/EffectSlot.h"

#include <algorithm>
#include <array>
#include <optional>

// The common shape of the DR knob-grid effects: a state of n little-endian integers read from
// the plugin's bytes, turned into slot values by their maxima, and a slot of the kind made from it.
namespace kelv::drbytes
{
/** n integers from byte offset `offset` on (the caller checks the length). */
template <size_t N>
std::array<std::int32_t, N> words (const std::vector<std::uint8_t>& s, size_t offset) noexcept
{
    std::array<std::int32_t, N> out {};
    for (size_t i = 0; i < N; ++i)
        out[i] = i32 (s, offset + 4 * i);
    return out;
}

/** Slot value i = integer i / maximum i, clamped to 0..1. */
template <size_t N>
void unitsFromInts (const std::array<std::int32_t, N>& ints, const int* maxima, float* params) noexcept
{
    for (size_t i = 0; i < N; ++i)
        params[i] = (float) std::clamp ((double) ints[i] / maxima[i], 0.0, 1.0);
}

/** Integer i = lround(maximum i * clamp(slot value i)). */
template <size_t N>
std::array<std::int32_t, N> intsFromUnits (const float* params, const int* maxima) noexcept
{
    std::array<std::int32_t, N> out {};
    for (size_t i = 0; i < N; ++i)
        out[i] = dsp::drGrid (params[i], 0, maxima[i]);
    return out;
}

/** A slot of the kind whose parameters the writer fills from a read state; empty without one. */
template <typename State, typename Write>
std::optional<EffectSlot> slotOf (EffectKind kind, const std::optional<State>& state, Write&& write)
{
    if (! state)
        return std::nullopt;
    auto slot = initEffectSlot (kind);
    write (*state, slot.params.data());
    return slot;
}
} // namespace kelv::drbytes
