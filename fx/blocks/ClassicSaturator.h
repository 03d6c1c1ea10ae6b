#pragma once

#include "fx/core/Biquad.h"
#include "fx/suites/mixsuite/Oversampler.h"

#include <array>

// The saturator of the "Classic" voicing: five preamp and valve characters driven through a
// four-times oversampled shaper between low and high cuts, with a tone tilt, a dry blend aligned
// to its fixed 55-sample latency and an output level. Sized at construction; allocation-free.
namespace kelv::dsp
{
struct ClassicSettings
{
    int style = 0;        // 0..4
    double drive = 0;     // 0..10
    bool punish = false, thump = false, steep = false;
    double lowCut = 20;   // Hz
    double tone = 0;      // -12..+12 dB tilt
    double highCut = 20000;
    double mix = 1;       // 0..1
    double output = 0;    // dB, -24..0
    bool law = false;

    bool operator== (const ClassicSettings&) const = default;
};

/** One character of the classic saturator. */
struct ClassicVoicing
{
    double driveDb;     // gain into the shaper at full drive
    double bias;        // offset before the shaper: even harmonics
    double hardness;    // knee of the shaper: 1 round .. higher harder
    double presenceHz, presenceDb; // a bell before the shaper
    double smoothHz;    // the character's own low-pass after the shaper
    double levelDb;     // output trim of the character
};

/** The five characters, and their variant used when both punish and law are set. */
const ClassicVoicing& classicVoicing (int style, bool punishLaw) noexcept;

class ClassicSaturator
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void configure (const ClassicSettings& settings) noexcept;
    /** Processes in place; a null right channel is left alone. */
    void process (float* left, float* right, int numSamples) noexcept;

    static constexpr int latency() noexcept { return Oversampler::latency(); }

private:
    float shape (float x) const noexcept;
    float runChannel (float x, int ch) noexcept;

    double sampleRate = 48000.0;
    ClassicSettings settings;
    const ClassicVoicing* voicing = nullptr;
    StereoBiquad lowCut[2], thump, tiltLow, tiltHigh, presence, highCut[2], smooth;
    int lowCutStages = 0, highCutStages = 0;
    bool thumpOn = false, tiltOn = false, presenceOn = false;
    Oversampler oversampler[2];
    std::array<float, 64> dry[2] {};
    int dryPosition = 0;
    float driveGain = 1, bias = 0, biasOut = 0, knee = 2, outputGain = 1, wetGain = 1, mix = 1;
};

double classicDriveFromParam (double x) noexcept;
double classicToneFromParam (double x) noexcept;
double classicLowCutFromParam (double x) noexcept;
double classicHighCutFromParam (double x) noexcept;
double classicOutputFromParam (double x) noexcept;
} // namespace kelv::dsp
