#pragma once

#include "fx/core/Biquad.h"
#include "fx/suites/echosuite/EchoDsp.h"

// The 31 voicings of "Echo Drum": each colours the echo like one kind of echo machine with two
// filter banks in the feedback loop, a saturation curve driven by "Drive", a pitch modulation and
// a least amount of diffusion; a second table voices the "Ping-pong" style.
namespace kelv::echosuite::echoform
{
struct VoicingRecord
{
    const char* name;
    float outputGainDb;
    int aHighPassCount, aLowPassCount;
    float aHighPassHz, aHighPassQ, aLowPassHz, aLowPassQ;
    float aPeakHz[3], aPeakGainDb[3], aPeakQ[3];
    float bShelfHz, bShelfGainDb;
    float bPeakHz, bPeakGainDb, bPeakQ;
    int bLowPassCount;
    float bLowPassHz, bLowPassQ;
    SaturationRecord saturation; // kind, exponent, bias, ratio
    float satInGainDb[5], satOutGainDb[5];
    float satThresholdDb[5], satMakeupDb[5];
    float modDepth, modRate;
    int modShape;   // 0 sine, 1 random, 2 triangle
    float modPhase; // cycles of the right channel's offset
    float diffusion;
};

struct PingPongVoicing
{
    float levelDb;
    int highPassCount;
    float highPassHz, highPassQ;
    int lowPassCount;
    float lowPassHz, lowPassQ;
    float peak1Hz, peak2Hz, peak1GainDb, peak2GainDb, peak1Q, peak2Q;
};

/** Record i (0..30) of "Echo voicing" value i + 1. */
const VoicingRecord& voicingRecord (int index) noexcept;
const PingPongVoicing& pingPongVoicing (int index) noexcept;
/** The record of "Saturation type" 1..6 (larger values count as 6). */
const VoicingRecord& saturationTypeRecord (int satType) noexcept;

int designVoicingBankA (const VoicingRecord& record, double sampleRate, dsp::StereoBiquad* sections) noexcept;
int designVoicingBankB (const VoicingRecord& record, double sampleRate, dsp::StereoBiquad* sections) noexcept;
int designPingPongVoicing (int voicing, double sampleRate, dsp::StereoBiquad* sections) noexcept;

double sectionResponseDb (const dsp::BiquadCoefs& section, double w) noexcept;
double voicingResponseDb (int voicing, bool bankB, double hz, double sampleRate) noexcept;
double pingPongResponseDb (int voicing, double hz, double sampleRate) noexcept;
/** Static gain of the selected saturation curve for a sine at an input level (for a display). */
double saturationGainDb (int voicing, int satType, double driveDb, double levelDb) noexcept;

/** A five-point curve (at drive 0, 6, 12, 18 and 24 dB) read at a drive. */
double curveAtDrive (const float (&points)[5], double driveDb) noexcept;
} // namespace kelv::echosuite::echoform
