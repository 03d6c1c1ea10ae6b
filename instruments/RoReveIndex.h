#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
struct ChannelDef;

namespace drkeys
{
struct WtiSample
{
    std::int32_t root = 60, high = 999, pos = 0, end = 0, loop = 0;
    bool posSet = false, endSet = false, loopSet = false, canLoop = true;
    std::int32_t fileIndex = -1, sharedWith = -1;

    bool operator== (const WtiSample&) const = default;
};

struct WtiFile
{
    std::int32_t loopStart = -1, loopEnd = -1;
    float scale = 32768.0f;

    bool operator== (const WtiFile&) const = default;
};

/** A parsed RO Reve sample-set index. */
struct WtiIndex
{
    bool raw = false, resample = true;
    float sampleRate = 44100.0f, velocityFactor = 1.0f;
    bool releaseHighNotes = false;
    std::vector<std::int32_t> velocityLayers { 0 };
    std::vector<WtiSample> samples;
    std::vector<WtiFile> files;

    bool operator== (const WtiIndex&) const = default;
};

/** Parses a ".wti" index; `files` receives the sample file names relative to the set folder. */
std::optional<WtiIndex> parseWti (const std::string& text, std::vector<std::string>& files);

/** Loop points and 16-bit scale of a WAV file's bytes. */
WtiFile readWavLoop (const std::vector<std::uint8_t>& bytes);

std::vector<float> encodeIndex (const WtiIndex& index);
std::optional<WtiIndex> decodeIndex (const std::vector<float>& values);

/** A RIFF/WAVE wrapper around a headerless 16-bit mono file. */
std::vector<std::uint8_t> wrapRawSamples (const std::vector<std::uint8_t>& file, float sampleRate);

using FileReader = std::function<std::vector<std::uint8_t> (const std::string& path)>;
using SampleLocator = std::function<std::string (const std::string& path)>;
using SampleStore = std::function<std::string (const std::vector<std::uint8_t>& wav, const std::string& name)>;

/** Turns an imported RO Reve channel into kind 34 with its zones, encoded index and state;
    false (channel untouched) when anything is missing. */
bool importChannel (ChannelDef& channel, const std::vector<std::uint8_t>& state, const std::string& folder,
                    const FileReader& readFile, const SampleLocator& locateSample, const SampleStore& storeSample);
} // namespace drkeys
} // namespace kelv
