#include "model/edit/ChangeLabel.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelv;
using namespace kelv::edittest;

namespace
{
Song labelSong()
{
    Song s;
    s.patterns = { pattern ("Intro"), pattern ("Beat") };
    s.patterns[1].notes = { note (0, 0), note (1, 960) };
    s.channels = { channel ("Kick"), channel ("Snare"), channel ("Hat"), channel ("Bass") };
    s.mixer = makeMixerInserts (4);
    s.mixer[2].name = "Bass";
    s.mixer[3].name = "Drums";
    return s;
}

std::string text (const ChangeLabel& l)
{
    return l.text;
}
} // namespace

TEST (ChangeLabel, IdenticalSongsReadEdit)
{
    const auto s = labelSong();
    const auto l = describeSongChange (s, s);
    EXPECT_EQ (text (l), "Edit");
    EXPECT_TRUE (l.argument.empty());
}

TEST (ChangeLabel, NoteEditsNameThePattern)
{
    const auto before = labelSong();

    auto added = before;
    added.patterns[1].notes.push_back (note (0, 1920));
    auto l = describeSongChange (before, added);
    EXPECT_EQ (text (l), "Add notes: {0}");
    EXPECT_EQ (l.argument, "Beat");

    auto moved = before;
    moved.patterns[1].notes[0].position = 240;
    EXPECT_EQ (text (describeSongChange (before, moved)), "Edit notes: {0}");

    auto removed = before;
    removed.patterns[1].notes.pop_back();
    EXPECT_EQ (text (describeSongChange (before, removed)), "Delete notes: {0}");

    // A new pattern wins over a tempo change in the same step.
    auto both = before;
    both.patterns.push_back (pattern ("New"));
    both.bpm = 99.0;
    EXPECT_EQ (text (describeSongChange (before, both)), "Add pattern");
}

TEST (ChangeLabel, ChannelRows)
{
    const auto before = labelSong();

    auto muted = before;
    muted.channels[3].muted = true;
    auto l = describeSongChange (before, muted);
    EXPECT_EQ (text (l), "Mute: {0}");
    EXPECT_EQ (l.argument, "Bass");

    auto mutedAndLouder = muted;
    mutedAndLouder.channels[3].volume = 0.3f;
    EXPECT_EQ (text (describeSongChange (before, mutedAndLouder)), "Channel: {0}");

    auto level = before;
    level.channels[1].pan = -0.5f;
    EXPECT_EQ (text (describeSongChange (before, level)), "Channel level: {0}");

    auto swapped = before;
    std::swap (swapped.channels[0], swapped.channels[1]);
    EXPECT_EQ (text (describeSongChange (before, swapped)), "Move channels");

    auto renamed = before;
    renamed.channels[2].name = "Shaker";
    EXPECT_EQ (text (describeSongChange (before, renamed)), "Channel: {0}");

    // A member outside the label comparison falls through to "Edit".
    auto poly = before;
    poly.channels[0].maxPolyphony = 3;
    EXPECT_EQ (text (describeSongChange (before, poly)), "Edit");
}

TEST (ChangeLabel, InsertRows)
{
    const auto before = labelSong();

    auto docked = before;
    docked.mixer[1].dock = 2;
    EXPECT_EQ (text (describeSongChange (before, docked)), "Edit");

    auto fx = before;
    fx.mixer[2].effects.emplace_back();
    auto l = describeSongChange (before, fx);
    EXPECT_EQ (text (l), "Effects: {0}");
    EXPECT_EQ (l.argument, "Bass");

    auto routed = before;
    routed.mixer[1].toMaster = false;
    EXPECT_EQ (text (describeSongChange (before, routed)), "Routing: {0}");

    auto latency = before;
    latency.mixer[3].latencyMs = 4.0f;
    EXPECT_EQ (text (describeSongChange (before, latency)), "Track latency: {0}");

    auto moved = before;
    std::swap (moved.mixer[2], moved.mixer[3]);
    EXPECT_EQ (text (describeSongChange (before, moved)), "Move inserts");
}

TEST (ChangeLabel, BlocksClipsAndSongWideRows)
{
    auto before = labelSong();
    before.blocks = { { 0, 0 }, { 1, 3840 } };

    auto converted = before;
    converted.blocks.clear();
    converted.playlist.push_back (patternClip (0, 0, 0));
    EXPECT_EQ (text (describeSongChange (before, converted)), "Turn pattern blocks into clips");

    auto painted = before;
    painted.blocks.push_back ({ 1, 7680 });
    EXPECT_EQ (text (describeSongChange (before, painted)), "Paint pattern blocks");

    auto clips = before;
    clips.playlist.push_back (patternClip (0, 0, 0));
    EXPECT_EQ (text (describeSongChange (before, clips)), "Add clips");

    auto autoFade = clips;
    autoFade.playlist[0].autoFadeIn = 100;
    EXPECT_EQ (text (describeSongChange (clips, autoFade)), "Edit");

    const struct
    {
        void (*change) (Song&);
        const char* expected;
    } rows[] = {
        { [] (Song& s) { s.bpm = 90.0; }, "Tempo" },
        { [] (Song& s) { s.swing = 0.5f; }, "Swing" },
        { [] (Song& s) { s.beatsPerBar = 3; }, "Time signature" },
        { [] (Song& s) { s.info.author = "me"; }, "Project info" },
        { [] (Song& s) { s.masterPitch = 1.0f; }, "Master pitch" },
        { [] (Song& s) { s.loopEnd = 3840; }, "Time selection" },
        { [] (Song& s) { s.arrangements[0].markers.push_back (Marker {}); }, "Markers" },
        { [] (Song& s) { s.arrangements.push_back (Arrangement {}); }, "Arrangements" },
        { [] (Song& s) { s.playlistTracks.resize (2); }, "Playlist tracks" },
        { [] (Song& s) { s.mode = 1; }, "Pattern / song mode" },
        { [] (Song& s) { s.currentPattern = 1; }, "Select pattern" },
        { [] (Song& s) { s.patternBlocks = true; }, "Pattern blocks" },
    };

    for (const auto& row : rows)
    {
        auto after = before;
        row.change (after);
        EXPECT_EQ (text (describeSongChange (before, after)), row.expected);
    }

    auto tracks = before;
    tracks.playlistTracks.resize (2);
    auto taller = tracks;
    taller.playlistTracks[1].height = 60;
    EXPECT_EQ (text (describeSongChange (tracks, taller)), "Track height");
}

TEST (ChangeLabel, NaNNeverEquals)
{
    auto s = labelSong();
    s.channels[0].pan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (sameChannelForLabel (s.channels[0], s.channels[0]));
}
