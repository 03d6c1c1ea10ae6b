#include "ui/mainwindow/SongQueries.h"

#include "model/Song.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
Note note (std::int64_t position, std::int64_t length, int channel)
{
    Note n;
    n.position = position;
    n.length = length;
    n.channel = channel;
    return n;
}

Song twoChannelSong()
{
    Song song;
    song.channels.assign (2, ChannelDef {});
    song.patterns.assign (1, Pattern {});
    // A chord at 0, a very short note at 960 (counted one step long), a note of a missing channel.
    song.patterns[0].notes = { note (0, 480, 0), note (0, 960, 1), note (960, 10, 0), note (960, 960, 7) };
    song.currentPattern = 0;
    return song;
}
} // namespace

TEST (NotesSounding, PatternModeCountsTheCurrentPattern)
{
    auto song = twoChannelSong();
    song.mode = 0;
    EXPECT_EQ (notesSoundingAt (song, 0.0), 2);
    EXPECT_EQ (notesSoundingAt (song, 600.0), 1);
    EXPECT_EQ (notesSoundingAt (song, 1100.0), 1); // the short note lasts a step; channel 7 does not exist
    EXPECT_EQ (notesSoundingAt (song, 1300.0), 0);
}

TEST (NotesSounding, SongModeCountsClipsCoveringThePosition)
{
    auto song = twoChannelSong();
    song.mode = 1;
    Clip a;
    a.pattern = 0;
    a.track = 0;
    a.start = 3840;
    a.length = 3840;
    Clip audio;
    audio.kind = Clip::audioClip;
    audio.channel = 0;
    audio.track = 1;
    audio.start = 3840;
    audio.length = 960;
    song.playlist = { a, audio };
    EXPECT_EQ (notesSoundingAt (song, 0.0), 0);
    EXPECT_EQ (notesSoundingAt (song, 3840.0), 3);
    EXPECT_EQ (notesSoundingAt (song, 3840.0 + 1000.0), 1);
}
} // namespace kelv

namespace kelv
{
TEST (SongQueries, LowestChannelOfAPattern)
{
    auto song = twoChannelSong();
    EXPECT_EQ (lowestChannelOf (song, 0), 0);
    song.patterns[0].notes = { note (0, 10, 7), note (0, 10, 1) };
    EXPECT_EQ (lowestChannelOf (song, 0), 1);
    song.patterns[0].notes.clear();
    EXPECT_EQ (lowestChannelOf (song, 0), -1);
    EXPECT_EQ (lowestChannelOf (song, 3), -1);
}

TEST (SongQueries, PatternTicksInPatternAndSongMode)
{
    auto song = twoChannelSong();
    song.patterns.push_back ({});
    song.patterns[0].length = 3840;
    song.mode = 0;
    EXPECT_EQ (patternTickAt (song, 0, 5000.0, -1.0), 1160.0);
    EXPECT_EQ (patternTickAt (song, 0, 5000.0, 4000.0), 1000.0);
    EXPECT_EQ (patternTickAt (song, 1, 5000.0, -1.0), -1.0); // not the current pattern
    EXPECT_EQ (patternTickAt (song, -1, 0.0, -1.0), -1.0);
    EXPECT_EQ (songTickOf (song, 0, 700.0, 0.0), 700.0);
    EXPECT_EQ (songTickOf (song, 0, -5.0, 0.0), 0.0);

    song.mode = 1;
    Clip low, high;
    low.pattern = high.pattern = 0;
    low.track = 2, low.start = 7680, low.length = 7680, low.offset = 960;
    high.track = 1, high.start = 9600, high.length = 1920;
    song.playlist = { low, high };
    EXPECT_EQ (patternTickAt (song, 0, 8000.0, -1.0), 1280.0);
    EXPECT_EQ (patternTickAt (song, 0, 10000.0, -1.0), 400.0); // the lower track index wins
    EXPECT_EQ (patternTickAt (song, 0, 14000.0, -1.0), std::fmod (960.0 + 6320.0, 3840.0)); // loops inside the clip
    EXPECT_EQ (patternTickAt (song, 0, 100.0, -1.0), -1.0);
    EXPECT_EQ (songTickOf (song, 0, 1000.0, 8000.0), 7680.0 + 40.0);
    EXPECT_EQ (songTickOf (song, 0, 1000.0, 0.0), 7680.0 + 40.0); // earliest clip
    EXPECT_EQ (songTickOf (song, 0, 100000.0, 10000.0), 9600.0 + 1919.0);
    EXPECT_EQ (songTickOf (song, 1, 0.0, 0.0), -1.0);
}
} // namespace kelv
