#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelv::audioedit
{
struct WavMarkers
{
    std::vector<int64_t> cues; // ascending, each below the frame count
    float beats = 0.0f;        // ACID beat count, 0 when unknown
};

/** Cue points and the ACID beat count of a RIFF/WAVE byte image. */
void readWavMarkers (WavMarkers& out, const void* data, size_t size, int64_t frames);
} // namespace kelv::audioedit
