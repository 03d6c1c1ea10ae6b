// LatencyProbe::process runs on the audio thread: fixed arrays, no allocation.
#include "engine/samples/LatencyProbe.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr float clickShape[5] = { 0.25f, 0.75f, 1.0f, 0.75f, 0.25f };
}

int LatencyProbe::start (int numPings, int numInterval, float clickLevel) noexcept
{
    running.store (false, std::memory_order_release);
    pings = std::clamp (numPings, 1, 32);
    interval = std::max (numInterval, 256);
    level = std::clamp (clickLevel, 0.01f, 1.0f);
    position = 0;
    sent = 0;
    pingStart = -1;
    peak = 0.0f;
    peakPos = -1;
    heard = 0;
    noiseSum = 0.0;
    noiseCount = 0;
    running.store (true, std::memory_order_release);
    return interval;
}

void LatencyProbe::process (const float* input, float* const* outputs, int outputCount, int n) noexcept
{
    if (! running.load (std::memory_order_acquire))
        return;
    for (int i = 0; i < n; ++i)
    {
        const int64_t d = position + i;
        const float a = input != nullptr ? std::abs (input[i]) : 0.0f;
        // The noise floor comes from the second half of the listening interval: the first
        // carries back what the outputs played before the probe took them over.
        if (d >= interval / 2 && d < interval)
        {
            noiseSum += (double) a * a;
            ++noiseCount;
        }
        if (pingStart >= 0 && a > peak)
        {
            peak = a;
            peakPos = d;
        }
        if (d >= 1 && d % interval == 0)
        {
            if (pingStart >= 0)
            {
                const double noise = noiseCount > 0 ? std::sqrt (noiseSum / (double) noiseCount) : 0.0;
                if (peak > std::max (8.0 * noise, 0.002) && heard < 32)
                {
                    delays[heard] = (int32_t) (peakPos - pingStart - 2);
                    peaks[heard] = peak;
                    ++heard;
                }
                pingStart = -1;
                peak = 0.0f;
                peakPos = -1;
            }
            if (sent >= pings)
            {
                position = d;
                running.store (false, std::memory_order_release);
                return;
            }
            pingStart = d;
            ++sent;
        }
        if (pingStart >= 0 && d - pingStart <= 4)
            for (int o = 0; o < outputCount; ++o)
                if (outputs != nullptr && outputs[o] != nullptr)
                    outputs[o][i] += level * clickShape[d - pingStart];
    }
    position += n;
}

LatencyProbe::Result LatencyProbe::result() const
{
    Result r;
    r.sent = sent;
    r.heard = heard;
    r.noise = noiseCount > 0 ? (float) std::sqrt (noiseSum / (double) noiseCount) : 0.0f;
    if (heard == 0)
    {
        r.error = "no signal";
        return r;
    }
    int32_t d[32];
    float p[32];
    std::copy (delays, delays + heard, d);
    std::copy (peaks, peaks + heard, p);
    std::sort (d, d + heard);
    std::sort (p, p + heard);
    r.delaySamples = d[heard / 2];
    r.spread = d[heard - 1] - d[0];
    r.level = p[heard / 2];
    if (heard < std::max (3, sent * 3 / 4))
        r.error = "clicks missing";
    else if (r.spread > 4)
        r.error = "unstable";
    else if (r.delaySamples < 0)
        r.error = "no signal";
    r.ok = r.error.empty();
    return r;
}

std::string latencyDeviceKey (const std::string& type, const std::string& outputDevice, const std::string& inputDevice,
                              double sampleRate, int bufferSize)
{
    return type + "|" + outputDevice + "|" + inputDevice + "|" + std::to_string ((long long) std::llround (sampleRate)) + "|"
           + std::to_string (bufferSize);
}
} // namespace kelv
