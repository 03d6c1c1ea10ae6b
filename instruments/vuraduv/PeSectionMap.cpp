#include "instruments/vuraduv/PeSectionMap.h"

#include "instruments/vendorfile/VendorFile.h"

#include <algorithm>
#include <cstring>

namespace kelv
{
PeSectionMap::PeSectionMap (const std::vector<char>& fileBytes) : bytes (fileBytes)
{
    using namespace vendorimage;
    const std::uint64_t header = bytes.size() < 64 ? 0 : u32At (bytes, 60);
    const int count = u16At (bytes, header + 6);
    const std::uint64_t optionalSize = u16At (bytes, header + 20);
    const std::uint64_t lo = u32At (bytes, header + 48), hi = u32At (bytes, header + 52);
    base = bytes.size() >= 8 && header + 56 <= bytes.size() ? lo | hi << 32 : 0;
    for (int i = 0; i < count; ++i)
    {
        const std::uint64_t at = header + 24 + optionalSize + 40 * (std::uint64_t) i;
        if (at >= bytes.size())
            break; // every later header reads as zeros and covers nothing
        sections.push_back ({ u32At (bytes, at + 12), u32At (bytes, at + 8), u32At (bytes, at + 20), u32At (bytes, at + 16) });
    }
}

std::uint64_t PeSectionMap::offsetOfRelative (std::uint64_t address) const noexcept
{
    for (const auto& s : sections)
    {
        const std::uint64_t extent = std::max (s.virtualSize, s.rawSize);
        if (s.virtualAddress <= address && address < (std::uint64_t) s.virtualAddress + extent)
            return address - s.virtualAddress + s.rawPointer;
    }
    return bytes.size();
}

std::uint64_t PeSectionMap::offsetOfVirtual (std::uint64_t address) const noexcept
{
    return address < base ? bytes.size() : offsetOfRelative (address - base);
}

const char* PeSectionMap::bytesAt (std::uint64_t offset, std::uint64_t length) const noexcept
{
    return offset <= bytes.size() && bytes.size() - offset >= length ? bytes.data() + offset : nullptr;
}

std::uint64_t PeSectionMap::u64At (std::uint64_t address) const noexcept
{
    std::uint64_t v = 0;
    if (const auto* p = bytesAt (offsetOfRelative (address), 8))
        for (int i = 7; i >= 0; --i)
            v = v << 8 | (std::uint8_t) p[i];
    return v;
}

std::int32_t PeSectionMap::i32At (std::uint64_t address) const noexcept
{
    std::uint32_t v = 0;
    if (const auto* p = bytesAt (offsetOfRelative (address), 4))
        for (int i = 3; i >= 0; --i)
            v = v << 8 | (std::uint8_t) p[i];
    return (std::int32_t) v;
}

float PeSectionMap::f32At (std::uint64_t address) const noexcept
{
    const auto bits = (std::uint32_t) i32At (address);
    float f;
    std::memcpy (&f, &bits, 4);
    return f;
}
} // namespace kelv
