#pragma once

#include "model/Song.h"

#include <vector>

namespace kelv
{
/** The notes the song plays, in song time, stable-sorted by position, muted notes left out.
    In song mode with pattern clips (pattern blocks count as clips) these are the notes of the
    unmuted pattern clips, moved to the clip, cut to its range and repeated while the clip loops
    its pattern; otherwise the notes of the current pattern. */
std::vector<Note> collectPlaylistNotes (const Song& song);
} // namespace kelv
