// Audio-thread processing of the master effect blocks; nothing here allocates.
#include "instruments/morvane/MorvaneEffects.h"

#include <algorithm>
#include <cmath>

namespace kelv::morvane
{
void ModDelayLine::restart() noexcept
{
    writePhase = startPhase;
    step = targetStep;
    outputGain = 0.0;
    lfoPhase = 0.0;
    previousTimes.clear();
    previousValues.clear();
    currentTimes.clear();
    currentValues.clear();
    tailTimes.fill (0.0);
    tailValues.fill (0.0);
    readIndex = previousLast = 0;
}

void ModDelayLine::append (std::vector<double>& times, std::vector<double>& values, double t, double v) noexcept
{
    // The storage reserved at set-up holds a whole generation at the slowest step; an entry past
    // it replaces the last one rather than growing the vector here.
    if (times.size() < times.capacity() && values.size() < values.capacity())
    {
        times.push_back (t);
        values.push_back (v);
    }
    else if (! times.empty() && ! values.empty())
    {
        times.back() = t;
        values.back() = v;
    }
}

double ModDelayLine::process (double x) noexcept
{
    const double tri = lfoPhase < 0.5 ? 2.0 * lfoPhase : 2.0 - 2.0 * lfoPhase;
    const double speed = std::max (1.0, 1.0 + lfoDepth * tri * tri * (3.0 - 2.0 * tri));
    lfoPhase += lfoRate;
    if (lfoPhase >= 1.0)
        lfoPhase -= std::floor (lfoPhase);

    const auto timeAt = [this] (int i) { return i < 0 ? tailTimes[(size_t) (i + 3)] : (i < (int) previousTimes.size() ? previousTimes[(size_t) i] : 0.0); };
    const auto valueAt = [this] (int i) { return i < 0 ? tailValues[(size_t) (i + 3)] : (i < (int) previousValues.size() ? previousValues[(size_t) i] : 0.0); };
    const double t = writePhase;
    while (readIndex <= previousLast && timeAt (readIndex) < t)
        ++readIndex;
    double out = 0.0;
    if (previousLast != 0 && readIndex <= previousLast)
    {
        const float tLo = (float) timeAt (readIndex - 1), tHi = (float) timeAt (readIndex);
        const double f = tLo < tHi ? (t - tLo) / (tHi - tLo) : 0.0;
        const double vLo = valueAt (readIndex - 1), vHi = valueAt (readIndex);
        out = flushTiny ((float) (f * (float) (vHi - vLo) + vLo));
    }

    const double s = std::max (minStep, std::min (0.2, speed * step));
    const double input = (float) (flushTiny (x) + (float) (feedback * out));
    writePhase += s;
    if (writePhase >= 1.0)
    {
        append (currentTimes, currentValues, writePhase, input);
        std::array<double, 3> times {}, values {};
        const int held = (int) previousTimes.size();
        for (int k = 0; k < 3; ++k)
        {
            const int i = held - 3 + k; // the entry of the old previous generation, or of its tail
            times[(size_t) k] = (i >= 0 ? previousTimes[(size_t) i] : tailTimes[(size_t) (i + 3)]) - 1.0;
            values[(size_t) k] = i >= 0 ? previousValues[(size_t) i] : tailValues[(size_t) (i + 3)];
        }
        tailTimes = times;
        tailValues = values;
        previousLast = (std::int32_t) currentTimes.size() - 1;
        std::swap (previousTimes, currentTimes);
        std::swap (previousValues, currentValues);
        currentTimes.clear();
        currentValues.clear();
        readIndex = 0;
        writePhase -= 1.0;
        append (currentTimes, currentValues, writePhase, input);
    }
    else
    {
        append (currentTimes, currentValues, writePhase, input);
    }
    const double gainUsed = outputGain;
    outputGain = flushTiny ((float) ((float) (outputTarget - outputGain) * 0.01 + outputGain));
    step += (targetStep - step) * 0.005;
    return (float) (out * gainUsed);
}

void MorvaneReverb::process (float* buffer, int n, double wet, double size, double damping) noexcept
{
    if (combBuffers[0].empty())
        return;
    for (int i = 0; i < n; ++i)
    {
        const double x = flushTiny (buffer[i]);
        const float hp = (float) ((float) ((float) (x - (float) (2.0 * x1)) + x2) * inputB0) - (float) (inputA1 * y1) - (float) (inputA2 * y2);
        const double y = flushTiny (hp);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;

        float sum = 0.0f;
        for (size_t k = 0; k < 8; ++k)
        {
            auto& buf = combBuffers[k];
            auto& index = combIndex[k];
            auto& state = combState[k];
            state = flushTiny ((float) ((float) ((float) (buf[(size_t) index] - state) * damping) + state));
            buf[(size_t) index] = (float) ((float) (state * size) + y);
            if (++index >= (std::int32_t) buf.size())
                index = 0;
            sum += (float) state;
        }
        double u = sum;
        for (size_t k = 0; k < 4; ++k)
        {
            auto& buf = allpassBuffers[k];
            auto& index = allpassIndex[k];
            const double b = flushTiny (buf[(size_t) index]);
            buf[(size_t) index] = (float) ((float) (b * 0.5) + u);
            u = b - u;
            if (++index >= (std::int32_t) buf.size())
                index = 0;
        }
        buffer[i] += (float) (u * wet);
    }
}

void EqBand::process (float* buffer, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const double x = flushTiny (buffer[i]);
        float y = (float) (b0 * x);
        y += (float) (b1 * x1);
        y += (float) (b2 * x2);
        y -= (float) (a1 * y1);
        y -= (float) (a2 * y2);
        const double out = flushTiny (y);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = out;
        buffer[i] = (float) out;
    }
}
} // namespace kelv::morvane
