#pragma once

#include "fx/core/Biquad.h"
#include "fx/suites/mixsuite/Oversampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The console drive stage shared by the mixing suite's two console effects: input gain, a static
// shaper at four times the rate, a 2 Hz DC blocker and the model's colour filters (normalised to
// unity at 1 kHz), output gain and a dry blend aligned to the oversampler's 55-sample latency.
namespace kelv::mixsuite
{
/** One filter section of the suite: double-precision transposed direct form II, stereo state. */
using StereoBiquad = kelv::dsp::StereoBiquad;

/** Magnitude of a section at the angular frequency w (radians per sample). */
inline double sectionMagnitude (const dsp::BiquadCoefs& c, double w) noexcept
{
    const double nr = c.b0 + c.b1 * std::cos (w) + c.b2 * std::cos (2.0 * w);
    const double ni = c.b1 * std::sin (w) + c.b2 * std::sin (2.0 * w);
    const double dr = 1.0 + c.a1 * std::cos (w) + c.a2 * std::cos (2.0 * w);
    const double di = c.a1 * std::sin (w) + c.a2 * std::sin (2.0 * w);
    return std::sqrt ((nr * nr + ni * ni) / std::max (dr * dr + di * di, 1e-300));
}

/** One sample of channel ch (0 left, 1 right) through a section. */
inline double runChannel (StereoBiquad& b, double x, int ch) noexcept
{
    return dsp::StereoBiquad::run (b.c, x, ch == 0 ? b.s1L : b.s1R, ch == 0 ? b.s2L : b.s2R);
}
} // namespace kelv::mixsuite

namespace kelv::mixsuite::ridge
{
/** One measured point of a drive model. */
struct DriveModelPoint
{
    float clipDb, knee, negativeScale, gainDb, negativeClipDb, squareTerm, peakGainDb, shelfGainDb;
};

struct DriveModel
{
    double amountLow, amountHigh;
    int pointCount;
    const DriveModelPoint* points;
    double peakFreq, peakQ, shelfFreq, lowPassFreq, lowPassQ;
    int lowPassStages;
    double highPassFreq, highPassQ, peak2Freq, peak2Q, peak2GainDb, allPassFreq;
};

/** Rows 0..8: "Saturate", five consoles, "Tube", "Guitar amp", "Bass amp". */
extern const DriveModel driveModels[9];

DriveModelPoint interpolateDriveModel (int model, float amount) noexcept;

class ChannelBlock
{
public:
    ChannelBlock() noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Processes both channels in place; model 0..8, amount normalised (clamped by the model
        interpolation), linear input and output gains, mix 0..1 against the delayed dry input. */
    void drive (float* left, float* right, int count, int model, float amount, float inputGain, float outputGain, float mix) noexcept;

    static constexpr int latency() noexcept { return 55; }

private:
    static constexpr int chunkSize = 256;

    void design (int model, float amount) noexcept;
    double shapeExact (double x) const noexcept;
    float shapeLookup (float x) const noexcept;

    double sampleRate = 44100.0;
    kelv::dsp::Oversampler oversamplerLeft, oversamplerRight;
    float shapeTable[4097] {};
    double clipLevel = 1.0, knee = 2.0, negativeScale = 1.0, gain = 1.0, negativeClipRatio = 1.0, squareTerm = 0.0, inverseKnee = 0.5;
    StereoBiquad peak, peak2, shelf, lowPass1, lowPass2, highPass, allPass;
    bool peak2On = false, highPassOn = false, allPassOn = false, designValid = false;
    int lowPassStages = 0;
    float outputNorm = 1.0f;
    int designedModel = -1;
    float designedAmount = -1.0f;
    double dcOut[2] {}, dcIn[2] {};
    double dcCoefficient = 0.9997;
    float dryRing[2][1024] {};
    std::uint32_t dryPosition = 0;
};
} // namespace kelv::mixsuite::ridge
