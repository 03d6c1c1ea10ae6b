#pragma once

#include "instruments/ziveda/ZivedaPatch.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelv::ziveda
{
/** Static setup of one filter unit, made when the engine prepares (message thread). */
struct FilterSetup
{
    static constexpr int maxStages = 3;
    static constexpr int maxAllpassSections = 32;

    int32_t type = 3;
    int32_t order = 0;
    int32_t stagesMinusOne = -1;
    int32_t allpassCount = 0;
    uint8_t doubleRateAllowed = 0;
    uint8_t trackResonance = 0;
    uint8_t doubleRate = 0;
    uint8_t perStageCutoff = 0;
    double rateScale = 1.0;
    double power = 1.0;
    double bandwidthScale = 0.0;
    double lpScale = 0.0, bpScale = 0.0, hpScale = 0.0;
    std::array<int32_t, 10> values {};
    std::vector<double> svfTable;
    double maxSlope = 0.01; // largest per-sample step of a ramped gain or coefficient

    int stages() const noexcept { return stagesMinusOne + 1; }
    bool filters() const noexcept { return stagesMinusOne >= 0; }
};

/** Builds unit f's setup from its section (6 + f) at the oversampled rate osRate. */
FilterSetup makeFilterSetup (const Section& section, double osRate);

/** Biquad responses, in the order the filter types 3..10 use them. */
enum class BiquadResponse
{
    lowPass,
    bandPass,
    notch,
    highPass,
    allPass,
    lowShelf,
    peak,
    highShelf
};

struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** Audio-EQ-cookbook coefficients normalised by a0. alphaTerm is alpha, or 2 sqrt(A) alpha for shelves. */
BiquadCoefficients biquadCoefficients (BiquadResponse response, double a, double alphaTerm, double sinW, double cosW) noexcept;

/** One stage's coefficients and memory, for whichever family the unit runs. */
struct FilterStage
{
    BiquadCoefficients biquad;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double low = 0.0, band = 0.0;             // state variable
    double k = 0.0, r = 0.0, kTarget = 0.0, rTarget = 0.0, s = 0.0, v = 0.0; // two-pole
    double w = 0.0, feedback = 0.0, outGain = 0.0, inGain = 0.0;              // ladder
    double p1 = 0.0, p2 = 0.0, p3 = 0.0, p4 = 0.0, u = 0.0;
};

/** Per-voice state of one filter unit. */
struct FilterState
{
    uint8_t enabled = 0;
    int32_t inputCount = 0;
    std::array<int32_t, 8> inputSources {};
    std::array<float, 8> inputAmounts {};
    float outLevel = 0.0f, fxLevel = 0.0f, panOffset = 0.0f;
    float inputGain = 0.0f;
    float shaperMix = 0.0f;
    bool shaperMixInitialised = false;
    double cutoff = 0.0, resonance = 0.0, drive = 0.0;
    bool computed = false;
    std::array<FilterStage, FilterSetup::maxStages> stages;

    // state variable: shared cutoff step and first-stage damping, ramped when they change
    double svfK = 0.0, svfKTarget = 0.0, svfDamping = 1.0, svfDampingTarget = 1.0;
    std::array<double, 3> mixGains {}, mixTargets {}; // low, band, high
    bool mixInitialised = false;

    // allpass chain
    double allpassCoefficient = 0.0, allpassFeedback = 0.0, allpassMemory = 0.0;
    std::array<double, FilterSetup::maxAllpassSections> allpassState {};

    std::array<float, 2> outputGains {};
};

/** Takes the unit's modulated settings for the next segment: articulator outputs a2 (cutoff),
    a3 (resonance) and a4..a6 (type-dependent). Coefficients change only when they moved. */
void setFilterParameters (FilterState& state, const FilterSetup& setup, double a2, double a3, double a4, double a5,
                          double a6) noexcept;

/** Runs the unit's stages over n samples in place (audio thread; allocates nothing). */
void processFilterStages (FilterState& state, const FilterSetup& setup, float* samples, int n) noexcept;

/** Voice start for unit f: its inputs (operators with a nonzero matrix cell, and unit f - 1 when
    that one sounds and section 5 + f asks for it), output levels and starting input gain.
    Returns the operators the unit reads (bit j for operator j): they run even when silent. */
uint32_t initFilterState (FilterState& state, const StateFields& fields, int f, bool previousUnitEnabled, float inputVolume) noexcept;

/** Articulator outputs a0..a7 of a unit for one segment: pan, input volume, cutoff, resonance,
    three type-dependent values and shaper drive. */
using FilterArticulators = std::array<double, 8>;

/** One segment of unit f: sums its inputs (sources[0..5] operators, [6] and [7] units 1 and 2),
    ramps the input gain, filters (at twice the rate when the setup says so, using work of at
    least 2 * len samples), shapes, and leaves the result in out. Allocates nothing. */
void renderFilterUnit (FilterState& state, const FilterSetup& setup, const Patch& patch, int f, const float* const* sources,
                       const FilterArticulators& a, bool highQuality, float* work, float* out, int len) noexcept;

/** Passes n samples through filter f's shaper table, mixed in by drive a7 (ramped). */
void applyFilterShaper (FilterState& state, const FilterSetup& setup, const Patch& patch, int f, double a7, bool highQuality,
                        float* samples, int n) noexcept;
} // namespace kelv::ziveda
