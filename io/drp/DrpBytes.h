#pragma once

#include <cstdint>

// Little-endian reads at a pointer whose bounds the caller has already checked.
namespace drp::le
{
inline std::uint16_t u16At (const std::uint8_t* p) noexcept { return (std::uint16_t) (p[0] | (p[1] << 8)); }

inline std::uint32_t u32At (const std::uint8_t* p) noexcept
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

inline std::int32_t i32At (const std::uint8_t* p) noexcept { return (std::int32_t) u32At (p); }
} // namespace drp::le
