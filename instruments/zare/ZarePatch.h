#pragma once

#include "instruments/zare/ZareShape.h"
#include "instruments/zare/ZareState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv::hlfx
{
struct ZavovarPreset;
}

namespace kelv
{
/** The input filters and loop damping of the plate reverb; the tank's lines, diffusion and decay
    come from the room size, diffusion, decay and colour words through the shared plate tank. */
struct ZareReverbSettings
{
    float lowCut = 0.0f, highCut = 1.0f, damping = 1.0f;
};

struct ZareTargetRuntime
{
    double base = 0.0, amount = 0.0, third = 0.0;
    std::int32_t bipolar = 0;
    ZareShape envelope, lfo, keyCurve, velocityCurve;
    std::int32_t envAttackScale = 0, envDecayScale = 0, envSustainOffset = 0, envReleaseScale = 0;
    std::int32_t lfoSpeed = 0, lfoTension = 0, lfoSkew = 0, lfoPulse = 0, lfoPhase = 0;
    std::array<float, 513> modXTable {}, modYTable {};
};

struct ZareChorusTap
{
    std::uint32_t isRight = 0;
    float gainLeft = 0.0f, gainRight = 0.0f;
    double centerDelay = 0.0, sweepScaled = 0.0, sweep = 0.0, halfSweep = 0.0;
    std::int32_t phaseStep = 0;
    std::uint32_t phase = 0;
};

struct ZareEqBand
{
    bool on = false;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** Everything the engine reads that does not change while notes play (parameter changes
    re-derive single groups in place on the audio thread). */
struct ZarePatch
{
    // The parsed state.
    int version = 0;
    std::vector<std::uint8_t> data;
    std::array<std::int32_t, 64> params {};
    std::uint8_t delayTempoSync = 0, delayOn = 0;
    std::array<std::int32_t, 3> eqBandType {};
    int mode = 0;

    std::array<std::int32_t, 64> values {};
    std::array<std::uint8_t, 40> switches {}; // state bytes 212..251

    // Rates and sizes.
    int quality = 0, interpolation = 1, zeroPadBits = 0, oversampling = 1, richness = 2;
    int tableSize = 0, harmonicCount = 0, tableUpdateSamples = 0, controlBlock = 4, tableUpdateMs = 50;
    double hostRate = 44100.0, internalRate = 44100.0, controlTicks = 0.0, smoothing = 0.0, tempo = 120.0;
    double twoBlockSeconds = 0.0, beatsPerBlock = 0.0;
    bool belowDoubleRate = true;
    double gainStep = 0.0, rateSquareFactor = 0.0;
    int blockSize = 512;

    // Voice settings.
    double masterGain = 1.0;
    int pitchCents = 0;
    double preDecay = 0.0, decayTime = 0.0, releaseTime = 0.0, fullness = 0.0, morph = 0.0;
    double filterFrequency = 0.0, filterResonance = 0.0;
    std::int64_t seed1 = -1, seed2 = -1;
    int filterType = 0, filterStages = 0, filterOption = 0;
    bool secondSpectrum = false, normalizeSpectrum = false, spectrumSlope = false, logHarmonicAxis = false;

    std::array<ZareTargetRuntime, 13> runtime;

    // Spectrum.
    bool harmonicWeightsOn = false;
    std::vector<float> harmonicWeights, amplitudeCurve, decayCurve, releaseCurve;
    int firstHarmonic = 0, lastHarmonic = 0;
    double spectrumLevel = 1.0;
    std::vector<float> phaseCos, phaseSin;

    // Inverse transform tables.
    int fftTableSize = 0, fftSize = 0;
    std::vector<std::int32_t> bitReverse;
    std::vector<double> wideTwiddleCos, wideTwiddleSin, twiddleCos, twiddleSin;
    double tableRate = 0.0;

    std::array<ZareEqBand, 3> eq;

    bool chorusOn = false;
    float chorusDry = 1.0f;
    std::vector<ZareChorusTap> chorusTaps;
    int chorusSpan = 0, chorusLineLength = 0;

    bool delayActive = false;
    int delayLineLength = 0, delayLength = 1, delayOffsetLeft = 0, delayOffsetRight = 0, delayFeedbackMode = 0;
    double delayFeedback = 0.0, delayVolume = 0.0;

    bool reverbActive = false;
    ZareReverbSettings reverb;
    int reverbPredelay = 1;
    float reverbWet = 0.0f;
    int tailSamples = 0;

    std::shared_ptr<hlfx::ZavovarPreset> magicDust;
    int magicDustAmount = 0;

    // Switches the voices read (state byte offsets 214..227).
    bool sameKeyCut() const noexcept { return switches[2] != 0; }
    bool glideFromPrevious() const noexcept { return switches[3] != 0; }
    /** Byte 220 set makes the pitch follow the pitch target's key curve alone. */
    bool keyAddsPitch() const noexcept { return switches[8] == 0; }
    int retriggerFlags() const noexcept { return switches[9]; }
    int glideMode() const noexcept { return switches[10]; }
    bool glideScalesPitchEnvelope() const noexcept { return switches[11] != 0; }
    bool smoothModXY() const noexcept { return switches[12] != 0; }
    bool startSmoothing() const noexcept { return switches[13] != 0; }
    bool seed1PerKey() const noexcept { return switches[14] != 0; }
    bool releaseSpectrumAtDecay() const noexcept { return switches[15] != 0; }

    void updateTimbre() noexcept;
    void updateEqBand (int band) noexcept;
    void updateChorus() noexcept; // taps reserved at build: no allocation
    void updateDelay() noexcept;
    void updateReverb() noexcept;
};

/** Builds the patch; quality below 0 takes the state's own, 0..4 forces one. Throws on memory. */
std::shared_ptr<ZarePatch> buildZarePatch (const ZareState& state, double hostRate, int qualityOverride, double tempo);

namespace zare
{
/** A stored parameter word held to the range its table gives (words without a range, and
    Richness, whose own clamp is wider, pass unchanged). */
std::int32_t limitZareParam (int index, std::int32_t value) noexcept;
/** The 96-bit integer mix of (value, b, 7919) in nine subtract-and-shift rounds: |c| as a signed 32-bit value. */
std::int64_t mixSeed (std::uint32_t value, std::uint32_t b) noexcept;
/** Sum of floats in single precision, in the split order the spectrum level uses. */
float sumFloats (const float* values, int n) noexcept;
double rmsOf (const std::vector<float>& values, int harmonicCount) noexcept;
} // namespace zare
} // namespace kelv
