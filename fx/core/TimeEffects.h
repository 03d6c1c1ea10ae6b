#pragma once

#include "fx/Effect.h"
#include "fx/core/Biquad.h"

#include <cstdint>
#include <vector>

namespace kelv
{
/** Tempo-synced stereo echo with ping-pong and damping (kind 2). Lines sized for 192 kHz at
    construction. Render-thread class. */
class Delay : public Effect
{
public:
    Delay();
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;

    static constexpr std::uint64_t lineLength = 576004;

private:
    double sampleRate = 44100.0;
    std::vector<float> lineL, lineR;
    std::uint64_t writePos = 0;
    float filterState[2] {};
};

/** Stereo comb-and-allpass room reverberator with low cut, high cut and pre-delay (kind 3).
    Render-thread class. */
class Reverb : public Effect
{
public:
    Reverb();
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;

private:
    struct Comb
    {
        std::vector<float> buffer;
        std::uint64_t used = 1, pos = 0;
        float filterStore = 0.0f;
    };
    struct Allpass
    {
        std::vector<float> buffer;
        std::uint64_t used = 1, pos = 0;
    };
    Comb combs[16];
    Allpass allpasses[8];
    double sampleRate = 44100.0;
    dsp::BiquadCoefs lowCut, highCut;
    double lowState[2] {}, highState[2] {};
    float lastLow = -1.0f, lastHigh = -1.0f;
    std::vector<float> preDelayLine;
    int preDelayPos = 0;
    float work[256] {}, outL[256] {}, outR[256] {};
};

/** Two-voice modulated delay (kind 8). Render-thread class. */
class Chorus : public Effect
{
public:
    Chorus();
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;

private:
    static constexpr int capacity = 9604;
    double sampleRate = 44100.0;
    std::vector<float> lineL, lineR;
    int usedLength = 1;
    int writePos = 0;
    double lfoPhase = 0.0;
};
} // namespace kelv
