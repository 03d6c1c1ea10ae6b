#pragma once

#include <cstdint>

// The voiced compressor engine that the core "Compressor" runs with its "Voicing" on: a fixed
// lookahead, a peak detector, a wide soft knee, a program-dependent release, an optional measured
// correction of the curve and upward expansion for ratios below 1. Audio thread only.
namespace kelv::mixsuite
{
struct VoicedCompressorSettings
{
    double thresholdDb = 0.0, ratio = 1.0, attackMs = 10.0, releaseMs = 100.0, makeupDb = 0.0, mix = 1.0, outputDb = 0.0;
    bool manualRelease = false, releaseCurve = false, character = false, vintageCurve = false;
};

/** The measured correction (dB) of the static curve at a ratio and a level over the threshold. */
double vintageCorrection (double ratio, double overDb) noexcept;

class VoicedCompressor
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void process (float* left, float* right, int count, const VoicedCompressorSettings& settings) noexcept;

    int lookahead = 64;
    float blockMaxReduction = 0.0f;
    float blockExtreme = 0.0f;

private:
    double sampleRate = 48000.0;
    int writePosition = 0;
    float delayLeft[1024] {}, delayRight[1024] {};
    double envelope = 0.0, reduction = 0.0, held = 0.0;
};
} // namespace kelv::mixsuite
