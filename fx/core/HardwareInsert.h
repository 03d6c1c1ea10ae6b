#pragma once

#include "fx/Effect.h"

#include <atomic>
#include <string>
#include <vector>

namespace kelv::hwinsert
{
/** Round-trip latency probe: sends clicks at a fixed interval and finds them again in the input. */
class LatencyProbe
{
public:
    struct Result
    {
        int sent = 0;
        int heard = 0;
        float rms = 0.0f;
        int medianDelay = 0;
        int spread = 0;
        float medianLevel = 0.0f;
        const char* failure = ""; // empty when the measurement is usable
        bool ok() const noexcept { return failure[0] == 0; }
    };

    void start (int pings, int interval, float level) noexcept;
    void process (const float* input, float* const* outputs, int outputCount, int numSamples) noexcept;
    bool isRunning() const noexcept { return running; }
    Result result() const noexcept;

private:
    bool running = false;
    int pingCount = 0, interval = 256;
    float level = 0.5f;
    long long position = 0;
    int sent = 0;
    long long pingStart = -1;
    float peakLevel = 0.0f;
    long long peakPosition = 0;
    int delays[32] {};
    float levels[32] {};
    int measured = 0;
    double squareSum = 0.0;
    long long squareCount = 0;

    void closePing() noexcept;
};

/** Sends an insert's audio to device outputs, takes the processed signal back from device inputs
    and mixes it with the dry signal delayed by the round-trip latency (kind 106). On request it
    measures the round trip with the probe. Render-thread class; latencySamples may be read from
    any thread. */
class HardwareInsertFx : public Effect
{
public:
    explicit HardwareInsertFx (const float* params);

    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    float readout (int index) const noexcept override;
    int latencySamples() const noexcept override { return latency.load (std::memory_order_relaxed); }
    void attachRack (const AudioInputBlock* inputs, DirectOutputBlock* outputs, int subBlockOffset) noexcept override;

    static constexpr int ringSize = 65536;

private:
    const AudioInputBlock* inputs = nullptr;
    DirectOutputBlock* outputs = nullptr;
    int blockOffset = 0;
    double sampleRate = 48000.0;
    std::atomic<int> latency { 0 };
    std::vector<float> dryLeft, dryRight;
    int ringIndex = 0;
    float lastPing = -1.0f;
    bool pingRequested = false, pinging = false;
    int resultCount = 0;
    LatencyProbe probe;
    float readouts[8] {};
};

/** Text of a hardware-insert parameter. */
std::string formatParam (int index, float value);
} // namespace kelv::hwinsert
