#include "model/Song.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
Note makeNote (std::int64_t pos, std::int64_t len, int channel = 0, int key = 60)
{
    Note n;
    n.position = pos;
    n.length = len;
    n.channel = channel;
    n.key = key;
    return n;
}
} // namespace

TEST (PatternLength, EmptyAndAutomatic)
{
    Pattern p;
    EXPECT_EQ (p.lengthTicks (4), 3840);
    EXPECT_EQ (p.lengthTicks (0), 960);
    p.notes.push_back (makeNote (0, 0));
    EXPECT_EQ (p.lengthTicks (4), 3840);
    p.notes.push_back (makeNote (3800, 100));
    EXPECT_EQ (p.lengthTicks (4), 7680);
    p.length = 1000;
    EXPECT_EQ (p.lengthTicks (4), 1000);
}

TEST (PatternLength, SortNotesIsStable)
{
    Pattern p;
    p.notes = { makeNote (480, 1, 0, 1), makeNote (0, 1, 0, 2), makeNote (480, 1, 0, 3), makeNote (0, 1, 0, 4) };
    p.sortNotes();
    const int keys[] = { 2, 4, 1, 3 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (p.notes[(size_t) i].key, keys[i]);
}

TEST (StepToggle, SetRemoveAndMute)
{
    Pattern p;
    p.notes.push_back (makeNote (960, 240));
    p.toggleStep (1, 2, false);
    ASSERT_EQ (p.notes.size(), 2u);
    EXPECT_EQ (p.notes[0].position, 480);
    EXPECT_EQ (p.notes[0].channel, 1);
    EXPECT_EQ (p.notes[0].length, 240);
    EXPECT_EQ (p.notes[0].key, 60);
    EXPECT_FLOAT_EQ (p.notes[0].velocity, 0.78f);
    EXPECT_TRUE (p.hasStepNote (1, 2));

    p.toggleStep (1, 2, true);
    ASSERT_EQ (p.notes.size(), 2u);
    EXPECT_TRUE (p.notes[0].muted);
    EXPECT_FALSE (p.hasStepNote (1, 2));
    p.toggleStep (1, 2, true);
    EXPECT_FALSE (p.notes[0].muted);
    EXPECT_EQ (p.notes.size(), 2u);

    p.notes.push_back (makeNote (480, 100, 1, 72));
    p.sortNotes();
    p.toggleStep (1, 2, false);
    ASSERT_EQ (p.notes.size(), 1u);
    EXPECT_EQ (p.notes[0].position, 960);
}

TEST (SongLength, PlaylistAndPattern)
{
    Song s;
    s.patterns.resize (1);
    s.patterns[0].length = 1000;
    EXPECT_EQ (s.lengthTicks(), 3840);
    s.mode = 1;
    EXPECT_EQ (s.lengthTicks(), 3840);

    Clip c;
    c.start = 0;
    c.length = 1000;
    s.playlist.push_back (c);
    EXPECT_EQ (s.lengthTicks(), 1000);

    Song none;
    EXPECT_EQ (none.lengthTicks(), 3840);
}

TEST (SongLength, StartMarkerAndMarkers)
{
    Song s;
    s.arrangements[0].markers = { Marker { 100, "a", 0, 4, 0 }, Marker { 960, "Start", 0, 4, 5 }, Marker { 1920, "Start", 0, 4, 5 } };
    EXPECT_EQ (s.startMarkerTick(), 0);
    s.performanceMode = true;
    EXPECT_EQ (s.startMarkerTick(), 960);
    s.currentArrangement = 9; // clamped
    EXPECT_EQ (s.startMarkerTick(), 960);
    EXPECT_EQ (s.markers().size(), 3u);
    s.arrangements.clear();
    EXPECT_TRUE (s.markers().empty());
    EXPECT_EQ (s.startMarkerTick(), 0);
}

TEST (SongLength, FollowPatternLengths)
{
    Song s;
    s.patterns.resize (2);
    s.arrangements.emplace_back().name = "B";
    Clip whole;
    whole.pattern = 0;
    whole.length = 3840;
    Clip cut = whole;
    cut.offset = 240;
    Clip audio = whole;
    audio.kind = Clip::audioClip;
    s.playlist = { whole, cut, audio };
    s.arrangements[1].clips = { whole };
    s.arrangements[0].clips = { whole }; // stale record of the current arrangement

    auto before = s.patternLengths();
    s.patterns[0].notes.push_back (makeNote (3840, 240));
    followPatternLengths (before, s);
    EXPECT_EQ (s.playlist[0].length, 7680);
    EXPECT_EQ (s.playlist[1].length, 3840);
    EXPECT_EQ (s.playlist[2].length, 3840);
    EXPECT_EQ (s.arrangements[1].clips[0].length, 7680);
    EXPECT_EQ (s.arrangements[0].clips[0].length, 3840);

    before = s.patternLengths();
    s.patterns.emplace_back();
    s.patterns[0].notes.clear();
    followPatternLengths (before, s);
    EXPECT_EQ (s.playlist[0].length, 7680);
}

TEST (PatternBlocks, ExtentsAndEnd)
{
    Song s;
    s.patterns.resize (1);
    s.patterns[0].length = 7680;
    s.patternBlocks = true;
    s.blocks = { { 0, 0 }, { 0, 3840 } };
    EXPECT_EQ (s.patternBlockEnd (s.blocks, 0), 3840);
    EXPECT_EQ (s.patternBlockEnd (s.blocks, 1), 11520);
    EXPECT_EQ (s.patternBlockEnd (s.blocks, 2), 0);
    EXPECT_EQ (s.patternBlocksEnd(), 11520);
    EXPECT_EQ (s.lengthTicks(), 11520);

    s.blocks.push_back ({ 5, 20000 }); // invalid pattern: no clip, counts only its tick
    auto clips = s.patternBlockClips();
    ASSERT_EQ (clips.size(), 2u);
    EXPECT_EQ (clips[0].track, -1);
    EXPECT_EQ (clips[1].start, 3840);
    EXPECT_EQ (clips[1].length, 7680);
    EXPECT_EQ (s.patternBlocksEnd(), 20000);
}

TEST (PatternBlocks, PruneRemoveShift)
{
    std::vector<PatternBlock> list { { 2, 0 }, { 0, 960 }, { 0, 960 }, { 5, 0 }, { 1, -1 } };
    prunePatternBlocks (list, 3);
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0], (PatternBlock { 0, 960 }));
    EXPECT_EQ (list[1], (PatternBlock { 2, 0 }));

    Song s;
    s.arrangements.emplace_back();
    s.blocks = { { 0, 0 }, { 1, 0 }, { 2, 0 } };
    s.arrangements[1].blocks = s.blocks;
    s.removePatternBlocksOf (1);
    ASSERT_EQ (s.blocks.size(), 2u);
    EXPECT_EQ (s.blocks[1].pattern, 1);
    EXPECT_EQ (s.arrangements[1].blocks.size(), 2u);
    EXPECT_EQ (s.arrangements[1].blocks[1].pattern, 1);

    s.blocks = { { 0, 0 }, { 1, 0 }, { 2, 0 } };
    s.shiftPatternBlocks (1, 2);
    EXPECT_EQ (s.blocks[0].pattern, 0);
    EXPECT_EQ (s.blocks[1].pattern, 3);
    EXPECT_EQ (s.blocks[2].pattern, 4);
}

TEST (PatternBlocks, BlocksToClips)
{
    Song s;
    s.patterns.resize (2);
    s.arrangements.emplace_back().blocks = { { 0, 0 } };
    s.blocks = { { 1, 0 } };
    Clip late;
    late.start = 7680;
    late.pattern = 0;
    s.playlist = { late };

    Song off = s;
    off.blocksToClips();
    EXPECT_EQ (off.playlist.size(), 1u);
    EXPECT_TRUE (off.blocks.empty());
    EXPECT_TRUE (off.arrangements[1].blocks.empty());

    s.patternBlocks = true;
    s.blocksToClips();
    ASSERT_EQ (s.playlist.size(), 2u);
    EXPECT_EQ (s.playlist[0].pattern, 1);
    EXPECT_EQ (s.playlist[0].start, 0);
    EXPECT_FALSE (s.patternBlocks);
    EXPECT_TRUE (s.arrangements[1].blocks.empty());
}
