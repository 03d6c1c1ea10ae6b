#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelv::audioedit
{
/** Decoded audio: the first two channels as float frames, the rate and the file's loop. */
struct WavAudio
{
    std::vector<std::vector<float>> channels;
    double sampleRate = 44100.0;
    std::int64_t loopStart = -1; // kept as the caller set it when the file names no usable loop
    std::int64_t loopEnd = -1;   // exclusive
};

/** Decodes a RIFF WAVE image: PCM of 8, 16, 24 or 32 bits or float of 32 or 64 bits, plain or
    extensible, 1 to 8 channels. False for anything else. */
bool decodeWav (const void* bytes, std::size_t size, WavAudio& out);
} // namespace kelv::audioedit
