#pragma once

#include "fx/suites/mixsuite/ChannelBlock.h"

#include <cstdint>

// The strip's fitted console modes: "Voicing" (variant 0) and "4K voicing" (variant 1). Filters,
// bands and the compressor's knee, slope, times and make-up follow a measured console; the 4K
// variant adds a microphone pre-amplifier, a parallel compression mix, a colour stage and noise.
namespace kelv::mixsuite::ridge
{
struct VoicingSettings
{
    double inputDb = 0, outputDb = 0;
    bool invert = false;
    double hpfHz = 0, lpfKHz = 0;
    double lfGainDb = 0, lfHz = 60;
    bool lfBell = false;
    double lmfGainDb = 0, lmfKHz = 0.5, lmfQ = 2.5;
    double hmfGainDb = 0, hmfKHz = 3.5, hmfQ = 1.5;
    double hfGainDb = 0, hfKHz = 8;
    bool hfBell = false, eqOn = true;
    double compThresholdDb = 0, ratio = 1, compReleaseS = 0.4;
    bool fastAttack = false;
    double gateThresholdDb = -30, gateRangeDb = 0, gateReleaseS = 0.2;
    bool gateFast = false, gateMode = false, dynamicsOn = true, filterSplit = true, eqFirst = false;
    int variant = 0, colour = 0;
    bool micPre = false;
    double micGainDb = 0;
    bool analog = false, autoMakeup = true;
    double makeupOffsetDb = 0, compMix = 1;
    bool eqToSidechain = false;

    bool operator== (const VoicingSettings&) const = default;

    /** The record of a block from the strip's 85 values, for the voicing or the 4K mode. */
    static VoicingSettings fromParams (const float* p, bool fourK) noexcept;

    /** True when the filter and band designs of the two records differ. */
    bool designDiffers (const VoicingSettings& other) const noexcept;
};

/** The eleven values of the fitted compressor model. */
struct VoicingCompModel
{
    double kneeOffsetDb = 0, kneeWidthDb = 0.2, slope = 0, fastAttackMs = 0, attackMs = 0;
    double releaseAMs = 0, releaseBMs = 0, weightB = 0, detectorAttackMs = 0, detectorReleaseMs = 0, makeupDb = 0;
};

VoicingCompModel voicingCompModel (const VoicingSettings& settings) noexcept;

/** The voicing model's make-up for a threshold and ratio (0 when the ratio does not exceed 1);
    the classic mode's auto make-up. */
double voicingMakeupDb (double thresholdDb, double ratio) noexcept;

/** The seven sections of a design: high-pass stages 1 and 2, low-pass, LF, LMF, HMF, HF. */
struct VoicingDesign
{
    dsp::BiquadCoefs sections[7];
    bool active[7] {};
};

void designVoicingSections (const VoicingSettings& settings, double sampleRate, VoicingDesign& out) noexcept;

/** Builds the fitted tables (once per process); engines call it in prepare so that the audio
    thread never builds them. */
void prepareVoicingTables() noexcept;

class VoicingEngine
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void process (float* left, float* right, int numSamples, const VoicingSettings& settings) noexcept;

    /** The response of the designed filters and bands in dB at a frequency (the editor's graph). */
    double responseDb (const VoicingSettings& settings, double frequencyHz) noexcept;

    float compMeter = 0.0f, gateMeter = 0.0f;

private:
    struct Filters
    {
        StereoBiquad sections[7];
        void clear() noexcept;
        void runFilters (double* x, const bool* active, bool withFilters, bool withBands) noexcept;
    };

    void updateDesigns (const VoicingSettings& s) noexcept;
    void clearStates() noexcept;

    double sampleRate = 48000.0;
    VoicingSettings designed;
    bool designValid = false;
    VoicingDesign design;
    Filters main, gateKey, compKey;
    StereoBiquad dcBlock;
    double compEnvelope = 0, compReduction[2] {}, compPrevOut[2] {}, gateEnvelope = 0, gateReduction = 0;
    bool gateOpen = false;
    std::uint32_t noiseState[2] = { 0x9E3779B9u, 0x85EBCA6Bu };
};
} // namespace kelv::mixsuite::ridge
