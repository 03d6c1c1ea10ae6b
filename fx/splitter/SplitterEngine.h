#pragma once

#include "fx/dsp/FftFilter.h"
#include "fx/splitter/Crossover.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv::fsplit
{
/** Gain law of the levels and sends: 0.5 is unity, 1.0 is +18 dB, 0 is silence. */
float bandGain (float p) noexcept;

/** trunc(p x scale) for the mode and quality switches; NaN and far-out values stay in int range. */
int truncated (float p, float scale) noexcept;

/** Slope in dB/oct of a slope parameter. */
int slopeOf (float p) noexcept;

/** Crossover frequency in Hz of a frequency parameter (30 Hz to 16 kHz). */
float frequencyOf (float p) noexcept;

/** FFT length of a quality at a rate, and the FFT mode's latency (3n/4). */
int fftSizeFor (int quality, double sampleRate) noexcept;

/** The Frequency Splitter's engine: two or three bands by IIR crossovers (normal mode) or by crossfaded
    linear-phase FFT filters (FFT mode), with per-band levels and sends. Render thread only; setSampleRate
    allocates, processing does not. */
class Engine
{
public:
    Engine();

    /** Sizes the FFT buffers and tables for the rate (allocates), sets the gain smoothing, and marks the split
        for a redesign. */
    void setSampleRate (double rate);

    void setParameter (int index, float value) noexcept;
    float getParameter (int index) const noexcept;
    void reset (bool rebuild) noexcept;

    /** Outputs in order: send low, mid, high (left, right each), main left and right; a null pointer is not
        written. */
    void process (const float* left, const float* right, float* const* outputs, int numSamples) noexcept;

    int latencySamples() const noexcept;

private:
    void designCrossovers() noexcept;
    void fftRebuild() noexcept;
    void updateEnables (int group) noexcept;
    std::array<float, 6> bandsOfSet (int set, float left, float right, float dryL, float dryR) noexcept;

    float sampleRate = 44100.0f;
    std::array<float, 26> params {};
    int fftMode = -1, quality = 0;
    std::array<int, 2> slope { 6, 6 };
    bool twoBands = true, dirty = true;
    std::array<float, 2> freq {};
    float fadeSeconds = 0.0f, gainCoef = 1.0f;
    std::array<bool, 12> switches {};
    std::array<float, 6> enables { 1, 1, 1, 1, 1, 1 }, gainTarget {}, gainNow {};
    std::array<Crossover, 3> crossovers;

    int size = 0, activeSet = 0, historyPos = 0, fadeCount = 4096, fadeLength = 4096;
    std::uint16_t dryPos = 0;
    std::vector<float> historyL, historyR, dryLineL, dryLineR, curve;
    std::array<peqdr::FftFilter, 4> filters;                    // set 0 low/mid, mid/high; set 1 low/mid, mid/high
    std::vector<std::shared_ptr<const peqdr::Twiddles>> tables; // every size this rate can use
};
} // namespace kelv::fsplit
