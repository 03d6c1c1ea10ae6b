#pragma once

#include <cstddef>
#include <vector>

namespace kelv
{
struct WavPackDecoded
{
    std::vector<std::vector<float>> channels; // one vector a channel
    double sampleRate = 44100.0;               // kept unless the file gives one
};

/** Decodes an in-memory WavPack file (mono or stereo, 1 to 32 bits, integer or float,
    at least 1000 Hz, fewer than 2^31 frames). False for anything else. */
bool readWavPack (const void* data, size_t size, WavPackDecoded& out);
} // namespace kelv
