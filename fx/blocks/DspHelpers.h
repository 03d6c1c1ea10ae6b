#pragma once

#include "fx/core/Biquad.h"

#include <array>
#include <cstdint>

// Small DSP blocks of the mixing-suite engines: a two-stage half-band FIR oversampler, a
// third-order Butterworth high- or low-pass, a matched peaking filter design and a short stereo
// delay. Every block works on state its caller owns; nothing allocates.
namespace kelv::dsp
{
struct SmallHalfBandFir
{
    std::int32_t count = 0, centre = 0, upPos = 0, downPos = 0;
    std::array<float, 32> coeffs {};
    std::array<float, 64> upRing {}, downRingA {}, downRingB {};

    /** One input sample gives two output samples. */
    void upsample (float x, float& evenOut, float& oddOut) noexcept;
    /** Two input samples (a the earlier) give one output sample. */
    float downsample (float a, float b) noexcept;
    void clear() noexcept;
};

struct SmallOversampler
{
    SmallHalfBandFir first, second;
    void reset() noexcept;
    static int latency() noexcept { return 34; }
};

void designSmallOversampler (SmallOversampler& oversampler) noexcept;

struct ThirdOrderCoeffs
{
    double b0 = 1, b1 = 0, a1 = 0;            // first-order section
    double B0 = 1, B1 = 0, B2 = 0, A1 = 0, A2 = 0; // second-order section
    std::array<double, 2> xPrev {}, yPrev {}, s1 {}, s2 {};
};

void designThirdOrder (double sampleRate, double frequency, bool highPass, ThirdOrderCoeffs& c) noexcept;
float processThirdOrder (ThirdOrderCoeffs& c, float x, int channel) noexcept;
void resetThirdOrder (ThirdOrderCoeffs& c) noexcept;

/** A second-order peak whose response matches the analogue prototype up to the top of the band. */
void designMatchedPeak (BiquadCoefs& biquad, double sampleRate, double frequency, double q, double gainDb) noexcept;

struct StereoDelay
{
    std::array<float, 2048> left {}, right {};
    std::int32_t length = 0, position = 0;
    /** Exchanges the pair with the one `length` samples old. */
    void swap (float& l, float& r) noexcept;
};
} // namespace kelv::dsp
