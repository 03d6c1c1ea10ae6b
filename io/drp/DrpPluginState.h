#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kelv
{
/** The plugin state a DO Rodive event file (a preset such as ".drst") holds: the payload of its
    first event 213; none when the bytes are not such a file, are cut short or hold no state. */
std::optional<std::vector<std::uint8_t>> drpPluginState (const std::vector<std::uint8_t>& file);
} // namespace kelv
