#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelv
{
/** The 38 parameters of a DR Rididod state, as stored: at least 292 bytes with the container
    and drum tags, every value finite; nothing otherwise. */
std::optional<std::array<float, 38>> readDrRididodParams (const std::vector<std::uint8_t>& state);
} // namespace kelv
