#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <string>
#include <vector>

struct lame_global_struct;

namespace kelv
{
namespace exportopts
{
    /** The format's quality option whose leading number is the bit rate; else the option count
        minus 3 (0 for fewer than 4 options). */
    int qualityIndexFor (juce::AudioFormat& format, int kbps);
} // namespace exportopts

/** A constant-bit-rate MP3 encoder with an optional ID3 version 2 title and artist. */
class Mp3Encoder
{
public:
    Mp3Encoder() = default;
    ~Mp3Encoder();
    Mp3Encoder (const Mp3Encoder&) = delete;
    Mp3Encoder& operator= (const Mp3Encoder&) = delete;

    bool start (double inputRate, double outputRate, int channels, int kbps, std::string& error,
                const std::string& title, const std::string& author);
    /** Appends the bytes of count frames (right is ignored for mono). */
    bool encode (const float* left, const float* right, int count, std::vector<std::uint8_t>& out);
    bool flush (std::vector<std::uint8_t>& out);

private:
    lame_global_struct* lame = nullptr;
    int channelCount = 2;
};
} // namespace kelv
