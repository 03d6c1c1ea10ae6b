#include "model/edit/ChangeLabel.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::edittest;

namespace
{
Song blockSong()
{
    Song s;
    s.patterns = { pattern ("Intro"), pattern ("Verse") };
    s.patterns[0].notes = { note (0, 0) }; // one bar each
    s.patterns[1].notes = { note (0, 0) };
    s.patternBlocks = true;
    return s;
}
} // namespace

TEST (PatternBlockEdits, AddSnapsToTheBar)
{
    auto s = blockSong();
    EXPECT_TRUE (s.addPatternBlock (0, 5000));
    EXPECT_EQ (s.blocks, (std::vector<PatternBlock> { { 0, 3840 } }));
    EXPECT_FALSE (s.addPatternBlock (0, 4000));
    EXPECT_TRUE (s.addPatternBlock (1, 3840));
    EXPECT_TRUE (s.addPatternBlock (0, 0));
    EXPECT_EQ (s.blocks, (std::vector<PatternBlock> { { 0, 0 }, { 0, 3840 }, { 1, 3840 } }));
    EXPECT_FALSE (s.addPatternBlock (5, 0));
    EXPECT_FALSE (s.canPlacePatternBlock (0, -1));

    EXPECT_EQ (s.patternBlockAt (0, 4000), 1);
    EXPECT_EQ (s.patternBlockAt (1, 100), -1);
}

TEST (PatternBlockEdits, FillAndRemove)
{
    auto s = blockSong();
    EXPECT_EQ (s.fillPatternBlocks (1, 0, 15359), 4);
    EXPECT_EQ (s.fillPatternBlocks (1, 15359, 0), 0);
    ASSERT_EQ (s.blocks.size(), 4u);
    EXPECT_EQ (s.blocks[3].tick, 11520);

    EXPECT_TRUE (s.removePatternBlockAt (1, 4000));
    EXPECT_FALSE (s.removePatternBlockAt (1, 4000));
    EXPECT_EQ (s.removePatternBlocksIn (1, 8000, 0), 2);
    EXPECT_EQ (s.blocks.size(), 1u);
}

TEST (PatternBlockEdits, BlocksToClipsOnNewTracks)
{
    auto s = blockSong();
    s.blocks = { { 0, 0 }, { 0, 7680 }, { 1, 3840 } };
    const auto before = s;

    EXPECT_EQ (s.blocksToClipsHere(), 3);
    EXPECT_TRUE (s.blocks.empty());
    EXPECT_TRUE (s.patternBlocks);
    ASSERT_EQ (s.playlist.size(), 3u);
    EXPECT_EQ (s.playlist[0].track, 0);
    EXPECT_EQ (s.playlist[1].track, 1); // sorted by start: pattern 1 at 3840
    EXPECT_EQ (s.playlist[2].track, 0);
    EXPECT_TRUE (s.playlistTracks[0].locked);
    EXPECT_EQ (s.playlistTracks[1].name, "Verse");
    EXPECT_STREQ (describeSongChange (before, s).text, "Turn pattern blocks into clips");

    auto t = blockSong();
    t.playlist = { patternClip (0, 3, 0) };
    t.blocks = { { 1, 0 } };
    EXPECT_EQ (t.blocksToClipsHere(), 1);
    EXPECT_EQ (t.playlist[1].track, 4);
}

TEST (PatternBlockEdits, EveryArrangement)
{
    auto s = blockSong();
    s.blocks = { { 0, 0 } };
    s.arrangements.push_back (Arrangement { "Two" });
    s.arrangements[1].blocks = { { 1, 0 }, { 1, 3840 } };

    EXPECT_EQ (s.blocksToClipsAllArrangements(), 3);
    EXPECT_EQ (s.currentArrangement, 0);
    EXPECT_EQ (s.playlist.size(), 1u);
    EXPECT_EQ (s.arrangements[1].clips.size(), 2u);
    EXPECT_TRUE (s.arrangements[1].blocks.empty());
}
