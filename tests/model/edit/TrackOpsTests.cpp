#include "model/edit/TrackOps.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::edittest;

TEST (TrackOps, AutoNameFollowsTheDominantClip)
{
    Song s;
    s.patterns = { pattern ("A"), pattern ("B"), pattern ("C"), pattern ("D") };
    s.patterns[3].colour = 33;
    s.playlist = { patternClip (1, 0, 0), patternClip (3, 0, 10), patternClip (3, 0, 20), patternClip (2, 1, 0),
                   patternClip (1, 1, 10) };

    s.autoNameTrack (0);
    EXPECT_EQ (s.playlistTracks[0].name, "D");
    EXPECT_EQ (s.playlistTracks[0].colour, 33u);
    s.autoNameTrack (1);
    EXPECT_EQ (s.playlistTracks[1].name, "C");

    s.playlistTracks.resize (3);
    s.playlistTracks[2].name = "Old";
    s.playlistTracks[2].colour = 5;
    s.autoNameTrack (2);
    EXPECT_EQ (s.playlistTracks[2].name, "");
    EXPECT_EQ (s.playlistTracks[2].colour, 0u);

    EXPECT_EQ (s.dominantTrackClip (0), 1);
    EXPECT_EQ (s.dominantTrackClip (9), -1);
}

TEST (TrackOps, LocksAndIcons)
{
    Song s;
    s.playlistTracks.resize (3);
    s.playlistTracks[1].icon = 7;
    s.toggleTrackLock ({ 0, 1 });
    EXPECT_TRUE (s.playlistTracks[0].locked);
    EXPECT_EQ (s.playlistTracks[0].icon, 93);
    EXPECT_EQ (s.playlistTracks[1].icon, 7);
    s.toggleTrackLock ({ 0, 1 });
    EXPECT_FALSE (s.playlistTracks[0].locked);
    EXPECT_EQ (s.playlistTracks[0].icon, 0);
    EXPECT_EQ (s.playlistTracks[1].icon, 7);

    s.playlistTracks[0].lockValue = 60;
    s.lockTrackSize ({ 0, 2 }, 44);
    EXPECT_EQ (s.playlistTracks[0].lockValue, -60);
    EXPECT_EQ (s.playlistTracks[2].lockValue, -60);
    s.lockTrackSize ({ 0, 2 }, 44);
    EXPECT_EQ (s.playlistTracks[2].lockValue, 44);
    EXPECT_TRUE (trackSizeLocked (s.playlistTracks, 2));
    EXPECT_FALSE (trackSizeLocked (s.playlistTracks, 9));

    PlaylistTrack t;
    t.lockValue = 0;
    EXPECT_EQ (t.releaseSizeLock(), 0);
    EXPECT_EQ (t.lockValue, -1);
    t.lockValue = 30;
    EXPECT_EQ (t.releaseSizeLock(), 30);
    EXPECT_EQ (t.lockValue, -30);

    s.lockAllTracks (4, true, true);
    EXPECT_EQ (s.playlistTracks.size(), 4u);
    EXPECT_EQ (s.playlistTracks[3].lockValue, 1);
    EXPECT_TRUE (s.playlistTracks[3].locked);
}

TEST (TrackOps, LockedTrackClip)
{
    Song s;
    s.patterns = { pattern ("A"), pattern ("B") };
    s.playlist = { patternClip (0, 0, 0, 960), patternClip (0, 0, 960, 960) };
    s.playlist[0].muted = true;
    s.playlistTracks.resize (1);
    s.playlistTracks[0].locked = true;

    auto drawn = patternClip (1, 0, 5000, 100);
    EXPECT_TRUE (s.lockedTrackClip (drawn));
    EXPECT_EQ (drawn.pattern, 0);
    EXPECT_EQ (drawn.length, 960);
    EXPECT_EQ (drawn.start, 5000);
    EXPECT_FALSE (drawn.muted);

    auto same = patternClip (0, 0, 7000, 100);
    EXPECT_FALSE (s.lockedTrackClip (same)); // the track already holds that source
    EXPECT_EQ (same.length, 100);
}

TEST (TrackOps, SendAndReset)
{
    Song s;
    s.patterns = { pattern ("A"), pattern ("Bass") };
    s.currentPattern = 1;
    s.playlist = { patternClip (1, 0, 0), patternClip (0, 0, 0), patternClip (1, 4, 0) };
    EXPECT_EQ (s.sendPatternClipsToTrack (4, {}), 1);
    EXPECT_EQ (s.playlist[0].track, 4);
    EXPECT_EQ (s.playlistTracks[4].name, "Bass");
    EXPECT_EQ (s.sendPatternClipsToTrack (2, { 1, 9 }), 1);
    EXPECT_EQ (s.sendPatternClipsToTrack (-1, {}), 0);

    Song r;
    r.playlistTracks.resize (4);
    r.playlistTracks[0].name = "Audio";
    r.playlistTracks[0].mode = 1;
    r.playlistTracks[1].name = "Other arrangement";
    r.playlistTracks[2].colour = 4;
    r.arrangements.push_back (Arrangement { "B" });
    r.arrangements[1].clips = { patternClip (0, 1, 0) };
    EXPECT_EQ (r.resetEmptyTracks(), 1);
    EXPECT_EQ (r.playlistTracks[2].colour, 0u);
    EXPECT_EQ (r.playlistTracks[0].name, "Audio");
    EXPECT_EQ (r.playlistTracks[1].name, "Other arrangement");

    Song n;
    n.playlistTracks.resize (3);
    n.playlistTracks[0].name = "Bass";
    n.playlistTracks[1].name = "Bass 2";
    EXPECT_EQ (n.uniqueTrackName ("Bass", 0), "Bass");
    EXPECT_EQ (n.uniqueTrackName ("Bass", 2), "Bass 3");
}
