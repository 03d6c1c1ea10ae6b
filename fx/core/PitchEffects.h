#pragma once

#include "fx/Effect.h"

#include <vector>

namespace kelv
{
/** Transposes by up to +-24 semitones with a two-tap crossfading delay line (kind 13).
    Render-thread class. */
class PitchShift : public Effect
{
public:
    PitchShift();
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;

private:
    static constexpr int capacity = 24968;
    std::vector<float> lineL, lineR;
    double sampleRate = 44100.0;
    double phase = 0.0;
    int usedLength = 1;
    int writePos = 0;
};

/** Shifts every frequency by a fixed number of hertz with a Hilbert-transform single-sideband
    modulator (kind 14). Render-thread class. */
class FreqShift : public Effect
{
public:
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;

private:
    struct Section
    {
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    struct Side
    {
        Section a[4], b[4];
        float delayedA = 0.0f;
    };
    Side sides[2];
    double sampleRate = 44100.0;
    double oscillatorPhase = 0.0;
};
} // namespace kelv
