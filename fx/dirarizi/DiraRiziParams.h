#pragma once

#include "model/EffectSlot.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// DiraRizi's slot parameters: 49 integer-quantised values with their physical mapping and texts,
// four tempo-sync flags, the fifteen Space values, and the reader of the DO Rodive state.
namespace kelv
{
struct DiraRiziParams
{
    std::array<std::int32_t, 49> values {};
    std::array<std::uint8_t, 4> sync {}; // pre-delay, feedback delay, feed-forward delay 1 and 2

    /** 53 values: (clamp(i) - min) / (max - min) for 0..48, then the flags as 1 or 0. */
    std::array<float, 53> toNormalized() const noexcept;
    static DiraRiziParams fromNormalized (const float* values) noexcept;
};

DiraRiziParams defaultDiraRiziParams() noexcept;

/** The physical value (dB, Hz, s, ms, ratio) of value index 0..48 at an integer; 0 elsewhere. */
float diraRiziParamValue (int index, std::int32_t integer) noexcept;

std::string formatDiraRiziParam (int index, float value);

/** A DiraRizi slot from the saved state of the DO Rodive plugin (versions 7 to 9). */
std::optional<EffectSlot> diraRiziSlotFromDrState (const std::vector<std::uint8_t>& state);
} // namespace kelv
