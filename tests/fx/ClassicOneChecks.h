#pragma once

#include <cstdint>
#include <vector>

// Helpers of the tests of the first classic effect family.
namespace kelv::fxtest
{
/** Little-endian 32-bit integers as DR state bytes, optionally cut or padded to a size. */
inline std::vector<std::uint8_t> classicOneInts (const std::vector<std::int32_t>& values, size_t size = 0)
{
    std::vector<std::uint8_t> bytes;
    for (auto v : values)
        for (int k = 0; k < 4; ++k)
            bytes.push_back ((std::uint8_t) ((std::uint32_t) v >> (8 * k)));
    if (size > 0)
        bytes.resize (size);
    return bytes;
}
} // namespace kelv::fxtest
