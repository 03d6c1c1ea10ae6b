#pragma once

namespace kelv
{
struct Song;

/** The notes sounding at a song position: in pattern mode the current pattern's (by its play
    position), in song mode those of the playlist clips covering it (an audio clip counts 1).
    Every note counts at least one step long; notes of missing channels are not counted. */
int notesSoundingAt (const Song& song, double position);

/** The lowest existing channel the notes of a pattern use; -1 when none (or no such pattern). */
int lowestChannelOf (const Song& song, int pattern);

/** The tick inside a pattern that the song plays at songTick, or -1. Song mode: the clip of the
    pattern covering the tick on the lowest track. Pattern mode, current pattern only: the tick
    since patternStartTick when that is set (>= 0) and passed, else the tick wrapped by the
    pattern's length. */
double patternTickAt (const Song& song, int pattern, double songTick, double patternStartTick);

/** The song tick at which a pattern tick plays: pattern mode the tick itself; song mode inside the
    pattern's clip covering nearSongTick (lowest track first), else its earliest clip; -1 when the
    pattern has no clip. */
double songTickOf (const Song& song, int pattern, double patternTick, double nearSongTick);
} // namespace kelv
