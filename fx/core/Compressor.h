#pragma once

#include "fx/Effect.h"
#include "fx/suites/mixsuite/VoicedCompressor.h"

namespace kelv
{
/** Feed-forward compressor (kind 1) with auto gain, side-chain, optional output limiter and the
    voiced engine of its "Voicing" mode. Render-thread class. */
class Compressor : public Effect
{
public:
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    float readout (int index) const noexcept override;
    void setSidechain (const float* left, const float* right) noexcept override;
    int latencySamples() const noexcept override { return latency; }

private:
    float readouts[5] {};
    float limiterGain = 1.0f;
    int latency = 0;
    double sampleRate = 44100.0;
    float envelope = 0.0f;
    float inputPower = 0.0f, outputPower = 0.0f;
    float autoGain = 1.0f;
    const float* sideLeft = nullptr;
    const float* sideRight = nullptr;
    bool sideChainSet = false;
    // The engine of the "Voicing" mode.
    mixsuite::VoicedCompressor voiced;

    void limiterStage (float* left, float* right, int n) noexcept;
    void finishBlock (float* left, float* right, int n, bool limiter, float reduction, float change, float inPeak) noexcept;
};
} // namespace kelv
