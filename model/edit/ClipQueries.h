#pragma once

#include "model/Song.h"

#include <vector>

namespace kelv
{
// Read-only questions about the working clip list; results are clip indexes, ascending unless said.

/** Clips that begin before the running end of earlier clips of their track. */
std::vector<int> overlappingClips (const Song& song);
/** Clips lying wholly inside another clip of their track (of two equal ones, the higher index). */
std::vector<int> hiddenDuplicateClips (const Song& song);
std::vector<int> mutedClips (const Song& song);
/** Whether the clips play one continuous piece of one source: same kind (not automation), track,
    mute, gain and source, each starting where the previous ends in time and in content. */
bool clipsFormChain (const Song& song, const std::vector<int>& clips);
/** Every clip of the same kind and source as the given one, in list order (empty when invalid). */
std::vector<int> clipsOfSameSource (const Song& song, int clip);

// Edits of the working clip list and of clip sources.

/** Joins a seamless chain into one clip (the first clip's fields, the last clip's fade-out),
    appended at the end; false and no change when the clips do not form a chain. */
bool mergeClips (Song& song, const std::vector<int>& clips);
/** Merges every seamless chain on a track; returns how many clips disappeared. */
int mergeTrackClips (Song& song, int track);
/** Gives the listed pattern and automation clips their own copy of their source, one copy per
    source; the copy of the first pattern met becomes the current pattern. */
void makeClipsUnique (Song& song, const std::vector<int>& clips);
/** Copies the channel of the first listed audio clip and points that channel's listed clips at
    the copy; returns the copy's index, -1 when no listed clip qualifies. */
int makeAudioClipsUnique (Song& song, const std::vector<int>& clips);
} // namespace kelv
