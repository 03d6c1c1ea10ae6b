#pragma once

#include "model/Clip.h"
#include "model/Marker.h"

#include <cstdint>
#include <vector>

namespace kelv
{
// Playlist time edits over a clip list and its markers. Index lists skip invalid entries.

/** Insert time: clips and markers at or after `from` move right by amount (> 0). */
void shiftTimeline (std::vector<Clip>& clips, std::vector<Marker>& markers, std::int64_t from, std::int64_t amount);
/** Delete time [a, b): clips are cut, dropped or moved left; markers inside are removed. */
void deleteTimeRange (std::vector<Clip>& clips, std::vector<Marker>& markers, std::int64_t a, std::int64_t b);
/** Indexes of the clips overlapping [a, b). */
std::vector<int> clipsInRange (const std::vector<Clip>& clips, std::int64_t a, std::int64_t b);
/** Copies the selected clips (those starting in [a, b) when none) one range later. */
std::vector<int> duplicateClipRange (std::vector<Clip>& clips, std::int64_t a, std::int64_t b, std::vector<int>& selection);
/** Removes the selected clips and closes the gaps on their tracks. */
void rippleDeleteClips (std::vector<Clip>& clips, std::vector<int>& selection);
/** Resizes a clip and moves the later clips of its track by the difference. */
void resizeClipRippling (std::vector<Clip>& clips, int index, std::int64_t newLength);
/** Cuts at a and b, then moves (or copies) the clips inside by shift. */
std::vector<int> moveTimeRange (std::vector<Clip>& clips, std::int64_t a, std::int64_t b, std::int64_t shift, bool copy);
/** Cuts a clip at every grid line; lists the clip followed by its pieces. */
std::vector<int> chopClipToGrid (std::vector<Clip>& clips, int index, std::int64_t step);
/** Another clip of the same track, kind and source overlaps the candidate. */
bool clipOverlapsSame (const std::vector<Clip>& clips, const Clip& candidate);
} // namespace kelv
