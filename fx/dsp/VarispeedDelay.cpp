#include "fx/dsp/VarispeedDelay.h"

#include <algorithm>
#include <cmath>

namespace kelv::dsp
{
void VarispeedDelay::allocate (int entries)
{
    for (auto& b : buffers)
    {
        b.samples.assign ((size_t) std::max (entries, firstWritten + 2), 0.0f);
        b.times.assign (b.samples.size(), 0.0);
        b.count = b.readPosition = 0;
    }
}

void VarispeedDelay::setLength (int samples) noexcept
{
    length = std::max (samples, 4);
    minimumStep = 1.0 / length;
}

void VarispeedDelay::restart() noexcept
{
    clock = clockStart;
    speed = targetSpeed;
    gain = 0.0f;
    lfoPhase = 0.0;
    for (auto& b : buffers)
    {
        std::fill (b.samples.begin(), b.samples.end(), 0.0f);
        std::fill (b.times.begin(), b.times.end(), 0.0);
        b.count = b.readPosition = 0;
    }
    writeIndex = 0;
    readIndex = 1;
}

float VarispeedDelay::process (float x) noexcept
{
    if (std::abs (x) < 1.0e-9f)
        x = 0.0f;
    const double t = lfoPhase < 0.5 ? 2.0 * lfoPhase : 2.0 - 2.0 * lfoPhase;
    lfoPhase += lfoIncrement;
    if (lfoPhase >= 1.0)
        lfoPhase -= std::floor (lfoPhase);
    const double m = std::max (1.0, 1.0 + depth * t * t * (3.0 - 2.0 * t));

    // The previous cycle, read at the same clock: entry 9 is the last carried sample, the
    // written ones follow from entry 10.
    auto& read = buffers[readIndex];
    float y = 0.0f;
    if (read.count > 0 && read.readPosition < read.count)
    {
        const auto c = (float) clock;
        while (read.readPosition < read.count && c > (float) read.times[(size_t) (firstWritten + read.readPosition)])
            ++read.readPosition;
        if (read.readPosition < read.count)
        {
            const auto at = (size_t) (firstWritten + read.readPosition);
            const double ta = read.times[at - 1], tb = read.times[at];
            const float a = read.samples[at - 1], b = read.samples[at];
            y = (float) ta == (float) tb ? a : (float) (a + (b - a) * (clock - ta) / (tb - ta));
            if (std::abs (y) < 1.0e-9f)
                y = 0.0f;
        }
    }

    const double step = std::max (std::min (m * speed, 0.2), minimumStep);
    const float input = x + feedback * y;
    clock += step;
    if (clock >= 1.0)
    {
        auto& write = buffers[writeIndex];
        for (int k = 0; k < 3; ++k)
        {
            const auto from = (size_t) (firstWritten + read.count - 3 + k);
            write.samples[(size_t) (7 + k)] = read.samples[from];
            write.times[(size_t) (7 + k)] = read.times[from] - 1.0;
        }
        if (firstWritten + write.count < (int) write.samples.size())
        {
            write.samples[(size_t) (firstWritten + write.count)] = input;
            write.times[(size_t) (firstWritten + write.count)] = clock;
            ++write.count;
        }
        write.readPosition = 0;
        std::swap (writeIndex, readIndex);
        clock -= 1.0;
        buffers[writeIndex].count = 0;
    }
    auto& write = buffers[writeIndex];
    if (firstWritten + write.count < (int) write.samples.size())
    {
        write.samples[(size_t) (firstWritten + write.count)] = input;
        write.times[(size_t) (firstWritten + write.count)] = clock;
        ++write.count;
    }

    const float out = y * gain;
    gain += (targetGain - gain) * 0.01f;
    if (std::abs (gain) < 1.0e-9f)
        gain = 0.0f;
    speed += (targetSpeed - speed) * 0.005;
    return out;
}
} // namespace kelv::dsp
