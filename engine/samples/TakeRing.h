#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace kelv
{
/** Lock-free single-producer/single-consumer ring of one audio take. The audio callback
    pushes (never blocks, never allocates); the recording thread pops. Frames that do not fit
    are dropped and come out later as silence of the same length, so the take keeps its length. */
class TakeRing
{
public:
    /** channels clamped to 1..2; capacity = smallest power of two >= max(1024, minFrames). */
    void reset (int channels, int64_t minFrames);

    // Producer (audio thread).
    void push (const float* const* channelData, int frames) noexcept;
    void pushSilence (int frames) noexcept;
    void finish() noexcept;

    // Consumer (recording thread): one valid pointer per ring channel.
    int pop (float* const* out, int maxFrames) noexcept;

    int64_t framesOffered() const noexcept { return offered.load (std::memory_order_relaxed); }
    int64_t framesDropped() const noexcept { return dropped.load (std::memory_order_relaxed); }
    int numChannels() const noexcept { return channels; }
    int64_t capacity() const noexcept { return size; }

private:
    struct Gap
    {
        int64_t position = 0;
        int64_t length = 0;
    };

    int channels = 1;
    int64_t size = 0, mask = 0;
    std::vector<float> storage;
    std::atomic<int64_t> writePos { 0 }, readPos { 0 };
    std::array<Gap, 256> gaps {};
    std::atomic<int64_t> gapsWritten { 0 }, gapsRead { 0 };
    int64_t pendingDropped = 0;
    int64_t silenceLeft = 0;
    std::atomic<int64_t> tailDropped { 0 };
    std::atomic<int64_t> offered { 0 }, dropped { 0 };
};
} // namespace kelv
