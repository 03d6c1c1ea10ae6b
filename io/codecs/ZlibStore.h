#pragma once

#include <cstdint>
#include <vector>

namespace kelv
{
/** The bytes, unchanged, as a zlib stream of stored DEFLATE blocks (header 0x78 0x01, blocks of
    at most 65535 bytes, the last marked final, then the Adler-32 of the data). */
std::vector<std::uint8_t> zlibStore (const std::vector<std::uint8_t>& data);
} // namespace kelv
