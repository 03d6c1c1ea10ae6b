#pragma once

#include <array>
#include <vector>

namespace kelv::reroza
{
/** The plate reverb of the string instrument: four input diffusers, a two-branch tank and
    fourteen output taps plus two early reflections. Sized by `prepare` (message thread);
    `setControls`, `switchOn` and `process` run on the audio thread and never allocate. */
class RerozaReverb
{
public:
    void prepare (double sampleRate);
    /** Recomputes the coefficients when mix, decay or colour (0..1 each) changed. */
    void setControls (float mix, float decay, float color) noexcept;
    /** Clears the lines and restarts the wet smoothing, for a block that switches the reverb on. */
    void switchOn() noexcept;
    void process (double* left, double* right, int n) noexcept;

    static constexpr float earlyGain = 0.334172f;

    float rate = 48000.0f;
    int rateInt = 48000;
    float cachedMix = -1.0f, cachedDecay = -1.0f, cachedColor = -1.0f;
    std::array<std::vector<float>, 12> lines;
    std::array<int, 12> lengths {}, positions {};
    std::array<int, 14> taps {};
    std::vector<float> predelay;
    int predelayPos = 0;
    std::vector<float> early;
    int earlyPos = 0, tapA = 0, tapB = 0;
    float gainA = 0.0f, gainB = 0.0f;
    float highPassCoef = 0.0f, lowPassCoef = 1.0f, c1 = 0.0f, c2 = 0.0f, c3 = 0.0f, c4 = 0.0f, tankGain = 0.0f, wetTarget = 0.0f;
    std::array<float, 5> tapGains {};
    float lowPass = 0.0f, allPassIn = 0.0f, allPassOut = 0.0f, wet = -1000.0f;
};
} // namespace kelv::reroza
