#pragma once

#include <cstdint>
#include <vector>

// Small signal blocks of the echo suite: the delay line and its interpolated read, an
// eighth-order low-pass, an interpolated allpass, a two-head pitch shifter, a Hilbert-pair
// frequency shifter, the voicings' saturation stage and a smoothed random source. Plain value
// types owned by the effects; nothing here allocates while processing.
namespace kelv::echosuite
{
/** A power-of-two float ring (at least 16 samples). */
struct EchoLine
{
    std::vector<float> buffer;
    std::int32_t mask = 0;
    std::int32_t writeIndex = 0;

    /** Sizes the ring (zero-filled) to the smallest power of two at least 16 and at least n. */
    void size (int n);
    void clear() noexcept;
    bool empty() const noexcept { return buffer.empty(); }
    int length() const noexcept { return (int) buffer.size(); }
    void write (float x) noexcept
    {
        buffer[(std::size_t) writeIndex] = x;
        writeIndex = (writeIndex + 1) & mask;
    }
    /** Four-point Hermite read at delay d counted from the reference index w. */
    float read (double d, std::int32_t w) const noexcept;
};

struct ButterworthLowpass8
{
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double s1[2] {}, s2[2] {};
    };
    Section sections[4];
    double lastCutoff = -1.0;

    void clear() noexcept;
};

int designLowpass8 (ButterworthLowpass8& filter, double cutoffHz, double sampleRate) noexcept;
float processLowpass8 (ButterworthLowpass8& filter, float x, int channel) noexcept;

float allpassStep (EchoLine& line, float x, double delaySamples, float gain) noexcept;

struct PitchShiftLine
{
    EchoLine line;
    double phase = 0.0;
    double window = 2400.0;
};

float pitchShiftStep (PitchShiftLine& shifter, float x, double ratio) noexcept;

struct HilbertShifter
{
    float x1[2][4] {}, x2[2][4] {}, y1[2][4] {}, y2[2][4] {}; // [chain][section] histories
    float delayedFirst = 0.0f;
    double phase = 0.0;

    void clear() noexcept;
};

/** One single-sideband step: upper is shifted up by shiftHz, lower down; returns upper. */
float hilbertShiftStep (HilbertShifter& shifter, float x, double shiftHz, double sampleRate, float* upper, float* lower) noexcept;

/** The voicing fields the saturation stage reads. */
struct SaturationRecord
{
    int kind = 0; // non-zero: compressor form
    double exponent = 2.0;
    double bias = 0.0;
    double ratio = 1.0;
};

struct SaturationStage
{
    double inGain = 1.0, outGain = 1.0, slopeAtBias = 1.0, valueAtBias = 0.0;
    double thresholdDb = 0.0, makeupDb = 0.0, attackCoef = 1.0, releaseCoef = 1.0;
    const SaturationRecord* record = nullptr;
    double envelope[2] {};

    /** Sets the shaper's bias terms from the record. */
    void setShaper (const SaturationRecord& r, double in, double out) noexcept;
};

float saturate (const SaturationStage& stage, float x, double* envelope) noexcept;

/** xorshift32 step; the value is state / 2^31 - 1. */
double xorshiftNext (std::uint32_t& state) noexcept;

struct SmoothRandom
{
    std::uint32_t state = 0x9E3779B9u;
    double phase = 1.0;
    float current = 0.0f, next = 0.0f;

    /** A raised-cosine walk between random values, reaching at most 2.1 in size. */
    float advance (double rateHz, double sampleRate) noexcept;
};
} // namespace kelv::echosuite
