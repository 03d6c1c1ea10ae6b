#pragma once

#include "fx/classic1/EmphasisBlocks.h"
#include "fx/classic1/EmphasisOversampler.h"

#include <array>
#include <cstdint>
#include <vector>

// The stereo look-ahead limiter behind the Emphasis effect. configure allocates; process and
// setParameter run on the audio thread and allocate nothing.
namespace kelv::emphasis
{
class Limiter
{
public:
    static constexpr int paramCount = 28;

    Limiter();

    /** Sizes every buffer and ring for a block size; configure with the same or a smaller block
        size then allocates nothing (the effect reserves at creation, outside rendering). */
    void reserve (int blockSize);
    void configure (float sampleRate, int blockSize);
    void setParameter (int index, float value) noexcept;
    /** Inputs and outputs may be the same buffers. Silence before configure. */
    void process (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;
    std::int64_t latency() const noexcept;

private:
    struct Channel
    {
        LevellingStage levelling;
        StageLimiter peakStage, finalStage, msStage { true };
        TruePeakDetector truePeak;
        FractionalDelay lookahead, peakDelay;
        FixedDelay msDelay, finalDelay, dryDelay;
        HalfBandCascade upsampler, downsampler, dryUpsampler, dryDownsampler;
        OnePole dcLowpass, analysisLowpass, lowPower, highPower, refPower, outPower;
        std::vector<float> x, dry, ref, gain, level, over, overGain, analysis;
    };

    void apply (int index, float value) noexcept;
    void applyAll() noexcept;
    void updateLatency() noexcept;
    /** Runs action when the engine is faded out, else defers it to the next restart. */
    template <typename Action>
    void restartGated (Action&& action) noexcept;
    void applyCeiling() noexcept;
    void clearState() noexcept;
    void processChunk (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;
    void analyse (int n) noexcept;

    std::array<float, paramCount> params {};
    float sampleRate = 44100.0f, invSampleRate = 1.0f / 44100.0f;
    int blockSize = 0;
    bool configured = false;
    int factor = 4;
    int adaptive = 1;
    float inputGainLin = 1.0f, invInputGain = 1.0f, ceilingLin = 0.99966854f, releaseBase = 10.05f;
    float kneeThreshold = 1.0f, kneeSlope = 1.0f;
    float deltaActive = 0.0f, truePeakActive = 0.0f, midSideActive = 0.0f, loudnessCompActive = 0.0f, instantRecoveryActive = 1.0f;
    bool running = true, ready = true, pending = false;
    std::uint64_t muteCounter = 0;
    std::int64_t latencySamples = 0;

    std::array<Channel, 2> channels;
    OnePole fade1, fade2, bypassSmoother, inputGainSmoother, ceilingSmoother, releaseSmoother, tiltSmoother;
    std::vector<float> sharedGain, scratch, truePeakScratch;
};

/** The engine's latency formula from a parameter array alone (before configuration). */
int latencyFromParams (float sampleRate, const float* params) noexcept;
} // namespace kelv::emphasis
