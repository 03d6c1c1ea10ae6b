#pragma once

#include <array>
#include <vector>

// Band-splitting tools of the Frequency Splitter (render thread; no allocation after construction).
namespace kelv::fsplit
{
/** A stereo two-way IIR crossover designed from a slope in dB per octave and a frequency. */
class Crossover
{
public:
    /** Recomputes the coefficients; histories are kept. */
    void design (int slope, float frequency, double sampleRate) noexcept;

    /** Low left, low right, high left, high right. */
    std::array<float, 4> process (float left, float right) noexcept;

    void clear() noexcept;

private:
    // Four lanes per stage: low-pass left and right, then high-pass left and right.
    struct Stage
    {
        float b0[4] {}, b1[4] {}, b2[4] {}, a1[4] {}, a2[4] {};
        float y1[4] {}, y2[4] {}, x1[4] {}, x2[4] {};
    };
    std::array<Stage, 8> stages;
    int stageCount = 0;
    bool invertHigh = false, thirdOrder = false;

    // The 18 dB/oct design: a first-order and a second-order all-pass per channel.
    float c1 = 0.0f, ap2 = 0.0f, ap1 = 0.0f;
    float firstX[2] {}, firstY[2] {}, secondX1[2] {}, secondX2[2] {}, secondY1[2] {}, secondY2[2] {};
};

/** The n/2 + 1 bin gains of the FFT mode's low (high false) or high split: -6 dB at the frequency, falling at
    slope dB/oct on the stop side; the low and high curves add up to 1 in every bin. */
void fftMagnitudeCurve (int n, double sampleRate, float frequency, int slope, bool high, std::vector<float>& gains) noexcept;
} // namespace kelv::fsplit
