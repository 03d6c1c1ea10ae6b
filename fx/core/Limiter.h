#pragma once

#include "fx/Effect.h"

#include <cstdint>
#include <vector>

namespace kelv
{
/** Look-ahead brick-wall limiter (kind 5), 1.5 ms look-ahead. Render-thread class. */
class Limiter : public Effect
{
public:
    Limiter();
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    int latencySamples() const noexcept override { return lookahead; }

private:
    static constexpr int capacity = 292; // enough look-ahead for 192 kHz
    double sampleRate = 44100.0;
    int lookahead = 64;
    int writePos = 0;
    float attackCoef = 0.0f;
    float gain = 1.0f;
    std::vector<float> lineL, lineR;
    std::vector<float> peaks;
    std::vector<std::int64_t> peakTimes;
    int head = 0, count = 0;
    std::int64_t sampleCounter = 0;
};

/** A 32-step tempo-synced gain pattern over one 4/4 bar (kind 11). Render-thread class. */
class VolumeGate : public Effect
{
public:
    void prepare (double rate) noexcept override { sampleRate = rate; }
    void reset() noexcept override { gain = 1.0f; }
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    void setPosition (double ticks) noexcept override { positionTicks = ticks; }

private:
    double sampleRate = 44100.0;
    double positionTicks = 0.0;
    float gain = 1.0f;
};

/** Follows the input level and an LFO and publishes the result as a control value (kind 12).
    Render-thread class. */
class PeakController : public Effect
{
public:
    void prepare (double rate) noexcept override { sampleRate = rate; }
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    void setPosition (double ticks) noexcept override { positionBeats = ticks / 960.0; }
    void setIntState (int value) noexcept override { playing = value; }
    float readout (int index) const noexcept override;

private:
    double sampleRate = 44100.0;
    double peakLevel = 0.0;
    double positionBeats = 0.0;
    double freePhase = 0.0;
    int playing = 0;
    float outputs[3] { -1.0f, -1.0f, -1.0f };
};
} // namespace kelv
