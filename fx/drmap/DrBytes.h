#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Bounds-checked little-endian reads of DO Rodive state bytes. Every read outside the bytes
// gives 0, so a caller that forgot a length check still cannot read past the end.
namespace kelv::drbytes
{
inline std::uint32_t u32 (const std::vector<std::uint8_t>& s, size_t offset) noexcept
{
    if (offset > s.size() || s.size() - offset < 4)
        return 0;
    return (std::uint32_t) s[offset] | ((std::uint32_t) s[offset + 1] << 8) | ((std::uint32_t) s[offset + 2] << 16)
         | ((std::uint32_t) s[offset + 3] << 24);
}

inline std::int32_t i32 (const std::vector<std::uint8_t>& s, size_t offset) noexcept
{
    return (std::int32_t) u32 (s, offset);
}

inline std::uint64_t u64 (const std::vector<std::uint8_t>& s, size_t offset) noexcept
{
    if (offset > s.size() || s.size() - offset < 8)
        return 0;
    return (std::uint64_t) u32 (s, offset) | ((std::uint64_t) u32 (s, offset + 4) << 32);
}

inline float f32 (const std::vector<std::uint8_t>& s, size_t offset) noexcept
{
    const auto bits = u32 (s, offset);
    float f;
    std::memcpy (&f, &bits, 4);
    return f;
}

inline double f64 (const std::vector<std::uint8_t>& s, size_t offset) noexcept
{
    const auto bits = u64 (s, offset);
    double d;
    std::memcpy (&d, &bits, 8);
    return d;
}

inline std::uint8_t u8 (const std::vector<std::uint8_t>& s, size_t offset) noexcept
{
    return offset < s.size() ? s[offset] : 0;
}

/** A version word: values of 65536 and more hold the version in their high 16 bits. */
inline std::uint32_t version (std::uint32_t word) noexcept
{
    return word >= 65536u ? (word >> 16) : word;
}
} // namespace kelv::drbytes
