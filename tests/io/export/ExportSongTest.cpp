#include "io/export/ExportSong.h"
#include "fx/EffectFactory.h"
#include "model/Scheduling.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
Song songWithClips()
{
    Song s;
    s.bpm = 120.0;
    s.mixer = makeMixerInserts (4);
    s.channels.resize (3);
    s.channels[1].mixer = 2;
    Pattern p;
    p.name = "Beat";
    Note n;
    n.channel = 1;
    n.length = 480;
    p.notes.push_back (n);
    s.patterns.push_back (p);
    const auto bar = s.barTicks();
    for (int i = 0; i < 8; ++i)
    {
        Clip c;
        c.pattern = 0;
        c.start = i * bar;
        c.length = bar;
        s.playlist.push_back (c);
    }
    s.mode = 1;
    return s;
}
} // namespace

TEST (ExportSong, LoopRegionCutsAndShiftsClips)
{
    auto s = songWithClips();
    const auto bar = s.barTicks();
    s.playlist.clear();
    Clip c;
    c.pattern = 0;
    c.start = 3 * bar; // bar 4 to bar 6
    c.length = 2 * bar;
    s.playlist.push_back (c);
    s.loopStart = 4 * bar; // bar 5 to bar 9
    s.loopEnd = 8 * bar;

    exportopts::Options o;
    o.range = 2;
    std::int64_t end = 0, pass = 0;
    const auto e = prepareExportSong (s, o, 0, end, pass);
    ASSERT_EQ (e.playlist.size(), 1u);
    EXPECT_EQ (e.playlist[0].start, 0);
    EXPECT_EQ (e.playlist[0].length, bar);
    EXPECT_EQ (e.playlist[0].offset, bar);
    EXPECT_EQ (pass, 4 * bar);
    EXPECT_EQ (end, 4 * bar);
    EXPECT_EQ (e.mode, 1);
    EXPECT_EQ (e.loopStart, 0);
    EXPECT_EQ (e.loopEnd, 0);

    // An empty region renders silence for its length; a region of no length is the whole song.
    s.loopStart = 20 * bar;
    s.loopEnd = 22 * bar;
    const auto silent = prepareExportSong (s, o, 0, end, pass);
    ASSERT_EQ (silent.playlist.size(), 1u);
    EXPECT_EQ (silent.patterns[(size_t) silent.playlist[0].pattern].name, "(silence)");
    EXPECT_EQ (end, 2 * bar);
    s.loopStart = s.loopEnd = 4 * bar;
    prepareExportSong (s, o, 0, end, pass);
    EXPECT_EQ (end, 5 * bar);
}

TEST (ExportSong, LoopsTailEffectsPolyphonyAndMarkers)
{
    auto s = songWithClips();
    const auto bar = s.barTicks();
    s.mixer[0].effects.push_back (initEffectSlot ((EffectKind) 1));
    s.mixer[2].effects.push_back (initEffectSlot ((EffectKind) 1));
    s.channels[0].maxPolyphony = 3;
    s.editMarkers().push_back ({ 2 * bar, "Round", 0, 4, 1 });   // "Marker loop"
    s.editMarkers().push_back ({ 3 * bar, "Three", 3, 4, 8 });   // a time signature keeps its action

    exportopts::Options o;
    o.loops = 3;
    o.masterEffects = false;
    const auto tailTicks = (std::int64_t) (12.0 * 120.0 * 960.0 / 60.0);
    std::int64_t end = 0, pass = 0;
    auto e = prepareExportSong (s, o, tailTicks, end, pass);
    EXPECT_EQ (end, 24 * bar);
    EXPECT_EQ (pass, 8 * bar);
    ASSERT_EQ (e.playlist.size(), 25u);
    const auto& tail = e.playlist.back();
    EXPECT_EQ (e.patterns[(size_t) tail.pattern].name, "(tail)");
    EXPECT_EQ (tail.start, 24 * bar);
    EXPECT_EQ (tail.length, 4 * 960 + 23040);
    EXPECT_TRUE (e.mixer[0].effects.empty());
    EXPECT_EQ (e.mixer[2].effects.size(), 1u);
    EXPECT_EQ (e.channels[0].maxPolyphony, 0);
    EXPECT_EQ (e.markers()[0].action, 0);
    EXPECT_EQ (e.markers()[1].action, 8);

    o.loops = 20;
    prepareExportSong (s, o, 0, end, pass);
    EXPECT_EQ (end, 16 * 8 * bar);
    EXPECT_NEAR (exportopts::renderSeconds (s, exportopts::Options {}), 16.0, 1e-9); // 8 bars at 120 BPM
}

TEST (ExportSong, StemHelpers)
{
    auto s = songWithClips();
    // Insert 2 has a channel; insert 3 is fed only by its own send; insert 1 is fed by insert 2.
    s.setInsertRoute (2, 1, true, 1.0f);
    s.mixer[2].muted = true;
    EXPECT_EQ (audibleInserts (s), (std::vector<int> { 1, 2 }));
    EXPECT_EQ (stemInserts (s, {}), audibleInserts (s));
    EXPECT_EQ (stemInserts (s, { 3, 0, 9, 2, 3 }), (std::vector<int> { 2, 3 }));

    EXPECT_EQ (soundingChannels (s, 0), (std::vector<int> { 1 }));
    s.channels[1].muted = true;
    EXPECT_TRUE (soundingChannels (s, 0).empty());
    const auto only = songWithOnlyChannel (s, 2);
    EXPECT_TRUE (only.channels[0].muted);
    EXPECT_TRUE (only.channels[1].muted);
    EXPECT_FALSE (only.channels[2].muted);

    EXPECT_EQ (stemFileName ("Song", 3, "Kick: Main?", ".wav"), "Song - 3 Kick_ Main_.wav");
    EXPECT_EQ (stemFileName ("Song", 3, ". . ", ".wav"), "Song - 3.wav");
}

TEST (ExportSong, PlayedNotesRepeatStretchedClipsOnlyWhenAsked)
{
    Song s;
    Pattern p;
    for (int i = 0; i < 2; ++i)
    {
        Note n;
        n.position = i * 1920;
        p.notes.push_back (n);
    }
    s.patterns.push_back (p);
    Clip c;
    c.start = 960;
    c.length = 2 * s.barTicks();
    s.playlist.push_back (c);
    s.mode = 1;

    const bool saved = stretchedClipsLoop.load();
    stretchedClipsLoop = true;
    auto notes = playedNotes (s);
    ASSERT_EQ (notes.size(), 4u);
    EXPECT_EQ (notes[0].position, 960);
    EXPECT_EQ (notes[2].position, 960 + s.barTicks());
    stretchedClipsLoop = false;
    EXPECT_EQ (playedNotes (s).size(), 2u);
    stretchedClipsLoop = saved;

    s.playlist[0].muted = true;
    EXPECT_TRUE (playedNotes (s).empty()); // a song with pattern clips plays nothing else
    s.playlist.clear();
    EXPECT_EQ (playedNotes (s).size(), 2u);
}
