#pragma once

// The dynamic equaliser's parameter record: eight bands of five main values, then blocks of eight
// per-band values, and the global settings. Pure mappings between normalised values and units,
// shared by the engine, the editor, the compressor's detector bands and the state importers.

#include <string>

namespace kelv::facet
{
constexpr int bandCount = 8;

// Indexes of the record.
inline int shapeIndex (int band) noexcept { return 5 * band; }
inline int freqIndex (int band) noexcept { return 5 * band + 1; }
inline int gainIndex (int band) noexcept { return 5 * band + 2; }
inline int qIndex (int band) noexcept { return 5 * band + 3; }
inline int slopeIndex (int band) noexcept { return 5 * band + 4; }
constexpr int outputIndex = 40, gainScaleIndex = 41, rangeBase = 42, thresholdBase = 50, attackIndex = 58, releaseIndex = 59,
              phaseIndex = 60, soloIndex = 61, detectorIndex = 62, analyzerIndex = 63, bypassBase = 64, placementBase = 72,
              autoGainIndex = 80, invertIndex = 81, panIndex = 82, panModeIndex = 83, resolutionIndex = 89, spectralBase = 90,
              densityBase = 98, spectralTiltBase = 106, listenIndex = 114, targetLevelIndex = 115;

enum BandType
{
    off = 0,
    bell,
    lowShelf,
    highShelf,
    lowCut,
    highCut,
    notch,
    bandPass,
    tiltShelf,
    flatTilt,
    allPass
};

int bandTypeFromParam (float x) noexcept;
float paramFromBandType (int type) noexcept;
const char* bandTypeName (int type) noexcept;
bool typeHasGain (int type) noexcept;

double freqFromParam (float x) noexcept;
double gainFromParam (float x) noexcept;
double qFromParam (float x) noexcept;
int slopeFromParam (float x) noexcept;
double outputGainFromParam (float x) noexcept;
double gainScaleFromParam (float x) noexcept;
double rangeFromParam (float x) noexcept;
double thresholdFromParam (float x) noexcept;
double attackMsFromParam (float x) noexcept;
double releaseMsFromParam (float x) noexcept;
double panFromParam (float x) noexcept;
double densityFromParam (float x) noexcept;

int phaseModeFromParam (float x) noexcept;
int placementFromParam (float x) noexcept;
int choiceFromParam5 (float x) noexcept;
int listenFromParam (float x) noexcept;
int soloBandFromParam (float x) noexcept;
bool detectorIsSidechain (const float* params) noexcept;
bool panModeIsMidSide (const float* params) noexcept;
bool bandEnabled (const float* params, int band) noexcept;
bool bandIsDynamic (const float* params, int band) noexcept;
bool bandIsSpectral (const float* params, int band) noexcept;
bool listenIsTarget (const float* params) noexcept;

float paramFromFreq (double hz) noexcept;
float paramFromGain (double db) noexcept;
float paramFromQ (double q) noexcept;
float paramFromSlope (int dbPerOctave) noexcept;
float paramFromThreshold (double db) noexcept;

const char* phaseModeName (int mode) noexcept;
const char* placementName (int placement) noexcept;

/** The display text of a value of the record. */
std::string formatParam (int index, float x);
} // namespace kelv::facet
