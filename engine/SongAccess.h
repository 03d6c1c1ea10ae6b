#pragma once

// Song queries the engine needs, reached through one place so the engine follows the model's
// own functions where they exist and falls back to the plain rules otherwise.

#include "model/Song.h"

#include <cstdint>
#include <vector>

namespace kelv::songaccess
{
/** The starter song of a new engine. */
Song defaultSong();

/** Length of every pattern in ticks, in pattern order. */
std::vector<std::int64_t> patternLengths (const Song& song);

/** Uncut pattern clips that showed a pattern's whole old length take its new length. */
void followPatternLengths (const std::vector<std::int64_t>& oldLengths, Song& song);

/** The song's length in ticks, whole bars, at least one bar. */
std::int64_t lengthTicks (const Song& song);

/** The first "Start" marker in performance mode, else 0. */
std::int64_t startMarkerTick (const Song& song);

/** The markers of the current arrangement (creates "Arrangement 1" when there is none). */
std::vector<Marker>& editMarkers (Song& song);

/** Gives copied channels and effect slots fresh instance ids. */
void renewDuplicateInstanceIds (Song& song);

/** Length in ticks of the loop range around a tick (one bar where the song defines none). */
std::int64_t loopRangeLength (const Song& song, std::int64_t tick);

/** Quantized marker jump target. */
std::int64_t jumpTarget (const Song& song, double position, int quantizeMode);

/** The marker plan the audio thread follows. */
struct PlanEntry
{
    std::int64_t tick = 0;
    std::int32_t kind = 1; // 1 jump, 2 pause
    std::int64_t target = 0;
};

struct Plan
{
    PlanEntry entries[64];
    std::int32_t count = 0;
    std::int64_t restartTick = 0;
    std::int64_t firstStart = -1;
    std::int64_t songLength = 0;
};

void buildMarkerPlan (const Song& song, Plan& plan);

/** How far a sub-block may run before a plan entry or a pending jump ends it. */
struct Advance
{
    int samples = 0;
    int entry = -1;
    bool jump = false;
};

Advance advancePlan (const Plan& plan, double position, int n, double ticksPerSample, double jumpTrigger) noexcept;
} // namespace kelv::songaccess
