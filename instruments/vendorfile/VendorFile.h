#pragma once

// Reading DO Rodive engine files as plain data: the whole-file read, the digest that identifies a
// release, and bounds-checked reads through the image's section table. Nothing is ever executed.
#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
struct DrpImportOptions;

/** An installation file given with DO Rodive's folder variables, as the import options resolve
    it; empty when it is not there. */
std::string findVendorFile (const char* drPath, const DrpImportOptions& options);

/** SHA-256 as 64 lower-case hex digits; a PE image is first cut at its certificate table and its
    checksum and certificate entry are zeroed, so signing a release does not change its digest. */
std::string vendorFileDigest (const std::vector<char>& bytes);

/** Reads the whole file; a path that cannot be opened is tried once more with every backslash
    turned into a slash. False when neither spelling opens. */
bool readVendorFile (const std::string& path, std::vector<char>& bytes);

/** Whether a digest is one of the given expected ones (only 64-character digests count). */
bool vendorDigestMatches (const std::string& digest, const std::string& expected);

namespace vendorimage
{
    /** Little-endian reads; a field reaching past the end reads as 0. */
    std::uint32_t u32At (const std::vector<char>& bytes, std::uint64_t at);
    std::uint16_t u16At (const std::vector<char>& bytes, std::uint64_t at);

    /** File offset of an image-relative address through the section table (the first section
        whose loaded extent holds it); the file size when none does. */
    std::uint64_t fileOffsetOf (const std::vector<char>& bytes, std::uint32_t relativeAddress);

    /** The bytes at an image-relative address when the whole block lies in the file, else null. */
    const char* block (const std::vector<char>& bytes, std::uint32_t relativeAddress, std::size_t length);
} // namespace vendorimage
} // namespace kelv
