#pragma once

#include <utility>

// Conversions between the mixing suite's stored parameter values (normalised, stored unclamped)
// and their units. The DSP, the value texts and the editors all use these, so a text always names
// what is heard. Pure functions, safe on any thread.
namespace kelv::mixsuite
{
/** Nearest integer, halves away from zero. */
int roundHalfAway (double x) noexcept;
double clampUnit (double x) noexcept;

double paramFromEighths (int n) noexcept;
double paramFromFifths (int n) noexcept;
int choiceFromParam3 (double x) noexcept;
int choiceFromParam4 (double x) noexcept;
double dbFromParam36 (double x) noexcept;
} // namespace kelv::mixsuite

namespace kelv::mixsuite::ridge
{
double hpfFromParam (double x) noexcept;
double lpfFromParam (double x) noexcept;
double bandGainFromParam (double x, bool blackCurve) noexcept;
double lfFreqFromParam (double x) noexcept;
double lmfFreqFromParam (double x) noexcept;
double hmfFreqFromParam (double x) noexcept;
double hfFreqFromParam (double x) noexcept;
double qFromParam (double x) noexcept;
double ratioFromParam (double x) noexcept;
double compThresholdFromParam (double x) noexcept;
double releaseFromParam (double x) noexcept;
double gateRangeFromParam (double x) noexcept;
double gateThresholdFromParam (double x) noexcept;
double ioGainFromParam (double x) noexcept;
double gateHoldFromParam (double x) noexcept;
bool isConsoleVoicing (const float* params) noexcept;
bool isVocalStrip (const float* params) noexcept;
bool is4KVoicing (const float* params) noexcept;
bool isModernVoicing (const float* params) noexcept;

/** The console Q table at position p (0..1) and its inverse. */
double consoleQ (double p) noexcept;
double consoleQPosition (double q) noexcept;
double consoleQFromParam (double x) noexcept;
double consoleCompThresholdFromParam (double x) noexcept;
double consoleGateRangeFromParam (double x) noexcept;
double consoleGateThresholdFromParam (double x) noexcept;

double fourKQFromParam (double x) noexcept;
double paramFromFourKQ (double q) noexcept;
int colourFromParam (double x) noexcept;
double paramFromColour (int n) noexcept;
double micGainFromParam (double x) noexcept;
double makeupOffsetFromParam (double x) noexcept;

double modernHpfFromParam (double x) noexcept;
double modernLpfFromParam (double x) noexcept; // kHz
double modernLfFreqFromParam (double x) noexcept;
double modernLmfFreqFromParam (double x) noexcept; // kHz
double modernHmfFreqFromParam (double x) noexcept; // kHz
double modernHfFreqFromParam (double x) noexcept;  // kHz
double modernLfGainFromParam (double x) noexcept;
double modernBandGainFromParam (double x) noexcept;
double modernQFromParam (double x) noexcept;

int driveModelFromParam (double x) noexcept;
const char* driveModelName (int n) noexcept;
/** The amount range of a drive model: -24..24 dB for "Saturate", 0..18 for the consoles and the
    tube, 0..11 for the amps. */
std::pair<double, double> driveAmountRange (int model) noexcept;
double driveAmountFromParam (int model, double x) noexcept;
double paramFromDriveAmount (int model, double v) noexcept;
double driveInputFromParam (double x) noexcept;
double driveTrimFromParam (double x) noexcept;

double kilnIoFromParam (double x) noexcept;
double kilnMainFromParam (double x) noexcept;
double kilnDriveFromParam (double x) noexcept;
int consoleFromParam (double x) noexcept;
const char* consoleName (int n) noexcept;
int groupFromParam (double x) noexcept;
} // namespace kelv::mixsuite::ridge

namespace kelv::mixsuite::glow
{
double gainFromParam (double x) noexcept;
double peakDriveFromParam (double x) noexcept;
double trimFromParam (double x) noexcept;
double humFrequency (double x) noexcept;
bool isVoicing (const float* params) noexcept;
} // namespace kelv::mixsuite::glow

namespace kelv::mixsuite::hush
{
double freqFromParam (double x, bool wide) noexcept;
double paramFromFreq (double f, bool wide) noexcept;
double roundFreqFromParam (double x) noexcept;
double wideFreqFromParam (double x) noexcept;
double thresholdFromParam (double x) noexcept;
double classicThresholdFromParam (double x) noexcept;
double rangeFromParam (double x) noexcept;
double releaseFromParam (double x) noexcept;
double lookaheadFromParam (double x) noexcept;
double paramFromLookahead (double ms) noexcept;
constexpr double defaultLookaheadMs = 2.0;
double panFromParam (double x) noexcept;
double gainFromParam (double x, bool extended) noexcept;
double paramFromGain (double db, bool extended) noexcept;
int oversamplingFactor (double x) noexcept;
bool isClassic (const float* params) noexcept;
bool isExtendedModern (const float* params) noexcept;
bool isVocalModern (const float* params) noexcept;
} // namespace kelv::mixsuite::hush

namespace kelv::mixsuite::aether
{
double airFromParam (double x) noexcept;
double airFreqFromParam (double x) noexcept;
double exciterFreqFromParam (double x) noexcept;
} // namespace kelv::mixsuite::aether
