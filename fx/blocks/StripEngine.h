#pragma once

#include "fx/blocks/DspHelpers.h"
#include "fx/core/Biquad.h"

#include <array>
#include <cstdint>
#include <string>

// The channel strip of the mixing suite: de-esser, de-plosive, equaliser and gate with compressor
// in one of 24 orders between input and output gains. update and process allocate nothing.
namespace kelv::mixsuite::ridge
{
struct StripSettings
{
    double inputGain = 0, outputGain = 0;
    std::int32_t order = 0;
    std::uint8_t dsOn = 0, dsSplit = 1, dsLookAhead = 0, dsListen = 0;
    double dsFrequency = -1, dsThreshold = -24;
    std::uint8_t dpOn = 0, dpSplit = 1, dpLookAhead = 0, dpListen = 0;
    double dpFrequency = 120, dpThreshold = -24;
    std::uint8_t eqOn = 0, highPassOn = 1, bell1On = 1, bell2On = 1;
    double highPassFrequency = 30, bell1Frequency = 200, bell1Gain = 0, bell2Frequency = 1000, bell2Gain = 0;
    std::uint8_t coOn = 0, softKnee = 0, clipper = 0;
    double gateThreshold = -96, compressorThreshold = 0, ratio = 4, attack = 0.1, release = 100, makeUp = 0;

    bool operator== (const StripSettings&) const = default;
};

/** The modules (0 Ds, 1 Dp, 2 Eq, 3 Co) of order k, the k-th permutation in lexicographic order. */
std::array<int, 4> moduleOrder (int k) noexcept;
std::string orderName (int k);
/** The bell-1 quality for a gain, from the gain's table. */
double curveFromDb (double gainDb) noexcept;
double expCurve (double gainDb) noexcept;

class StripEngine
{
public:
    void prepare (double sampleRate) noexcept;
    void update (const StripSettings& settings) noexcept;
    void reset() noexcept;
    int latency() const noexcept { return dsDelay.length + dpDelay.length; }
    void process (float* left, float* right, int n) noexcept;

    float dsReduction() const noexcept { return dsReading; }
    float dpReduction() const noexcept { return dpReading; }
    float coReduction() const noexcept { return coReading; }

private:
    struct Envelope
    {
        double attack = 0, release = 0, value = 0;
        double run (double x) noexcept { return value += (x - value) * (x > value ? attack : release); }
    };
    struct Bell
    {
        dsp::BiquadCoefs c;
        std::array<double, 2> s1 {}, s2 {};
        float run (float x, int ch) noexcept { return (float) dsp::StereoBiquad::run (c, x, s1[(size_t) ch], s2[(size_t) ch]); }
    };

    /** The shared work of the de-esser and the de-plosive: a side-chain level over the wide
        level drives the reduction of one band of the delayed signal. */
    struct BandReducer
    {
        bool on, listen, split;
        double weight, threshold, sideGain;
        dsp::ThirdOrderCoeffs& side;
        dsp::ThirdOrderCoeffs& reducedSplit;
        dsp::ThirdOrderCoeffs& keptSplit;
        dsp::StereoDelay& delay;
        Envelope& sideEnvelope;
        Envelope& wideEnvelope;
        float& reading;
    };
    static void reduceBand (const BandReducer& band, float& l, float& r) noexcept;

    void rebuildFilters() noexcept;
    void updateSmoothing() noexcept;
    void deEss (float& l, float& r) noexcept;
    void dePlosive (float& l, float& r) noexcept;
    void equalise (float& l, float& r) noexcept;
    void compress (float& l, float& r) noexcept;

    double rate = 48000.0;
    StripSettings settings;
    std::array<int, 4> order { 0, 1, 2, 3 };
    dsp::ThirdOrderCoeffs dsSide, dsLow, dsHigh, dpSide, dpLow, dpHigh;
    double dpSideGain = 1.0;
    dsp::StereoDelay dsDelay, dpDelay;
    Envelope dsA, dsW, dpA, dpW, gate, compressor;
    Bell highPass, bell1, bell2;
    double inputGain = 1, outputGain = 1, makeUp = 1;
    float dsReading = 0, dpReading = 0, coReading = 0;
};
} // namespace kelv::mixsuite::ridge
