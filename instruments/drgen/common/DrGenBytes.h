#pragma once

#include <cstdint>

// Little-endian writes into DR plugin states whose bounds the caller has checked (reads are in
// io/drp/DrpBytes.h).
namespace kelv::drgen
{
inline void putLe32 (std::uint8_t* p, std::int32_t v) noexcept
{
    for (int b = 0; b < 4; ++b)
        p[b] = (std::uint8_t) ((std::uint32_t) v >> (8 * b));
}
} // namespace kelv::drgen
