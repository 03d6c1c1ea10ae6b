#pragma once

// The plate reverb of the synth's effect units: four input diffusers, a two-half tank with
// decay diffusers, damping and a bass crossover, a pre-delay and early reflections.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelv::vexic
{
class VexicPlateReverb
{
public:
    VexicPlateReverb();

    /** Sizes every memory for the rate (message thread). */
    void prepare (double sampleRate);

    /** Fills the memories with the denormal guard, clears the filters, unsets the wet gain. */
    void reset() noexcept;

    /** The unit's four reverb controls (each 0..1). */
    void setControls (float mix, float decay, float damping, float highCut) noexcept;

    void process (float* left, float* right, int n) noexcept;

    struct Settings
    {
        int inputGain = 0, lowCut = 75, inputHighCut = 40, preDelay = 0, size = 50, diffusion = 100, bassMultiplier = 10,
            crossover = 500, decay = 15, damping = 40, dryLevel = 0, earlyLevel = -35, wetLevel = -120, width = 100;
        bool inputOff = false, dryOff = false, earlyOff = false, wetOff = false, reflections = false;
    };
    Settings settings;
    bool dirty = true;

    /** The derived gains and whether the delay memories hold nothing above the denormal guards, for tests. */
    float wetGain() const noexcept { return wet; }
    float diffusionCoefficient (int k) const noexcept { return k == 0 ? k1 : k == 1 ? k2 : k == 2 ? k3 : k4; }
    bool memoriesCleared() const noexcept;

private:
    struct Line
    {
        std::vector<float> memory;
        int length = 1, position = 0;
        float read (int offset) const noexcept { return memory[(std::size_t) ((position + offset) % length)]; }
    };

    void update() noexcept;
    float allPass (Line& d, float k, float x, float kWrite) noexcept
    {
        const float y = d.memory[(std::size_t) d.position] - k * x;
        d.memory[(std::size_t) d.position] = kWrite * y + x;
        return y;
    }

    double rate = 44100.0;
    int lastSize = 0;
    std::array<Line, 12> lines;
    Line pre;
    std::vector<float> early;
    int earlyMask = 1, earlyPosition = 0;
    std::array<int, 14> taps {};
    std::array<int, 8> leftTaps {}, rightTaps {};
    std::array<float, 8> leftGains {}, rightGains {};
    int leftTapCount = 1, rightTapCount = 1;

    float inGain = 1, lowCutCoefficient = 0, highCutCoefficient = 1, k1 = 0, k2 = 0, k3 = 0, k4 = 0, decayGain = 0, bassTerm = 0,
          crossoverCoefficient = 0, dampingCoefficient = 1, dry = 1, earlyGain = 0, wet = 0;
    float lp = 0, ap = 0, previousLp = 0, smoothedWet = -1000.0f;
    float zA = 0, previousJA = 0, sA = 0, zB = 0, previousJB = 0, sB = 0;
};
} // namespace kelv::vexic
