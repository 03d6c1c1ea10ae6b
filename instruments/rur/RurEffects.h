#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv::rur
{
/** A two-pole low- or high-pass whose coefficients are recomputed only when its settings change. */
struct Biquad
{
    std::uint8_t highPass = 0;
    float frequency = -1.0f, q = -1.0f, sampleRate = -1.0f;
    float b0 = 0.0f;
    double a1 = 0.0, a2 = 0.0;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    void set (float frequency, float q, float sampleRate) noexcept;
    float process (float x) noexcept;
};

/** One band of the five-band equaliser. */
struct EqBand
{
    int band = 0;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    void setGain (float dB, float sampleRate) noexcept;
    float process (float x) noexcept;
};

/** A delay whose length can glide: samples carry time stamps and are read back by time. */
struct DelayLine
{
    int capacity = 4;
    std::array<std::vector<float>, 2> samples;
    std::array<std::vector<double>, 2> times;
    std::array<int, 2> count {}, readPosition {};
    int writeSegment = 0, readSegment = 1;
    float inGain = 0.0f, feedback = 0.0f, smooth = 1.0f, dcCoef = 0.0f, y1 = 0.0f, dc = 0.0f;
    double step = 0.0, time = 0.0, minStep = 0.25;

    /** Sizes the line for a length in seconds (message thread). */
    void prepare (double sampleRate, double seconds);
    void clear() noexcept;
    /** A step that gives a delay of `fraction` of the line's capacity. */
    void setFraction (double fraction) noexcept;
    float tick (float x) noexcept;

private:
    float readAt (double t) noexcept;
    static constexpr int firstEntry = 10;
};

/** The plate reverberator of the reverb unit. */
class Plate
{
public:
    void prepare (double sampleRate);
    void clear() noexcept;
    /** Decay in tenths of a second, damping in hundreds of Hz (above 220: none), wet in tenths of a dB. */
    void setControls (int decayTenths, int dampingHundreds, int wetTenthsDb) noexcept;
    /** Adds the reverb of the inputs to the outputs. */
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) noexcept;

private:
    struct Line
    {
        std::vector<float> buffer;
        int length = 1, position = 0;
        float read() const noexcept { return buffer[(size_t) position]; }
        float tap (int offset) const noexcept { return buffer[(size_t) ((position + offset) % length)]; }
        void write (float v) noexcept
        {
            buffer[(size_t) position] = v;
            if (++position >= length)
                position = 0;
        }
        float allPass (float in, float g) noexcept
        {
            const float v = read() - g * in;
            write (g * v + in);
            return v;
        }
    };

    int scaled (int length) const noexcept;
    void updateCoefficients() noexcept;

    double rate = 44100.0;
    int d = 44100;
    std::array<Line, 4> input;
    Line preDelay, apA1, delayA1, apA2, delayA2, apB1, delayB1, apB2, delayB2;
    float d1 = 0, d2 = 0, e1 = 0, e2 = 0, decayGain = 0, damping = 1, lowCut = 0;
    float wetTarget = 0, wet = 0;
    float lowCutX = 0, lowCutAp = 0, dampA = 0, dampB = 0;
    int decayTenths = -1, dampingHundreds = -1;
    std::array<int, 14> taps {};
};

/** One of the ten effect units after the voices; unit 9 also owns the equaliser. */
struct FxUnit
{
    int type = 0;
    float sampleRate = 44100.0f;
    float amount = 0.0f, second = 0.0f, lfoLength = 1.0f, lfoDepth = 0.0f;
    int lfoShape = 0;
    std::uint8_t bypass = 0;
    double lfoPhase = 0.0, lfoIncrement = 0.0;
    float lfoPeriod = 0.0f, fade = 0.0f;
    int ran = 0, tail = 0;

    std::array<std::array<Biquad, 4>, 2> lowPass, highPass;
    int holdCounter = 0;
    float heldLeft = 0.0f, heldRight = 0.0f;
    float sweep = -1.0f;
    std::array<std::array<float, 6>, 2> phaserStages {};
    std::array<float, 2> phaserFeedback {};
    float pumpState = 0.0f;

    std::uint8_t eqOn = 0;
    std::array<float, 5> eqGain {};
    std::array<std::uint8_t, 5> eqDirty {};
    std::array<EqBand, 5> eqLeft, eqRight;

    std::vector<DelayLine> lines;
    std::unique_ptr<Plate> plate;
    std::vector<float> plateInLeft, plateInRight;

    /** Builds unit `index` at a rate, everything cleared (message thread or reset). */
    void reset (int index, float sampleRate);
    void process (float* left, float* right, int n, float tempo) noexcept;

private:
    float lfoStep() noexcept;
    float fadeStep() noexcept;
    void runEqualiser (float* left, float* right, int n) noexcept;
};
} // namespace kelv::rur
