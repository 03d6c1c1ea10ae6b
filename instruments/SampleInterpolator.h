#pragma once

#include <cstdint>

namespace kelv
{
/** Reads a stereo value at a fractional position from two windows of 2N samples gathered by the
    caller (element N-1 is the frame at the integer position). Nine qualities: linear, 6-point
    Hermite, and windowed sinc of half-width 8..256 that widens and low-passes when reading faster
    than 1. No allocation; safe on the audio thread. */
struct SampleInterpolator
{
    std::int32_t baseHalfWidth = 12;
    std::int32_t halfWidth = 12;
    double lastRatio = -1.0;
    double cutoff = 3.141592653589793;
    double twoCosCutoff = -2.0;
    double windowStep = 3.141592653589793 / 12.0;
    double twoCosWindowStep = 2.0 * 0.9659258262890683;
    double sinCutoff = 0.0;           // sin and cos of the steps, to derive the neighbouring taps
    double sinWindowStep = 0.25881904510252074;
    const float* kernelTable = nullptr; // the polyphase table of the current kernel, when there is one

    static constexpr int maxHalfWidth = 512;

    void setQuality (int quality) noexcept;
    void setRatio (double ratio) noexcept;
    /** Reads both windows with the same weights; a mono caller passing one pointer twice has it
        read once. */
    void interpolate (const float* left, const float* right, double frac, float& outLeft, float& outRight) const noexcept;

    /** Reads up to count frames of a whole sample at position, position + speed, ... while the
        integer position stays in [lowest, highest] (so that every window lies inside the
        caller's arrays) and is not negative: values to outLeft / outRight, the position of each
        read to positions; a frame read exactly at speed 1 is copied. Advances position past the
        reads and returns their number. The same values as interpolate() read by read. */
    int readRun (const float* left, const float* right, double& position, double speed, std::int64_t lowest, std::int64_t highest,
                 int count, float* outLeft, float* outRight, double* positions) const noexcept;

    /** Builds, once per process, the polyphase kernel tables of the sampler's sinc qualities
        (half-widths 12 and 16) for read speeds up to the half-width: 256 phases, linearly
        interpolated, and the cut-off of speeds above 1 on a grid of 16 steps per octave. Until
        they exist (and for other kernels) the weights are computed per read. Message thread: it
        allocates; later calls return at once. */
    static void prepareKernelTables();

    static constexpr int kernelPhases = 256;
    static constexpr int cutoffStepsPerOctave = 16;

private:
    void selectKernelTable (double speed) noexcept;
    /** The sinc weights computed for this read (kernels without a table). */
    [[gnu::noinline]] void interpolateSinc (const float* left, const float* right, double frac, float& outLeft, float& outRight) const noexcept;
};

/** scale x 2^(cents / 1200); exactly 1 for 0 cents and a scale of 1. */
double pitchRatio (float cents, double scale) noexcept;
} // namespace kelv
