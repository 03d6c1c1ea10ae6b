#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Little-endian writes for the DR state fixtures of the classic effects V tests.
namespace kelv::fxtest
{
inline void classic5PutI32 (std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (std::size_t) i] = (std::uint8_t) ((std::uint32_t) v >> (8 * i));
}
} // namespace kelv::fxtest
