#pragma once

#include "fx/suites/mixsuite/ChannelBlock.h"

// The strip's modern console mode: fitted filter corners, four bands, a gate with hold or an
// expander, and a compressor with peak or RMS detection, automatic make-up and a parallel mix.
namespace kelv::mixsuite::ridge
{
struct ModernSettings
{
    double inputDb = 0, outputDb = 0;
    bool invert = false;
    double hpfHz = 0, lpfKHz = 0;
    bool curveG = false;
    double lfGainDb = 0, lfHz = 100;
    bool lfBell = false;
    double lmfGainDb = 0, lmfKHz = 1, lmfQ = 1, hmfGainDb = 0, hmfKHz = 2, hmfQ = 1, hfGainDb = 0, hfKHz = 8;
    bool hfBell = false, eqOn = true;
    double ratio = 1, compThresholdDb = 0, compReleaseS = 0.3;
    bool fastAttack = false, peakDetect = false, autoMakeup = false;
    double makeupOffsetDb = 0, compMix = 1;
    bool expander = false, gateFast = false;
    double gateThresholdDb = -30, gateRangeDb = 0, gateReleaseS = 0.3, gateHoldS = 0;
    bool dynamicsOn = true, eqAfter = true;

    bool operator== (const ModernSettings&) const = default;

    /** The record of a block from the strip's 85 parameter values. */
    static ModernSettings fromParams (const float* p) noexcept;
};

double modernRatioFromParam (float value) noexcept;
float modernParamFromRatio (double ratio) noexcept;

class ModernEngine
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void process (float* left, float* right, int numSamples, const ModernSettings& settings) noexcept;

    /** The response of the active filters and bands in dB at a frequency, designed at this
        engine's rate (for the editor's graph; prepare the engine with the graph's rate). */
    double responseDb (const ModernSettings& settings, double frequencyHz) noexcept;

    /** The static output level of the compressor (with its make-up) for a steady input level. */
    static double compressorCurve (const ModernSettings& settings, double inputDb) noexcept;

    float compMeter = 0.0f, gateMeter = 0.0f;

private:
    void design (const ModernSettings& s) noexcept;
    float runSections (float x, int ch) noexcept;

    double sampleRate = 44100.0;
    ModernSettings designed;
    bool valid = false;
    double hp1b0 = 1, hp1b1 = 0, hp1a1 = 0, hp1x[2] {}, hp1y[2] {};
    StereoBiquad highPass, lowPass, bands[4];
    bool hpfOn = false, lpfOn = false, bandOn[4] {};
    double compEnvelope = 0, compReduction = 0, gateEnvelope = 0, gateReduction = 0, holdCounter = 0;
    bool gateOpen = false;
};
} // namespace kelv::mixsuite::ridge
