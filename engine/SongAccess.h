#pragma once

// Song queries the engine needs beyond the model's own members.

#include "model/Song.h"

#include <cstdint>

namespace kelv::songaccess
{
/** The starter song of a new engine: a mixer of 16 inserts and the sampler channels "Kick",
    "Clap", "Hat" and "Snare". */
Song defaultSong();

/** Max(n, 0) times the length of the loop range around max(tick, 0) (a length below 2 counts as 1). */
std::int64_t loopCountTicks (const Song& song, int n, std::int64_t tick);

/** Ticks raised to a whole multiple of step, at least one step. */
std::int64_t roundUpToMultiple (std::int64_t ticks, std::int64_t step);
} // namespace kelv::songaccess
