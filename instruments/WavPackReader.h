#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelv
{
struct DecodedAudio
{
    std::vector<std::vector<float>> channels; // one vector a channel, all of one length
    double sampleRate = 44100.0;               // the file's, as soon as it opens (also when it is then refused)
};

/** Decodes an in-memory WavPack file (mono or stereo, 1 to 32 bits, integer or float, at least
    1000 Hz, 1 to 2^31 frames). True when at least one frame decoded; a damaged file gives the
    frames before the damage. */
bool readWavPack (const std::uint8_t* data, size_t size, DecodedAudio& out);
} // namespace kelv
