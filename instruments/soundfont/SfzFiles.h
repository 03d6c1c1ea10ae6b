#pragma once

// The file side of the SFZ reader, shared by its scan and its instrument load.
#include "instruments/soundfont/SfzReader.h"

#include <map>

namespace kelv::sfz
{
/** A sample file as stored once per load: where its channels start in the pool. */
struct SampleEntry
{
    std::vector<std::int32_t> channelStarts; // empty when the file could not be decoded
    std::int64_t frames = 0;
    double sampleRate = 44100.0;
    std::int64_t loopStart = -1;
    std::int64_t loopEnd = -1;
    bool loaded = false;
};

/** Resolved sample path to its entry, for one load. */
using SampleTable = std::map<std::string, SampleEntry>;

AudioLoader audioLoaderCopy();
/** Include targets joined to the top file's folder; the instrument load also tries the letter
    case found on disk. */
IncludeReader includeReader (const std::string& folder, bool resolveCase);
std::string folderOf (const std::string& path);
std::string stemOf (const std::string& path);

/** The entry of a region's sample, decoding and storing the file on its first use. */
const SampleEntry& sampleFor (const std::string& folder, const std::string& defaultPath, const std::string& sample, SampleTable& table,
                              const AudioLoader& loader, sf::Font& font, Report& report);
} // namespace kelv::sfz
