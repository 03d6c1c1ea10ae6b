#pragma once

#include "fx/Effect.h"

#include <memory>
#include <vector>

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

/** One parameter change the editor applies (in list order). */
struct ParamChange
{
    int index = 0;
    float value = 0.0f;
    bool operator== (const ParamChange&) const = default;
};

int presetCount() noexcept;
/** The name of rhythm preset i; empty outside 0..11. */
const char* presetName (int i) noexcept;
/** The 35 changes that apply rhythm preset i; empty outside 0..11. */
std::vector<ParamChange> presetValues (int i);
/** Turns the current "even" pattern into free taps. */
std::vector<ParamChange> captureFreeTaps (const float* params, double hostTempo);
/** The taps the rhythm display draws, and the first hit's gain when firstGain is given. */
std::vector<RhythmTap> tapDisplayList (const float* params, double hostTempo, double* firstGain);
/** The stored tap-time value for a time, snapped to the grid in grid editing. */
float tapTimeParam (const float* params, double timeMs, double hostTempo) noexcept;
/** Setting a cut, with the other cut following by ratio when "Filter link" is on. */
std::vector<ParamChange> linkedCutChange (const float* params, int index, float value);
} // namespace kelv::echosuite::echoform
