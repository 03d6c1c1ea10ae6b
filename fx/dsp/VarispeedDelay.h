#pragma once

// A modulated delay line that writes its input stamped with a running clock and reads the
// previous clock cycle back at the same clock: the delay is 1 / step samples, and a change of
// step glides the delay without clicks. Shared by the synth effect units and the guitar pedals.
#include <cstdint>
#include <vector>

namespace kelv::dsp
{
class VarispeedDelay
{
public:
    /** Sizes both buffers (message thread). */
    void allocate (int entries);
    int capacity() const noexcept { return (int) buffers[0].samples.size(); }

    /** The nominal maximum delay in samples; also sets the minimum step. */
    void setLength (int samples) noexcept;
    int getLength() const noexcept { return length; }

    /** Target speed for a delay of e * (length - 2) + 2 samples. */
    void setDelayFraction (double e) noexcept { targetSpeed = 1.0 / (e * (length - 2) + 2.0); }

    /** Starts again from the clock start with empty buffers and the gain at 0. */
    void restart() noexcept;

    float process (float x) noexcept;

    double clockStart = 0.0, targetSpeed = 0.25, speed = 0.25, lfoIncrement = 0.0;
    float targetGain = 0.0f, gain = 0.0f, feedback = 0.0f, depth = 0.0f;

private:
    struct Buffer
    {
        std::vector<float> samples;
        std::vector<double> times;
        int count = 0, readPosition = 0;
    };
    static constexpr int firstWritten = 10;

    Buffer buffers[2];
    int writeIndex = 0, readIndex = 1, length = 4;
    double minimumStep = 0.25, clock = 0.0, lfoPhase = 0.0;
};
} // namespace kelv::dsp
