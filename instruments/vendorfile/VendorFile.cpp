#include "instruments/vendorfile/VendorFile.h"

#include "app/platform/Sha256.h"
#include "io/drp/DrPaths.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kelv
{
namespace vendorimage
{
    std::uint32_t u32At (const std::vector<char>& b, std::uint64_t at)
    {
        if (at > b.size() || b.size() - at < 4)
            return 0;
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | (std::uint8_t) b[(size_t) at + (size_t) i];
        return v;
    }

    std::uint16_t u16At (const std::vector<char>& b, std::uint64_t at)
    {
        if (at > b.size() || b.size() - at < 2)
            return 0;
        return (std::uint16_t) ((std::uint8_t) b[(size_t) at] | (std::uint8_t) b[(size_t) at + 1] << 8);
    }

    std::uint64_t fileOffsetOf (const std::vector<char>& b, std::uint32_t address)
    {
        const std::uint64_t e = b.size() < 64 ? 0 : u32At (b, 60);
        const int sections = u16At (b, e + 6);
        const std::uint64_t h = u16At (b, e + 20);
        for (int i = 0; i < sections; ++i)
        {
            const std::uint64_t at = e + 24 + h + 40 * (std::uint64_t) i;
            if (at >= b.size())
                break; // every later header would read as zeros
            const std::uint32_t virtualSize = u32At (b, at + 8), virtualAddress = u32At (b, at + 12);
            const std::uint32_t rawSize = u32At (b, at + 16), rawPointer = u32At (b, at + 20);
            const std::uint64_t extent = std::min (rawSize, virtualSize);
            if (virtualAddress <= address && address < (std::uint64_t) virtualAddress + extent)
                return (std::uint64_t) rawPointer - virtualAddress + address;
        }
        return b.size();
    }

    const char* block (const std::vector<char>& b, std::uint32_t address, std::size_t length)
    {
        const auto at = fileOffsetOf (b, address);
        return at <= b.size() && b.size() - at >= length ? b.data() + at : nullptr;
    }
} // namespace vendorimage

std::string vendorFileDigest (const std::vector<char>& bytes)
{
    using namespace vendorimage;
    const std::uint64_t size = bytes.size();
    const std::uint64_t header = size < 256 ? 0 : u32At (bytes, 0x3C);
    if (size < 256 || header + 168 > size || u32At (bytes, header) != 0x00004550)
        return sha256Hex (bytes.data(), bytes.size());
    const std::uint64_t optional = header + 24;
    const std::uint64_t directories = optional + (u16At (bytes, optional) == 0x20b ? 112 : 96);
    const std::uint64_t certificateEntry = directories + 32, entryEnd = certificateEntry + 8;
    if (entryEnd > size)
        return sha256Hex (bytes.data(), bytes.size());
    // The certificate table and everything after it are cut, unless it points into the headers.
    const std::uint64_t certificateAt = u32At (bytes, certificateEntry);
    std::vector<char> copy (bytes.begin(), bytes.begin() + (std::ptrdiff_t) (certificateAt > entryEnd && certificateAt <= size ? certificateAt : size));
    std::memset (copy.data() + optional + 64, 0, 4);
    std::memset (copy.data() + certificateEntry, 0, 8);
    return sha256Hex (copy.data(), copy.size());
}

std::string findVendorFile (const char* drPath, const DrpImportOptions& options)
{
    const auto path = expandDrPathVariables (drPath, options);
    if (path.empty() || ! options.fileExists || ! options.fileExists (path))
        return {};
    return path;
}

bool vendorDigestMatches (const std::string& digest, const std::string& expected) { return expected.size() == 64 && digest == expected; }

bool readVendorFile (const std::string& path, std::vector<char>& bytes)
{
    if (path.empty())
        return false;
    std::ifstream in (path, std::ios::binary);
    if (! in)
    {
        auto slashed = path;
        std::replace (slashed.begin(), slashed.end(), '\\', '/');
        in.open (slashed, std::ios::binary);
        if (! in)
            return false;
    }
    bytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    return true;
}
} // namespace kelv
