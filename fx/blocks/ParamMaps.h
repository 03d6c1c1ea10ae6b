#pragma once

// Conversions between normalised slot values (0..1) and engine quantities, with the inverses that
// importers use. Forward maps clamp their input to 0..1; inverses clamp their result to 0..1.
// Pure functions, safe on any thread.
namespace kelv::dsp
{
double linParam (double v, double lo, double span) noexcept;
float linParamInverse (double x, double lo, double span) noexcept;
/** lo · ratio^v; the inverse takes ln(ratio) as the divisor. */
double expParam (double v, double lo, double ratio) noexcept;
float expParamInverse (double x, double lo, double logRatio) noexcept;
/** 1 + (250^v − 1) · 49/249: 1..50. */
double ratioParam (double v) noexcept;
float ratioParamInverse (double x) noexcept;
int choiceParam (double v, int count) noexcept;
/** 0.01 · 1000^v: 0.01..10. */
double decadeParam (double v) noexcept;
float decadeParamInverse (double x) noexcept;
/** 2^(10v − 4): 1/16..64. */
double octaveParam (double v) noexcept;
float octaveParamInverse (double x) noexcept;

int choiceFromParam5 (double v) noexcept;
} // namespace kelv::dsp

namespace kelv::mixsuite
{
double tenFromParam (double v) noexcept;
double dbFromParamPm12 (double v) noexcept;
double freqFromParam20To1k (double v) noexcept;
double freqFromParam1kTo20k (double v) noexcept;
double dbFromParamMinus24 (double v) noexcept;
float trimBalance (float a, float b, float c) noexcept;
} // namespace kelv::mixsuite

// The channel strip's helpers for reading other strips' saved states (their ranges differ from the
// strip's own value texts in the mixing suite).
namespace kelv::mixsuite::ridgeimport
{
double highFreqFromParam (double v) noexcept;
float paramFromHighFreq (double hz) noexcept;
double lowFreqFromParam (double v) noexcept;
float paramFromLowFreq (double hz) noexcept;
double rangeFromParam48 (double v) noexcept;
float paramFromRange48 (double x) noexcept;
double freq30FromParam (double v) noexcept;
float paramFromFreq30 (double x) noexcept;
double midFreqFromParam (double v) noexcept;
float paramFromMidFreq (double hz) noexcept;
double thresholdFromParam (double v) noexcept;
float paramFromThreshold (double db) noexcept;
double highFreqFromParam2 (double v) noexcept;
float paramFromHighFreq2 (double hz) noexcept;
double gainFromParam12 (double v) noexcept;
float paramFromGain12 (double db) noexcept;
double floorFromParam96 (double v) noexcept;
float paramFromFloor96 (double db) noexcept;
double attackFromParam (double v) noexcept;
float paramFromAttack (double ms) noexcept;
double releaseFromParam (double v) noexcept;
float paramFromRelease (double ms) noexcept;
double ratioFromParam (double v) noexcept;
float paramFromRatio (double ratio) noexcept;
double depthFromParam48 (double v) noexcept;
float paramFromDepth48 (double db) noexcept;
double thresholdFromParam2 (double v) noexcept;
float paramFromThreshold2 (double db) noexcept;
int orderFromParam (double v) noexcept;
} // namespace kelv::mixsuite::ridgeimport

namespace kelv
{
double autoPanRateHzFromParam (double v) noexcept;
float autoPanParamFromRateHz (double hz) noexcept;
double autoPanBeatsFromParam (double v) noexcept;
float autoPanParamFromBeats (double beats) noexcept;
} // namespace kelv
