#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

// The sound of a Roderizizo Distortion module: eighteen types (sine stages, table distortion, soft
// clip, eleven waveshaper curves, fold, wrap, noise fuzz and bit crush) on interleaved stereo at
// the module's processing rate. configure may allocate; process allocates only while its scratch
// grows to the largest block.
namespace kelv::roderizizo
{
class DistortionUnit
{
public:
    /** Back to the initial state, then every value derived from the 36 settings words. */
    void configure (int type, const std::int32_t* words, double rate, int oversamplingExponent);

    /** Runs the type on frames stereo frames; work holds a copy of input on entry. */
    void process (float* input, float* work, int frames) noexcept;

    void reserve (int frames);

private:
    struct SmoothedPair
    {
        float target[2] {}, current[2] {};
    };
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double x1[2] {}, x2[2] {}, y1[2] {}, y2[2] {};
    };

    void deriveWaveshaper();
    void addBias (float* buffer, int frames) noexcept;
    void addSignOffset (float* buffer, int frames) noexcept;
    /** out = in times the smoothed pair (or added into out). */
    void smoothedGain (SmoothedPair& pair, const float* in, float* out, int frames, bool accumulate) noexcept;

    void sineStage (const float* input, float* work, int frames) noexcept;
    void rapidDist (float* work, int frames) noexcept;
    void softClip (float* work, int frames) noexcept;
    void waveshaper (float* input, float* work, int frames) noexcept;
    void triangleFold (float* input, float* work, int frames, bool wrap) noexcept;
    void noiseFuzz (const float* input, float* work, int frames) noexcept;
    void bitCrush (const float* input, float* work, int frames) noexcept;

    int type = 0, osFactor = 1;
    double sampleRate = 44100.0;
    std::array<std::int32_t, 36> params {};
    SmoothedPair bias, signOffset, drive, makeup, dryGain;
    float smoothK = 0.0f;
    bool biasBeforeShaper = false;

    // Type 0.
    float s[4] {}, sTarget[4] {}, corner = 0.0f;
    float z1[2] {}, z2[2] {}, integU[2] {}, integW[2] {}, low1[2] {}, low2[2] {};
    // Type 1.
    const std::int16_t* table = nullptr;
    float tableGain = 0.0f, linearGain = 0.0f, tableDrive = 0.0f;
    // Type 2.
    float clipThreshold = 0.0f, clipKnee = 1.0f, postGain = 1.0f;
    // Types 3..13.
    float stepScale = 1.0f, stepInverse = 1.0f;
    bool lowpassOn = false;
    Biquad lowpass[2];
    std::vector<float> shaped, mixed;
    // Type 16.
    std::mt19937 noise { 19650218u };
    float noiseI1 = 0.0f, noiseI2 = 0.0f;
    // Type 17.
    double counter[2] {};
    float held[2] {};
};
} // namespace kelv::roderizizo
