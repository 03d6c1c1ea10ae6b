#pragma once

#include "model/Song.h"

#include <vector>

namespace kelv::channelburn
{
/** Which channel settings to switch off after burning. */
struct Reset
{
    bool arpeggiator = true;
    bool echo = true;
    bool swingMix = true;
    bool time = true;
};

/** Which note effects apply to a channel in a pattern. */
struct Active
{
    bool arpeggiator = false;
    bool echo = false;
    bool swing = false;
    bool time = false;
    bool loop = false;
};

Active activeEffects (const Song& song, int pattern, int channel);

/** The notes of the channel as they are heard when the pattern plays: loops written out, swing,
    shift and gate applied, arpeggiator and echo output turned into notes. Sorted by position. */
std::vector<Note> renderNotes (const Song& song, int pattern, int channel);

/** Replaces the channel's notes in the current pattern (or fills a new pattern after it) by the
    heard notes, then switches off the chosen active effects. False when nothing sounds. */
bool burnChannel (Song& song, int channel, bool toNewPattern, const Reset& reset);
} // namespace kelv::channelburn
