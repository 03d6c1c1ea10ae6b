#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
/** The plugin state a DO Rodive event file (a preset such as ".drst") holds: the payload of its
    first event 213; none when the bytes are not such a file, are cut short or hold no state. */
std::optional<std::vector<std::uint8_t>> drpPluginState (const std::vector<std::uint8_t>& file);
} // namespace kelv

namespace kelv
{
struct ChannelDef;
struct DrpImportOptions;

/** Appends to a Zadodezo channel's parameter block the compressor preset its "Compression type"
    names (the byte count, then each byte as a float); a preset that cannot be had is counted in
    the import report as "Zadodezo compressor (preset not found)". */
void appendHarmovaCompression (ChannelDef& channel, const DrpImportOptions& options);

/** Appends a compressor preset file's state to `params` (the byte count, then each byte as a
    float) when the file holds a state that reads as a Zavovar preset; false otherwise. */
bool appendCompressionPreset (std::vector<float>& params, const std::string& path, const DrpImportOptions& options);

/** Gives a Vozude channel the compressor preset its state names, as its model parameters; a
    preset that cannot be had is counted as "Vozude compressor (preset not found)". */
void appendVozudeCompression (ChannelDef& channel, const DrpImportOptions& options);
} // namespace kelv
