#pragma once

#include "fx/Effect.h"
#include "fx/core/Biquad.h"

#include <cstdint>
#include <vector>

namespace kelv
{
/** Tempo-synced stereo echo with ping-pong and damping (kind 2). Render-thread class, but for
    prepare: its lines hold the longest echo at the prepared rate and grow there, never in
    process, so a project of many delays takes memory for its rate only. */
class Delay : public Effect
{
public:
    Delay();
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;

    /** The longest echo, in seconds, at any setting and tempo. */
    static constexpr double longestSeconds = 2.99;
    /** Samples each line holds at a rate: the longest echo and a margin. */
    static std::uint64_t lineLengthFor (double rate) noexcept;

private:
    double sampleRate = 44100.0;
    std::vector<float> lineL, lineR;
    std::uint64_t lineLength = 0;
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
    std::vector<float> preDelayLine; // one second at the prepared rate, grown by prepare
    int preDelayLength = 1;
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
