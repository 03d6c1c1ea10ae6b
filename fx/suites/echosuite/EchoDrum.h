#pragma once

#include "fx/Effect.h"

#include <memory>

// "Echo Drum": the rhythm and timing functions it shares with its editor, and the effect.
namespace kelv::echosuite::echoform
{
struct RhythmTap
{
    double timeMs = 0.0;
    double gain = 0.0;
};

double rhythmBpm (const float* params, double hostTempo) noexcept;
/** Delay time of side 0 (left) or 1 (right), free on the time curve or synced to a note. */
double sideDelayMs (const float* params, int side, double hostTempo) noexcept;
double patternLengthMs (const float* params, double hostTempo) noexcept;
double rhythmSpacingMs (const float* params, double hostTempo) noexcept;
double freeTapMs (const float* params, int tap, double hostTempo) noexcept;
/** Fills at most 15 taps (the hits after the first) and returns their count; firstGain gets the
    gain of the pattern's first hit. */
int tapPattern (const float* params, double hostTempo, RhythmTap* taps, double& firstGain) noexcept;
double shapeGainDb (int shape, double decayDb, double position) noexcept;
int nearestPrime (int n) noexcept;
double eraFactor (int mode, int era) noexcept;

std::unique_ptr<Effect> createEchoDrum();
} // namespace kelv::echosuite::echoform
