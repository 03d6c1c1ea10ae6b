#pragma once

#include "model/Song.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelv
{
/** The 12 ARGB colours offered by every colour menu, in menu order. */
const std::uint32_t* colourChoices();
constexpr int numColourChoices = 12;

/** A colour choice picked from a seed, never the current colour when that is one of the choices. */
std::uint32_t pickColourChoice (std::uint32_t current, std::uint32_t seed);

/** The first pattern without notes after index, wrapping; never index itself; -1 when none. */
int nextEmptyPatternAfter (const std::vector<Pattern>& patterns, int index);

/** Inserts a copy of pattern p right after it (named base #k) and makes it current; -1 when p is invalid. */
int clonePattern (Song& song, int p);

/** base followed by " #" and the first k from 2 for which taken is false. */
std::string uniqueCopyName (const std::string& base, const std::function<bool (const std::string&)>& taken);

/** Grows an explicit pattern length to whole bars so that it covers the step; automatic lengths stay. */
std::int64_t lengthToCoverStep (std::int64_t length, int step, std::int64_t stepTicks, std::int64_t barTicks);

/** Euclidean rhythm: hits spread over steps, rotated towards the end by rotation. */
std::vector<bool> euclideanSteps (int hits, int steps, int rotation);

/** The channel deck's position text: bar:step:sub-step, the sub-step in tens of ticks. */
std::string formatPosition (std::int64_t tick, int beatsPerBar);
} // namespace kelv
