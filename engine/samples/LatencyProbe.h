#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace kelv
{
/** Measures the round trip from an output back to an input with clicks: one click per
    interval after an interval of listening for the noise floor. process runs on the audio
    thread; start may be called from any thread. */
class LatencyProbe
{
public:
    struct Result
    {
        bool ok = false;
        int32_t delaySamples = 0;
        int32_t spread = 0;
        int32_t heard = 0;
        int32_t sent = 0;
        float level = 0.0f;
        float noise = 0.0f;
        std::string error;
    };

    /** Arms the probe; returns the interval used. */
    int start (int pings, int interval, float level) noexcept;
    void process (const float* input, float* const* outputs, int outputCount, int numSamples) noexcept;
    bool isRunning() const noexcept { return running.load (std::memory_order_acquire); }
    Result result() const;

private:
    std::atomic<bool> running { false };
    int32_t pings = 8, interval = 4096;
    float level = 0.5f;
    int64_t position = 0;
    int32_t sent = 0;
    int64_t pingStart = -1;
    float peak = 0.0f;
    int64_t peakPos = -1;
    int32_t delays[32] {};
    float peaks[32] {};
    int32_t heard = 0;
    double noiseSum = 0.0;
    int64_t noiseCount = 0;
};

/** "type|output|input|rate|buffer": the key a measured device latency is stored under. */
std::string latencyDeviceKey (const std::string& type, const std::string& outputDevice, const std::string& inputDevice,
                              double sampleRate, int bufferSize);
} // namespace kelv
