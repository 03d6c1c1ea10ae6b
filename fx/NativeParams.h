#pragma once

#include "fx/core/Biquad.h"

#include <string>

// Scales between normalised parameter values (0..1) and physical units, and the parametric
// equaliser's band design. Safe on any thread; the band design allocates nothing.
namespace kelv::natives
{
int paramToStep7 (double v) noexcept;
double stepToParam7 (int step) noexcept;
double paramToFreq (double v) noexcept;
double freqToParam (double hz) noexcept;
double paramToGainDb (double v) noexcept;
double gainDbToParam (double db) noexcept;
double paramToQ (double v) noexcept;
double qToParam (double q) noexcept;
int paramToChoice4 (double v) noexcept;
double choice4ToParam (int n) noexcept;
int paramToChoice3 (double v) noexcept;
double paramToRate (double v) noexcept;
double rateToParam (double hz) noexcept;
int paramToStepCount (double v) noexcept;
double paramToStepBeats (double v) noexcept;
double paramToDb24 (double v) noexcept;

/** "Off", "Peak", "Low shelf", "High shelf", "Low cut", "High cut", "Band-pass", "Notch". */
const char* peqBandTypeName (int type) noexcept;

/** True when the equaliser block is in one of its DR-compatible modes. */
bool paramToBool (const float* params) noexcept;

/** One filter section of the parametric equaliser. */
struct PeqSection
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double state[4] {};
};

/** Designs band 0..6 of an equaliser block at a sample rate; returns how many sections (0..4)
    were written. */
int peqBandDesign (const float* params, int band, double sampleRate, PeqSection* out) noexcept;

/** Total gain of the equaliser in dB at a frequency. */
double peqBandResponse (const float* params, double sampleRate, double hz) noexcept;

std::string peqSlopeText (const float* params, int band);
std::string peqWidthText (const float* params, int band);

struct PanGains
{
    double g1 = 1.0, g2 = 0.0, g3 = 0.0, g4 = 1.0; // L->L, R->L, L->R, R->R
};

/** Constant-power pan with cross-feed of half of what the turned-down side loses. */
PanGains panGains (double pan) noexcept;
} // namespace kelv::natives

namespace kelv::peqdr
{
/** 1 when round(2 * params[36]) is 1, 2 when it is 2, else 0 (the built-in equaliser). */
int modeOf (const float* params) noexcept;
} // namespace kelv::peqdr
