#pragma once

#include "engine/samples/LatencyProbe.h"
#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <atomic>
#include <string>
#include <vector>

namespace kelv::hwinsert
{
/** Sends an insert's audio to device outputs, takes the processed signal back from device inputs
    and mixes it with the dry signal delayed by the round-trip latency (kind 106). On request it
    measures the round trip with the probe. Render-thread class; latencySamples and readout may be
    read from any thread (the engine polls the ping result from the message thread). */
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
    kelv::LatencyProbe probe;
    // Written on the render thread only. The ping counter (6) is stored last with release order,
    // so a reader that sees a new count also sees that ping's state (4) and round trip (5).
    std::atomic<float> readouts[8] {};
};

/** Text of a hardware-insert parameter. */
std::string formatParam (int index, float value);

/** The device key a slot's "Round trip" was measured under: the text after "setup=" when the
    state bytes start with it, else empty. */
std::string setupText (const EffectSlot& slot);
} // namespace kelv::hwinsert
