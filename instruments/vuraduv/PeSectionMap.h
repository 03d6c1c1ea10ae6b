#pragma once

// A read-only view of a 64-bit DO Rodive engine image held in memory: image addresses map to
// file offsets through its section table, and every read that would leave the file yields 0.
#include <cstdint>
#include <vector>

namespace kelv
{
struct PeSection
{
    std::uint32_t virtualAddress = 0, virtualSize = 0, rawPointer = 0, rawSize = 0;
};

class PeSectionMap
{
public:
    /** Reads the headers; the bytes must outlive the view. */
    explicit PeSectionMap (const std::vector<char>& bytes);

    std::uint64_t imageBase() const noexcept { return base; }
    std::uint64_t fileSize() const noexcept { return bytes.size(); }

    /** The file offset of an image-relative address: through the first section whose extent
        (the larger of its loaded and stored sizes) holds it; the file size when none does. */
    std::uint64_t offsetOfRelative (std::uint64_t relativeAddress) const noexcept;
    /** The same for an absolute address, which first loses the image base. */
    std::uint64_t offsetOfVirtual (std::uint64_t virtualAddress) const noexcept;

    /** Little-endian reads at an image-relative address; 0 when the value would pass the end. */
    std::uint64_t u64At (std::uint64_t relativeAddress) const noexcept;
    std::int32_t i32At (std::uint64_t relativeAddress) const noexcept;
    float f32At (std::uint64_t relativeAddress) const noexcept;

    /** The bytes at a file offset when `length` of them lie in the file, else null. */
    const char* bytesAt (std::uint64_t fileOffset, std::uint64_t length) const noexcept;

    const std::vector<PeSection>& sectionList() const noexcept { return sections; }

private:
    const std::vector<char>& bytes;
    std::uint64_t base = 0;
    std::vector<PeSection> sections;
};
} // namespace kelv
