#pragma once

#include "fx/Effect.h"
#include "fx/EffectKind.h"

#include <memory>
#include <string>

// The echo suite's face to the effect framework: creation, the reading rule of its parameters,
// value texts and the mappings of its small effects. Pure functions are safe on any thread.
namespace kelv::echosuite
{
bool isEchoSuiteKind (EffectKind kind) noexcept;

/** An echo of kinds 80..83; null for other kinds and while a kind's engine is not built. */
std::unique_ptr<Effect> createEffect (EffectKind kind);

/** The value text; an index or kind without a rule gives "%.2f" of the read value. */
std::string formatEchoParam (EffectKind kind, int index, float v);

/** The reading rule: NaN and infinities count as 0, then clamped to 0..1. */
double readParam (float v) noexcept;
/** A switch: on at 0.5 or more (NaN is off). */
bool switchOn (float v) noexcept;

std::string formatPercent (double p);
std::string formatMillis (double t);
std::string formatHertz (double f);
std::string formatNumber (const char* format, double x);

/** "Echo Drum"'s time curve: 0 to 20000 ms, piecewise linear in the read value. */
double echoDrumTimeMs (double c) noexcept;

double spiralShiftHz (float v) noexcept;
double spiralDelayMs (float v) noexcept;
double spiralDelayParam (double ms) noexcept;
int spiralSyncIndex (float v) noexcept;
double spiralSyncBeats (int i) noexcept;
double spiralFeedbackGain (float v) noexcept;
double spiralLowCutHz (float v) noexcept;
double spiralHighCutHz (float v) noexcept;

double orbitRateHz (float v) noexcept;
double orbitDepthMs (float v) noexcept;
double orbitManualMs (float v) noexcept;
double orbitFeedback (float v) noexcept;
int orbitModeIndex (float v) noexcept;
double orbitModeParam (int i) noexcept;
const char* orbitModeName (int i) noexcept;

int latticeTapCount (float v) noexcept;
double latticeDelayMs (float v) noexcept;
int latticeSyncIndex (float v) noexcept;
double latticeSyncBeats (int i) noexcept;
int latticeInputPan (float v) noexcept;

/** "Weave Mod" tap geometry (also drawn by the editor) and the synced delay (0 when free). */
double latticeTapDelayMs (const float* params, int tap, int count, bool right) noexcept;
double latticeTapGain (const float* params, int tap, int count) noexcept;
double latticeSyncMs (const float* params, double tempoBpm) noexcept;
} // namespace kelv::echosuite
