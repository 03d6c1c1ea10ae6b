#pragma once

#include <utility>

// Conversions of the "Deduv Saturator" parameters (global, band and modulation values).
namespace kelv::mixsuite::ember
{
double driveScaleFromParam (double x) noexcept;
double toneFromParam (double x) noexcept;
double lowCutFromParam (double x) noexcept;
double highCutFromParam (double x) noexcept;
double wideLowCutFromParam (double x) noexcept;
double wideHighCutFromParam (double x) noexcept;
double inputFromParam (double x) noexcept;
double levelFromParam (double x) noexcept;
double bandEqFromParam (double x) noexcept;
int oversamplingFromParam (double x) noexcept;
int voiceFromParam (double x) noexcept;
const char* voiceName (int voice) noexcept;
int bandCountFromParam (double x) noexcept;
int bandCount (const float* params) noexcept;
/** ("Bands", "More bands") for a band count 1..6. */
std::pair<double, double> paramsFromBandCount (int n) noexcept;
double crossoverFromParam (double x) noexcept;
double paramFromCrossover (double hz) noexcept;
int slopeFromParam (double x) noexcept;
int slopeOverrideFromParam (double x) noexcept;
double paramFromSlope (double dbPerOctave) noexcept;
int crossoverSlope (const float* params, int n) noexcept;
double bandWeight (double f, double fc, double slope) noexcept;
int bandStateFromParam (double x) noexcept;
double feedbackFromParam (double x) noexcept;
double feedbackFreqFromParam (double x) noexcept;
double dynamicsFromParam (double x) noexcept;
double panFromParam (double x) noexcept;
/** (left, right) gains of a pan position -1..1. */
std::pair<double, double> panGains (double r) noexcept;
int characterFromParam (double x) noexcept;
/** Parameter number of a band's style, drive, mix or level (field 0..3). */
int paramIndex (int band, int field) noexcept;
bool isMidSide (const float* params) noexcept;
bool isLinearPhase (const float* params) noexcept;
bool isEffectLawMeasured (const float* params) noexcept;
int linearPhaseLatency (double sampleRate) noexcept;
double scaleDb (double db) noexcept;
double quarterScaleFromParam (double x) noexcept;

double lfoRateFromParam (double x) noexcept;
double paramFromLfoRate (double hz) noexcept;
int lfoShapeFromParam (double x) noexcept;
/** Shape 0 sine, 1 triangle, 2 square, 3 ease in, 4 ease out, over one cycle of phase. */
double lfoValue (int shape, double phase) noexcept;
double envAttackFromParam (double x) noexcept;
double envReleaseFromParam (double x) noexcept;
int modSourceFromParam (double x) noexcept;
int modTargetFromParam (double x) noexcept;
const char* modTargetName (int target) noexcept;
int modTargetParam (int target) noexcept;
double modDepthScale (int target, double amount) noexcept;
double modAmountFromParam (double x) noexcept;
double paramFromModAmount (double a) noexcept;
bool hasModulation (const float* params) noexcept;
} // namespace kelv::mixsuite::ember

namespace kelv::mixsuite
{
/** Linear interpolation at position segments x u in a rising table of segments + 1 entries. */
double tableAt (const double* table, int segments, double x) noexcept;
/** Position 0..1 of a value in a rising 21-entry table. */
double tablePosition (const double* table, double v) noexcept;
} // namespace kelv::mixsuite
