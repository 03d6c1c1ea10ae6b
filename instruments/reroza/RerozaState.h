#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelv
{
/** The number of values in a Reroza channel's parameter block (`modelParams`). */
inline constexpr int rerozaParamCount = 146;

/** The parameter block of a DR Reroza plugin state, copied unchanged; empty when the bytes are
    not a complete Reroza state or one of its read values is not finite. */
std::optional<std::vector<float>> rerozaParamsFromDrState (const std::uint8_t* data, std::size_t size);
std::optional<std::vector<float>> rerozaParamsFromDrState (const std::vector<std::uint8_t>& state);
} // namespace kelv
