#pragma once

#include <cstdint>
#include <vector>

namespace kelv
{
/** Delays a stereo signal by a fixed number of samples (latency compensation). Made on the
    message thread, shared between racks through shared_ptr; process() and delayInPlace() run on
    the audio thread and allocate nothing. */
class DelayLine
{
public:
    DelayLine() = default;

    /** length = max(count, 1); both rings cleared. */
    void resize (int count);

    /** Adds the delayed signal to outLeft/outRight and stores inLeft/inRight x gain. Without
        input (inLeft null) only advances, and does nothing at all once the ring has drained. */
    void process (const float* inLeft, const float* inRight, float gain, float* outLeft, float* outRight, int count) noexcept;

    /** Swaps each sample with the ring at the running position: the buffers leave delayed. */
    void delayInPlace (float* left, float* right, int count) noexcept;

    /** Zeroes the rings unless they are known to be silent already. */
    void clear() noexcept;

    int getLength() const noexcept { return length; }
    int getSilentSamples() const noexcept { return silentSamples; }

private:
    int length = 1;
    std::vector<float> left { 0.0f }, right { 0.0f };
    int position = 0;
    int silentSamples = 1;
};
} // namespace kelv
