#pragma once

#include "fx/pitch/EditModel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The saved state of the DO Rodive pitch editor and time warper: a chunked blob whose XML text
// lists tracks and their notes. Read by text search; every length is checked against the blob.
namespace kelv::tonovofx
{
struct DrState
{
    std::int32_t version = 0;
    std::array<std::int32_t, 3> headerWords {};
    std::string sourcePath;
    std::string xml;
    std::vector<EditModel> tracks;
    bool ok = false;
};

DrState parseDrState (const std::vector<std::uint8_t>& bytes);
/** Parameter 0 ("Slave to host playback") from bit 2 of the header's third word. */
void paramsFromDrState (const DrState& state, float* params);

/** Offsets of "<" + name + a digit, searched from `from` while before `to`. */
std::vector<size_t> findElements (const std::string& text, const std::string& name, size_t from, size_t to);
/** The decoded value of an attribute of the element at `offset`, or none. */
std::optional<std::string> readAttribute (const std::string& text, size_t offset, const std::string& name);
double readNumber (const std::string& text, size_t offset, const std::string& name, double fallback);
} // namespace kelv::tonovofx
