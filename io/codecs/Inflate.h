#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelv
{
/** Decodes DEFLATE data; with raw false a valid two-byte zlib header is required first. Nothing for malformed
    data or when the output would exceed maxOutput bytes. */
std::optional<std::vector<std::uint8_t>> inflate (const std::uint8_t* data, size_t size, bool raw, size_t maxOutput);
} // namespace kelv
