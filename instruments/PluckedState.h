#pragma once

#include "presets/natives/NativeParams.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelv::plucked
{
/** The plucked string keeps five little-endian i32 fields at the start of its engine state:
    "Decay" 0..256, "Color" 0..128, "Normalize", "Gate" and "Widen" 0..1. Bytes past the 20th
    belong to the state but not to the record and are never touched here. */
constexpr int fieldCount = 5;
constexpr std::int32_t fieldDefaults[fieldCount] { 128, 64, 1, 0, 1 };
constexpr std::int32_t fieldMin[fieldCount] { 0, 0, 0, 0, 0 };
constexpr std::int32_t fieldMax[fieldCount] { 256, 128, 1, 1, 1 };
extern const char* const fieldNames[fieldCount];

/** True when the state holds at least 20 bytes; nothing else is examined. */
bool looksLikeDrState (const std::vector<std::uint8_t>& state) noexcept;

/** A field as the model controls show it: the default for an empty state, the stored value
    (unclamped) for a state of 20 bytes or more, nothing for 1..19 bytes or a bad index. */
std::optional<double> readField (const std::vector<std::uint8_t>& state, int index);

/** Writes a field clamped to its range and rounded half away from zero; an empty state is first
    filled with the defaults. Returns false for a bad index, a short state or a non-finite value. */
bool writeField (std::vector<std::uint8_t>& state, int index, double value);
} // namespace kelv::plucked

namespace kelv::natives
{
/** The Zavuvov! parameters (the five fields) for the parameter registry. */
NativeParams pluckedParams();
} // namespace kelv::natives
