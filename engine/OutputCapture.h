#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace kelv
{
/** A stereo ring that the audio thread fills and one consumer drains: device input, the audio
    logger's source and the real-time bounce. The writer never overwrites unread frames: what
    does not fit is counted in `dropped`. Frame n lives at index n & mask. */
struct OutputCapture
{
    static constexpr int frames = 262144;
    static constexpr std::int64_t mask = frames - 1;

    std::vector<float> left = std::vector<float> ((size_t) frames, 0.0f);
    std::vector<float> right = std::vector<float> ((size_t) frames, 0.0f);
    std::atomic<std::int32_t> source { -1 }; // -1 off, -2 device input, 0+ a mixer insert
    std::atomic<std::int64_t> written { 0 };
    std::atomic<std::int64_t> read { 0 };
    std::atomic<std::int32_t> dropped { 0 };

    /** Writer side (audio thread): stores as many of n frames as fit; the rest counts as dropped.
        A null right channel repeats the left one. */
    void write (const float* l, const float* r, int n) noexcept;

    /** Consumer side: takes up to maxFrames frames; returns how many. Either destination may be null. */
    int drain (float* l, float* r, int maxFrames) noexcept;

    /** Starts a capture from the given source: forgets unread frames and the drop count. */
    void start (int newSource) noexcept;
};
} // namespace kelv
