#pragma once

// Small signal blocks of the Vayler engine: shelf and biquad designs, the single-sideband
// frequency shifter, the four-stage ladder low-pass and the shared sine table.
#include <cstdint>

namespace kelv::vayler
{
/** Truncation toward zero of a product stored as a float, as the engine's selectors take it;
    values far outside any table (a damaged state's raw values) saturate instead of overflowing. */
inline int truncInt (float x) noexcept
{
    if (! (x > -1.0e9f))
        return x != x ? 0 : -1000000000;
    return x < 1.0e9f ? (int) x : 1000000000;
}

/** A selector limited to the entries of its table. */
inline int tableIndex (float x, int entries) noexcept
{
    const int i = truncInt (x);
    return i < 0 ? 0 : (i >= entries ? entries - 1 : i);
}

/** One biquad: coefficients divided by a0, then its state. */
struct Biquad
{
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    float process (float x) noexcept
    {
        const float y = (float) ((double) b0 * x + (double) b1 * x1 + (double) b2 * x2 - (double) a1 * y1 - (double) a2 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

/** The engine's output shelves: a low and a high shelf, designed for shelfRate. */
struct ShelfBlock
{
    float shelfRate = 44100.0f;
    float lowFreqFactor = 0.325f, lowGainFactor = 0.41666666f, lowSlope = 0.5f;
    float highFreqFactor = 0.5f, highGainFactor = 0.875f;
    float onePole = 0.0f;
    Biquad shelves[4];
    std::uint8_t enabled = 1;

    /** Even indices are low shelves, odd ones high shelves. */
    void designShelf (int index, float freqHz, float gainDb, float slope) noexcept;
    void designShelves() noexcept;
};

/** Ten biquad slots (the amplifier's tone stack uses 0..2). */
struct BiquadBank
{
    float b0[10] {}, b1[10] {}, b2[10] {}, a1[10] {}, a2[10] {};
    float x1[10] {}, x2[10] {}, y1[10] {}, y2[10] {};

    float process (int slot, float x) noexcept;
};

enum BiquadShape
{
    peakingShape = 4,
    lowShelfShape = 5,
    highShelfShape = 6
};

/** Peaking (bandwidth in octaves) or a shelf of slope 1 into one slot of the bank. */
void designBiquad (BiquadBank& bank, int type, float gainDb, float freqHz, float sampleRate, float bandwidthOct, int slot) noexcept;

/** A 90-degree phase-difference pair of allpass chains mixed with a table oscillator. */
struct FrequencyShifter
{
    float inA[3][2] {}, outA[3][2] {}, inB[3][2] {}, outB[3][2] {};
    float lastB = 0.0f;

    /** One output sample; phase in cycles. */
    float step (float x, float phase) noexcept;
};

/** y1..y4, the previous input and the previous outputs of the first three stages. */
struct LadderState
{
    float y1 = 0, y2 = 0, y3 = 0, y4 = 0, xPrev = 0, y1Prev = 0, y2Prev = 0, y3Prev = 0;
};

/** One output sample of the ladder; a positive limit caps the cutoff of the stages (only). */
float ladderStep (LadderState& state, float input, float cutoff, float resonance, float limit) noexcept;

/** 65,536 entries of one sine cycle, built once. */
const float* sineTable();
} // namespace kelv::vayler
