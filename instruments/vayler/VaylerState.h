#pragma once

// The saved DO Vidori state a Vayler channel keeps byte for byte: a version word (0 or 1) and
// 28 or 29 little-endian integer parameters.
#include <cstdint>
#include <optional>
#include <vector>

namespace kelv::vayler
{
constexpr int parameterCount = 29;

bool isValidState (const std::vector<std::uint8_t>& blob);

/** 29 values (zeros past the stored ones) for a valid blob, empty otherwise. */
std::vector<std::int32_t> stateParameters (const std::vector<std::uint8_t>& blob);

/** The largest raw value of a parameter; 1 for an index outside 0..28. */
int parameterRange (int index);

/** The parameter's name, empty for the three that are not offered. */
const char* parameterName (int index);

/** One stored parameter; nothing when the blob is invalid or too short for it. */
std::optional<float> readParameter (const std::vector<std::uint8_t>& blob, int index);

/** Stores round(value) (halves away from zero); false, and nothing changes, when it cannot. */
bool writeParameter (std::vector<std::uint8_t>& blob, int index, float value);
} // namespace kelv::vayler
