#pragma once

#include "fx/Effect.h"
#include "fx/EffectKind.h"

#include <memory>
#include <string>
#include <utility>

// The reverb suite's face to the effect framework: creation, value texts and the shared mappings
// that the variants and the editors use. Pure functions are safe on any thread.
namespace kelv::verbs
{
struct CurvePoint
{
    double x, y;
};

bool isVerbKind (EffectKind kind) noexcept;

/** The reverb of a kind (74..79; any other kind makes a "Rezevu Zada"); null while a variant's
    engine is not part of the build. */
std::unique_ptr<Effect> createVerb (EffectKind kind);

/** The value text of a reverb parameter; an index without a rule gives a percentage. */
std::string formatVerbParam (EffectKind kind, int index, float value);

double mapPower (double x, double lo, double hi, double power) noexcept;
double unmapPower (double value, double lo, double hi, double power) noexcept;
double interpolateTable (double x, const CurvePoint* points, int n) noexcept;
double inverseInterpolateTable (double y, const CurvePoint* points, int n) noexcept;
/** 0 when n < 2, else round((n - 1) w) clamped to 0..n-1, w the value clamped to 0..1. */
int stepIndex (double v, int n) noexcept;
/** (dry, wet): cos and sin of w pi/2, dry exactly 0 at v >= 1, wet exactly 0 at v <= 0. */
std::pair<double, double> equalPowerGains (double v) noexcept;

const char* seasonModeName (int i) noexcept;
const char* eraName (int i) noexcept;
const char* hallTypeName (int i) noexcept;
const char* plateTypeName (int i) noexcept;
const char* nightModeName (int i) noexcept;
const char* echoModeName (int i) noexcept;
const char* savannaModeName (int i) noexcept;

double seasonPredelayMs (double v) noexcept;
double seasonDecaySeconds (double v) noexcept;
double hallDecaySeconds (double v) noexcept;
double hallDecayToParam (double seconds) noexcept;
double plateLowCutHz (double v) noexcept;
double plateDecaySeconds (double v) noexcept;
double nightDelayMs (double v) noexcept;
double savannaDecaySeconds (double v) noexcept;
double savannaEchoMs (double v) noexcept;
} // namespace kelv::verbs

namespace kelv::verbs
{
/** A delay in ms, free or tempo-synced: with a tempo above 0 and the sync choice (round(3 w):
    ms, note, dotted, triplet) above 0, the note round(steps w) of 1/64 .. 1/1 at the tempo,
    times 1.5 dotted or 2/3 triplet; else the free time. */
/** The "Sunrise" reverb mode nearest to the value (ties keep the earlier mode). */
int sunriseModeIndex (double v) noexcept;

double syncedDelayMs (double freeMs, float sync, float note, int noteSteps, double tempoBpm) noexcept;
} // namespace kelv::verbs
