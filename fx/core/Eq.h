#pragma once

#include "fx/Effect.h"
#include "fx/core/Biquad.h"

#include <array>

namespace kelv
{
/** The small three-band equaliser (kind 0): low shelf at 120 Hz, a peak between 200 Hz and 5 kHz,
    high shelf at 8 kHz, each +-18 dB, and an output gain. Render-thread class. */
class Eq : public Effect
{
public:
    Eq();
    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;

private:
    double sampleRate = 44100.0;
    dsp::StereoBiquad sections[3];
    float outputGain = 1.0f;
    std::array<float, 192> copy;
};
} // namespace kelv
