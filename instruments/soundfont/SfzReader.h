#pragma once

#include "instruments/soundfont/SampleFont.h"
#include "instruments/soundfont/SfzParser.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelv::sfz
{
/** A decoded sample file. */
struct Audio
{
    std::vector<std::vector<float>> channels;
    double sampleRate = 44100.0;
    std::int64_t loopStart = -1;
    std::int64_t loopEnd = -1; // exclusive
};

using AudioLoader = std::function<bool (const std::string& path, Audio& out)>;

/** What one load met: zones made, sample files stored and missing, opcodes it does not play. */
struct Report
{
    std::int32_t zones = 0;
    std::int32_t samplesLoaded = 0;
    std::int32_t samplesMissing = 0;
    std::int32_t unsupportedOpcodes = 0;
    std::vector<std::string> missingSamples;
};

/** The whole file, bytes unchanged; nothing when it cannot be opened. */
std::optional<std::string> readTextFile (const std::string& path);
bool isSfzPath (const std::string& path);
/** The process-wide loader for sample files the built-in WAVE reader does not take. */
void setAudioLoader (AudioLoader loader);
bool readWavFile (const std::string& path, Audio& out);
/** The loader the application installs: WAV, AIFF, FLAC and Ogg Vorbis files, first two channels. */
AudioLoader basicFormatLoader();

/** The single preset of an SFZ file, reading no samples. */
sf::FontInfo scanFile (const std::string& path);

std::shared_ptr<sf::Font> loadText (const std::string& text, const std::string& folder, const std::string& name, std::string* error,
                                    Report* report);
std::shared_ptr<sf::Font> loadFile (const std::string& path, std::string* error, Report* report);
} // namespace kelv::sfz
