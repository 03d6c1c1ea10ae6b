#pragma once

#include "fx/blocks/DspHelpers.h"
#include "fx/core/Biquad.h"

#include <array>
#include <cstdint>
#include <vector>

// The saturator of the mixing suite: five models of pre-filters, drive, a four-times oversampled
// asymmetric clipper with a signal-following bias, de-emphasis, DC blocking, a voicing filter and
// a low-pass, mixed with a delay-matched dry signal. prepare allocates; process does not.
namespace kelv::mixsuite::ember
{
struct ModelPreset
{
    std::array<double, 35> r {};
};

/** The five models, and their refined variants (built once, on first use). */
const std::array<ModelPreset, 5>& modelPreset() noexcept;
const std::array<ModelPreset, 5>& refinedModelPreset() noexcept;

struct SaturatorSettings
{
    std::int32_t model = 0;
    double drive = 0.0;
    std::uint8_t driveBoost = 0, toneResonance = 0, lowPassSteep = 0;
    double toneFrequency = 20.0;
    double emphasis = 0.0;
    double lowPassFrequency = 20000.0;
    double mix = 1.0;
    double wetGain = 0.0;
    std::uint8_t refined = 0;
};

/** The tone high-pass and the emphasis filter of the settings at a rate. */
dsp::BiquadCoefs toneHighPass (double frequency, bool resonance, double sampleRate) noexcept;
dsp::BiquadCoefs emphasisFilter (double emphasisDb, double sampleRate) noexcept;
/** The dry signal's level correction (linear) for a mix and a wet gain. */
double dryCorrection (double mix, double wetGainDb) noexcept;

class SaturatorEngine
{
public:
    static constexpr int chunk = 2048;
    static constexpr int dryDelay = 55; // the mixing suite's oversampler latency

    void prepare (double sampleRate);
    void applySettings (const SaturatorSettings& settings, const ModelPreset* preset = nullptr) noexcept;
    void updateCoefficients() noexcept;
    void reset() noexcept;
    int latency() const noexcept { return dryDelay; }
    void process (float* left, float* right, int n) noexcept;
    /** One clipper step of a channel with its bias follower. */
    float shapeSample (int channel, float x) noexcept;

private:
    struct FirstOrder
    {
        double b0 = 1, b1 = 0, a1 = 0;
    };
    struct Channel
    {
        std::array<double, 2> tone {}, emphasis {};
        double lowShelf = 0, highShelf = 0, inverseLow = 0, inverseHigh = 0;
        dsp::SmallOversampler oversampler;
        float follower = 0;
        double dcIn = 0, dcOut = 0;
        std::array<float, dryDelay> dry {};
        std::array<float, dryDelay - 49> wet {};
        std::int32_t dryPos = 0, wetPos = 0;
        std::array<float, 64> voicing {}, lowPass {};
        std::int32_t ringPos = 0;
    };
    void processChannel (Channel& c, int channel, float* x, int n) noexcept;

    double rate = 48000.0;
    SaturatorSettings settings;
    ModelPreset model = modelPreset()[0];
    dsp::BiquadCoefs tone, emphasis;
    FirstOrder lowShelf, highShelf, inverseLow, inverseHigh;
    std::array<float, 31> lowPassTaps {};
    double correction = 1.0, driveGain = 1.0, outputLevel = 1.0, dcCoefficient = 0.0, attack = 0.0, release = 0.0;
    std::array<Channel, 2> channels;
    std::vector<float> work;
};
} // namespace kelv::mixsuite::ember
