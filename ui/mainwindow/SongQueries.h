#pragma once

namespace kelv
{
struct Song;

/** The notes sounding at a song position: in pattern mode the current pattern's (by its play
    position), in song mode those of the playlist clips covering it (an audio clip counts 1).
    Every note counts at least one step long; notes of missing channels are not counted. */
int notesSoundingAt (const Song& song, double position);
} // namespace kelv
