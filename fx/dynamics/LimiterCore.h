#pragma once

#include <cstdint>
#include <vector>

namespace kelv::apex
{
/** A stereo look-ahead peak limiter at one rate: input gain, DC blocker, sample- or true-peak
    detector (optionally from a side chain), sliding-minimum look-ahead with a box ramp, two-stage
    style-shaped release, channel link, a constant-delay path, ceiling clip, monitor modes and
    (at the base rate) dither. Its delay is always ceil(0.005·rate) + extra + 4 samples.
    prepare allocates; reset and process do not. */
class LimiterCore
{
public:
    void prepare (double rate, int extraDelay);
    void reset() noexcept;
    bool isPrepared() const noexcept { return ! inRing[0].empty(); }

    /** Limits n samples in place and returns the smallest gain applied (1 when n < 1). params are
        the limiter's 22 normalised values; the side chain is used when both pointers are set. */
    double process (float* left, float* right, int n, const float* params, const float* sideLeft, const float* sideRight,
                    bool baseRate) noexcept;

    /** Quantises one output sample to the word length with TPDF dither and noise shaping, using
        this core's error states (per channel) and generator. */
    double dither (int channel, double out, int bits, int shaping) noexcept;

    int capacity() const noexcept { return lookCapacity; }

private:
    struct MinWindow
    {
        std::vector<std::int64_t> numbers;
        std::vector<double> values;
        int head = 0, count = 0, length = 1;
        std::int64_t running = 0;

        void resize (int capacity);
        void clear() noexcept { head = count = 0; running = 0; }
        double push (double v) noexcept;
    };

    double rate = 48000.0;
    int lookCapacity = 0, look = -1, extra = 0;
    double errors[2][3] {};
    std::uint64_t generator = 0;
    double dcIn[2] {}, dcOut[2] {}, dcCoefficient = 0.0;
    double history[2][8] {}, sideHistory[2][8] {};
    std::vector<float> inRing[2], outRing[2];
    int writeIndex = 0;
    MinWindow windows[3]; // linked, left, right
    std::vector<double> ramp[2];
    double rampSum[2] {};
    int rampIndex = 0;
    double fast[2] {}, slow[2] {}, programPeak[2] {};

    void clearState() noexcept;
};

/** Interpolation taps of the limiter's true-peak detector: fractions 1/4, 2/4, 3/4 between
    history samples 3 and 4, eight taps each. Built once, read-only afterwards. */
const double (&truePeakTaps())[3][8];
} // namespace kelv::apex
