#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The master effect blocks of the additive morphing engine. Set-up allocates (message thread);
// `process` and `restart` run on the audio thread and allocate nothing.
namespace kelv::morvane
{
/** A delay line written at a variable speed: each input sample is stored with the write phase at
    which it was written, one generation being the samples written while the phase runs 0..1, so
    the delay is 1 / step samples. Chorus and echo lines of the master chain. */
class ModDelayLine
{
public:
    /** Sizes the line for `length` samples (below 5 taken as 4) and restarts it. */
    void setUp (int length, double startPhase);
    /** Empties both generations and fades the output in again; keeps the reserved storage. */
    void restart() noexcept;
    double process (double x) noexcept;

    std::int32_t length = 4;
    double startPhase = 0.0, minStep = 0.25, targetStep = 0.0;
    double outputTarget = 1.0, feedback = 0.0, lfoDepth = 0.0, lfoRate = 0.0;
    double writePhase = 0.0, step = 0.0, outputGain = 0.0, lfoPhase = 0.0;

private:
    void append (std::vector<double>& times, std::vector<double>& values, double t, double v) noexcept;

    std::vector<double> previousTimes, previousValues, currentTimes, currentValues;
    std::array<double, 3> tailTimes {}, tailValues {};
    std::int32_t readIndex = 0, previousLast = 0;
};

/** One channel of the comb and all-pass reverb, with a 50 Hz high-pass in front. */
class MorvaneReverb
{
public:
    void setUp (double sampleRate, int channel);
    /** Adds the reverb of the buffer to it in place. */
    void process (float* buffer, int n, double wet, double size, double damping) noexcept;

    double inputB0 = 0.0, inputA1 = 0.0, inputA2 = 0.0;

private:
    std::array<std::vector<float>, 8> combBuffers;
    std::array<std::vector<float>, 4> allpassBuffers;
    std::array<std::int32_t, 8> combIndex {};
    std::array<std::int32_t, 4> allpassIndex {};
    std::array<double, 8> combState {};
    double x2 = 0.0, x1 = 0.0, y2 = 0.0, y1 = 0.0;
};

/** One band of the 8-band equaliser: 0 low shelf, 1 peaking, 2 (or any other) high shelf. */
struct EqBand
{
    void computeCoefficients() noexcept;
    void process (float* buffer, int n) noexcept;

    std::int32_t type = 1;
    double frequency = 1000.0, bandwidth = 1.0, sampleRate = 44100.0, gain = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

/** 0 for magnitudes below 1e-9, so filter and delay states never hold denormals. */
inline double flushTiny (double x) noexcept { return (x < 1.0e-9 && x > -1.0e-9) ? 0.0 : x; }
} // namespace kelv::morvane
