#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kelv
{
/** The bytes of the first plugin-state event of a DR event file (such as a ".drst" preset);
    empty when the file holds none or cannot be read. Never throws. */
std::optional<std::vector<std::uint8_t>> drpPluginState (const std::vector<std::uint8_t>& fileBytes);
} // namespace kelv
