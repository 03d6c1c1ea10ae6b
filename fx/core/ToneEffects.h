#pragma once

#include "fx/Effect.h"
#include "fx/core/Biquad.h"

#include <array>

namespace kelv
{
/** Resonant low-, high- or band-pass with dry/wet (kind 6). Render-thread class. */
class Filter : public Effect
{
public:
    Filter() { copy.fill (-1.0f); }
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override { biquad.clear(); }
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;

private:
    double sampleRate = 44100.0;
    dsp::StereoBiquad biquad;
    std::array<float, 192> copy;
};

/** Soft clipper with a tone filter (kind 7). Render-thread class. */
class Distortion : public Effect
{
public:
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override { tone.clear(); }
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;

private:
    double sampleRate = 44100.0;
    dsp::StereoBiquad tone;
    float lastTone = -1.0f;
};

/** Sample-and-hold with bit reduction (kind 16). Render-thread class. */
class LoFi : public Effect
{
public:
    void prepare (double) noexcept override { reset(); }
    void reset() noexcept override { heldLeft = heldRight = 0.0f; holdCount = 0; }
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;

private:
    float heldLeft = 0.0f, heldRight = 0.0f;
    int holdCount = 0;
};

/** Gain, balance and a 2x2 channel matrix (kind 10). Render-thread class. */
class Utility : public Effect
{
public:
    void prepare (double) noexcept override {}
    void reset() noexcept override {}
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;

private:
    float lastGainParam = -1.0f;
    float gain = 1.0f;
};

/** Switchable high-pass and low-pass pair with eight slopes (kind 18). Render-thread class. */
class Crossover : public Effect
{
public:
    Crossover() { last.fill (-1.0f); }
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;

private:
    struct Section
    {
        bool enabled = false;
        bool isHighPass = false;
        bool hasFirstOrder = false;
        double polarity = 1.0;
        dsp::StereoBiquad biquads[8];
        int biquadCount = 0;
        double firstOrderCoef = 0.0;
        double lastIn[2] {}, lastOut[2] {};
    };
    double sampleRate = 44100.0;
    Section high, low;
    std::array<float, 6> last;

    void build (Section& s, bool isHighPass, bool enabled, float cutoffParam, float slopeParam) noexcept;
    static float run (Section& s, float x, int side) noexcept;
};

/** Tempo-synced gain curve of up to 12 points, also usable as a controller (kind 19).
    Render-thread class. */
class RhythmGain : public Effect
{
public:
    void prepare (double rate) noexcept override { sampleRate = rate; }
    void reset() noexcept override {}
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    void setPosition (double ticks) noexcept override { positionBeats = ticks / 960.0; }
    float readout (int) const noexcept override { return currentValue; }

    /** The curve's value at a phase 0..1 for a parameter block. */
    static float curve (const float* params, double x) noexcept;

private:
    double sampleRate = 44100.0;
    double positionBeats = 0.0;
    float currentValue = 1.0f;
};
} // namespace kelv
