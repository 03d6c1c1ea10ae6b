#pragma once

#include "fx/rozo/RozoState.h"

#include <vector>

// The 31-band filter bank of ROZO with its half-band oversampling, tempo-clocked glide and ramps.
// prepare and configure size the buffers (for up to maxExponent stages); process runs on the
// render thread and allocates nothing.
namespace kelv::rozofx
{
class RozoEngine
{
public:
    static constexpr int maxExponent = 2; // stored oversampling factors above 4 are limited to 4

    RozoEngine();

    void prepare (double rate, bool highQuality);
    void configure() noexcept;
    void clear() noexcept;
    void snapGlide() noexcept;
    void applyScalars (const RozoState& newState) noexcept;
    void applyBandData (const RozoState& newState) noexcept;
    void setTempo (double samplesPerTick) noexcept;
    void process (float* left, float* right, int numSamples) noexcept;

    RozoState state;
    int oversamplingFactor() const noexcept { return factor; }
    float currentValue (int band, int component) const noexcept { return current[band][component]; }
    float targetValue (int band, int component) const noexcept { return targets[band][component]; }
    void setTickCountdown (double samples) noexcept { tickCountdown = samples; }

private:
    struct Band
    {
        float centre = 20.0f;
        bool disabled = false, doubleRate = false;
        double b0 = 0, b2 = 0, a1 = 0, a2 = 0;
        double x1[2] {}, x2[2] {}, y1[2] {}, y2[2] {};
        float rampLeft = 0.0f, rampRight = 0.0f;
    };
    struct HalfbandStage
    {
        double out[2][2][3] {}, in[2][2][3] {}; // channel, chain, section
    };

    void recomputeCurve() noexcept;
    void glideStep() noexcept;
    void renderChunk (float* frames, int n) noexcept;
    void filterBand (Band& band, const float* in, int frames) noexcept;

    double sampleRate = 44100.0;
    bool highQuality = false;
    int factor = 1, exponent = 0;
    float maxStep = 0.001f;
    int tailLength = 8820, silenceCountdown = 0;
    bool jumpGains = false;
    float bandNorm = 0.47196384f;
    float volumeTarget = 1.0f, volumeCurrent = 0.0f;
    Band bands[31];
    float targets[31][3] {}, current[31][3] {};
    double glide[31][3] {};
    double samplesPerTick = 0.0, tickCountdown = 0.0, glideCoef = 0.0;
    bool glideActive = false;
    std::vector<HalfbandStage> upStages, downStages;
    std::vector<float> input, scratchA, scratchB, accumulator, bandOut;
};
} // namespace kelv::rozofx
