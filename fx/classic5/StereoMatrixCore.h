#pragma once

#include <cstdint>
#include <vector>

namespace kelv::stereofx
{
/** The signal path shared by the Stereo Shaper and the Stereo Enhancer: a 2x2 gain matrix whose
    gains glide to their targets at a bounded rate, a whole-sample delay of one channel, a
    second-order all-pass on one channel, and the difference between input and result. The owner
    writes targets, delay and filter settings; process allocates nothing while the delay stays
    within the half second reserved by prepare. */
struct StereoMatrixCore
{
    struct Gain
    {
        float current = 0.0f, target = 0.0f;
    };

    float maxStep = 0.001f;
    float phaseFreqLimit = 22045.59f;
    float samplesPer10us = 0.441f;
    double sampleRate = 44100.0;
    Gain leftToLeft, rightToRight, rightToLeft, leftToRight;
    std::vector<float> delayLine;
    int delayIndex = 0;
    std::uint8_t delayedChannel = 0; // 0 left, 1 right
    int phaseMode = 0;               // 0 off, negative left, positive right
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    std::uint8_t post = 0;

    void prepare (double rate);
    void reset() noexcept;
    void process (float* left, float* right, int numSamples, bool difference) noexcept;
    void runDelayAndPhase (float* frames, int count) noexcept;

    /** A zero-filled ring of that many samples on the channel (positive = right). */
    void setDelay (int samples, bool right) noexcept;
    /** The all-pass centred on frequencyHz on the channel chosen by mode (0 = off, which clears
        its memory). */
    void setPhase (int mode, double frequencyHz) noexcept;
};
} // namespace kelv::stereofx
