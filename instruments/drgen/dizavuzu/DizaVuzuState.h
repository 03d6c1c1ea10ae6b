#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The DizaVuzu state: a "SSRD" container with a version tag, the noise sample path and the 23
// sound parameters as floats at fixed places. Every reader here is bounds-checked.
namespace kelv
{
constexpr int dizaVuzuParamCount = 23;
constexpr size_t dizaVuzuParamOffset0 = 1292;
constexpr size_t dizaVuzuMinStateSize = 1384;

/** What the reader takes out of a state. */
struct DizaVuzuStateRecord
{
    std::array<float, dizaVuzuParamCount> params {};
    std::string noiseSample; // the file name alone; empty for none
};

/** False (out untouched) when the blob is not a DizaVuzu state. */
bool readDizaVuzuState (const std::vector<std::uint8_t>& blob, DizaVuzuStateRecord& out);
bool isDizaVuzuState (const std::vector<std::uint8_t>& blob) noexcept;
/** The noise sample's file name; empty when the blob is not a state or names none. */
std::string dizaVuzuSample (const std::vector<std::uint8_t>& blob);
/** The byte offset of a parameter (0..22) in a state; -1 otherwise. */
int dizaVuzuParamOffset (const std::vector<std::uint8_t>& blob, int index) noexcept;
} // namespace kelv
