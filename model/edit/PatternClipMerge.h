#pragma once

#include "model/Song.h"

#include <vector>

namespace kelv::pltracks
{
/** The listed clips, or every clip of the working playlist when the list is empty. */
std::vector<int> clipsOrAll (const Song& song, const std::vector<int>& clips);

/** Merges the listed pattern clips into one new pattern and one clip playing it.
    Returns 0 when merged, 1 for fewer than two clips, 2 when a listed clip is not a pattern clip. */
int mergePatternClips (Song& song, const std::vector<int>& clips, int* newClip);
} // namespace kelv::pltracks
