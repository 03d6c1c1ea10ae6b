#pragma once

#include "io/export/ExportOptions.h"
#include "model/Song.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
/** The song an export renders: cut to the range, repeated for the loops, followed by a silent
    "(tail)" clip, without the excluded effects and polyphony limits, and without marker actions
    that would make playback jump or stop. rangeEnd is one pass times the loops, passLength one
    pass, both in ticks. */
Song prepareExportSong (const Song& song, const exportopts::Options& options, std::int64_t tailTicks,
                        std::int64_t& rangeEnd, std::int64_t& passLength);

/** Inserts (the master excluded) that receive audio from a channel or from another insert. */
std::vector<int> audibleInserts (const Song& song);
/** The insert stems to render: the audible inserts for an empty list, else the valid ones sorted. */
std::vector<int> stemInserts (const Song& song, std::vector<int> inserts);
/** Channels that play a note or an audio clip in the exported range, ascending, unmuted only. */
std::vector<int> soundingChannels (const Song& song, int range);
/** A copy in which every channel but the given one is muted. */
Song songWithOnlyChannel (const Song& song, int channel);
/** "Base - 3 Name.ext", the name cleaned of characters that file names cannot hold. */
std::string stemFileName (const std::string& base, int number, const std::string& stemName, const std::string& extension);
/** The notes the song plays, in song ticks, sorted by position. */
std::vector<Note> playedNotes (const Song& song);

namespace exportopts
{
    /** Seconds of the range times its loops, without tail. */
    double renderSeconds (const Song& song, const Options& options);
} // namespace exportopts
} // namespace kelv
