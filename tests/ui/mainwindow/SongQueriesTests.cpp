#include "ui/mainwindow/SongQueries.h"

#include "model/Song.h"

#include <gtest/gtest.h>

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
