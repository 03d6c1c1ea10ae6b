#include "model/edit/QuickRender.h"
#include "model/edit/TrackOps.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::edittest;

TEST (TrackClone, GroupsAndSelection)
{
    Song s;
    s.playlistTracks.resize (5);
    s.playlistTracks[1].grouped = true;
    s.playlistTracks[2].grouped = true;
    EXPECT_EQ (s.collapseAllGroups (true), 5);
    EXPECT_TRUE (s.playlistTracks[0].collapsed);
    EXPECT_FALSE (s.playlistTracks[3].collapsed);

    EXPECT_EQ (s.expandTrackSelection ({ 3, 0, -2, 0 }, true), (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ (s.expandTrackSelection ({ 3, 0 }, false), (std::vector<int> { 0, 3 }));
}

TEST (TrackClone, ClonesGoAfterTheGroup)
{
    Song s;
    s.patterns = { pattern ("P") };
    s.playlistTracks.resize (6);
    s.playlistTracks[2].name = "Bass";
    s.playlistTracks[4].grouped = true; // grouped into 3
    s.playlistTracks[3].colour = 8;
    s.playlist = { patternClip (0, 2, 0), patternClip (0, 3, 100), patternClip (0, 5, 0) };

    CloneTrackOptions options;
    EXPECT_EQ (s.cloneTracks ({ 2, 3 }, options), 5);
    EXPECT_EQ (s.playlistTracks[5].name, "Bass 2");
    EXPECT_EQ (s.playlistTracks[6].colour, 8u);

    int onFive = 0, onSix = 0, onSeven = 0;
    for (const auto& c : s.playlist)
    {
        onFive += c.track == 5;
        onSix += c.track == 6;
        onSeven += c.track == 7;
    }
    EXPECT_EQ (onFive, 1);
    EXPECT_EQ (onSix, 1);
    EXPECT_EQ (onSeven, 1); // the old track 5 moved down by two

    Song empty;
    empty.playlistTracks.resize (3);
    EXPECT_EQ (empty.cloneTracks ({ 0, 1 }, options), -1);
}

TEST (TrackClone, InstrumentTrackGetsItsOwnChannelAndPatterns)
{
    auto s = songWithInserts (4);
    s.channels = { channel ("Lead", 1), channel ("Pad", 2) };
    s.patterns = { pattern ("Lead"), pattern ("Shared") };
    s.patterns[0].notes = { note (0, 0), note (1, 240) };
    s.playlistTracks.resize (1);
    s.playlistTracks[0].mode = 2;
    s.playlistTracks[0].channel = 0;
    s.playlistTracks[0].insert = 1;
    s.playlist = { patternClip (0, 0, 0), patternClip (0, 0, 3840), patternClip (1, 1, 0) };

    CloneTrackOptions options;
    EXPECT_EQ (s.cloneTracks ({ 0 }, options), 1);
    ASSERT_EQ (s.channels.size(), 3u);
    EXPECT_EQ (s.channels[1].name, "Lead #2");
    EXPECT_EQ (s.playlistTracks[1].mode, 2);
    EXPECT_EQ (s.playlistTracks[1].channel, 1);
    ASSERT_EQ (s.patterns.size(), 3u);
    EXPECT_EQ (s.patterns[2].name, "Lead #2");
    EXPECT_EQ (s.patterns[2].notes[0].channel, 1);
    EXPECT_EQ (s.patterns[2].notes[1].channel, 2); // Pad moved to 2 when the clone was inserted

    int copies = 0;
    for (const auto& c : s.playlist)
        if (c.track == 1 && c.kind == Clip::patternClip)
        {
            EXPECT_EQ (c.pattern, 2);
            ++copies;
        }
    EXPECT_EQ (copies, 2);
    EXPECT_EQ (s.playlist[2].track, 2); // the clip of track 1 moved down
}

TEST (TrackClone, AudioTrackCopiesEffectsAndRouting)
{
    auto s = songWithInserts (4);
    s.channels = { channel ("Vox", 2) };
    s.channels[0].instrument = 6;
    s.mixer[2].effects = { EffectSlot {} };
    s.mixer[2].sends = { { 3, 0.5f } };
    s.playlistTracks.resize (1);
    s.playlistTracks[0].mode = 1;
    s.playlistTracks[0].insert = 2;
    s.playlist = { audioClip (0, 0, 0) };

    CloneTrackOptions options;
    options.routing = true;
    EXPECT_EQ (s.cloneTracks ({ 0 }, options), 1);
    const auto h = s.playlistTracks[1].insert;
    ASSERT_GT (h, 0);
    EXPECT_NE (h, 2);
    EXPECT_EQ (s.mixer[(size_t) h].effects.size(), 1u);
    EXPECT_EQ (s.mixer[(size_t) h].sends.size(), 1u);
    ASSERT_EQ (s.playlist.size(), 2u);
    EXPECT_EQ (s.channels.size(), 2u); // the shared channel was made unique
    EXPECT_EQ (s.channels[(size_t) s.playlist[1].channel].mixer, h);
}

TEST (TrackClone, ConsolidateTrack)
{
    Song s;
    s.patterns = { pattern ("Beat") };
    s.patterns[0].colour = 9;
    s.playlistTracks.resize (4);
    s.playlistTracks[2].name = "Drums";
    s.playlistTracks[3].grouped = true;
    s.playlist = { patternClip (0, 2, 3840, 7680), patternClip (0, 3, 0, 3840), patternClip (0, 2, 0, 3840) };
    s.playlist[2].muted = true;

    quickrender::Plan plan;
    EXPECT_EQ (s.consolidateTrack (2, true, quickrender::Start::fromTrackStart, plan), quickrender::usable);
    EXPECT_EQ (plan.clips, (std::vector<std::int32_t> { 0, 1 }));
    EXPECT_EQ (plan.track, 2);
    EXPECT_EQ (plan.name, "Drums (consolidated)");
    EXPECT_EQ (plan.colour, 9u);
    EXPECT_EQ (plan.from, 0);
    EXPECT_EQ (plan.to, 11520);

    EXPECT_EQ (s.consolidateTrack (2, false, quickrender::Start::timeSelection, plan), quickrender::trackEmpty);

    s.loopStart = 3840;
    s.loopEnd = 7680;
    EXPECT_EQ (s.consolidateTrack (2, false, quickrender::Start::fromSongStart, plan), quickrender::usable);
    EXPECT_EQ (plan.from, 0);
    EXPECT_EQ (plan.to, 7680);
    EXPECT_EQ (s.consolidateTrack (2, false, quickrender::Start::timeSelection, plan), quickrender::usable);
    EXPECT_EQ (plan.from, 3840);
}

TEST (TrackClone, PlaceConsolidated)
{
    Song s;
    s.patterns = { pattern ("Beat") };
    s.playlistTracks.resize (3);
    s.playlistTracks[2].name = "Drums";
    s.playlist = { patternClip (0, 2, 0, 3840), patternClip (0, 2, 3840, 3840) };

    quickrender::Plan plan;
    ASSERT_EQ (s.consolidateTrack (2, false, quickrender::Start::fromTrackStart, plan), quickrender::usable);
    const auto ch = s.placeConsolidated (plan, "/r/drums.wav", 7680);
    EXPECT_EQ (s.channels[(size_t) ch].name, "Drums (consolidated)");
    EXPECT_TRUE (s.playlistTracks[3].grouped);
    EXPECT_EQ (s.playlistTracks[3].name, "Drums");
    ASSERT_EQ (s.playlist.size(), 3u);
    int muted = 0;
    for (const auto& c : s.playlist)
    {
        if (c.kind == Clip::audioClip)
        {
            EXPECT_EQ (c.track, 2);
            EXPECT_EQ (c.length, 7680);
        }
        else
        {
            EXPECT_EQ (c.track, 3);
            muted += c.muted;
        }
    }
    EXPECT_EQ (muted, 2);

    // a time selection that cuts a clip keeps its outer parts audible
    Song t;
    t.patterns = { pattern ("Beat") };
    t.playlist = { patternClip (0, 0, 0, 7680) };
    t.loopStart = 1000;
    t.loopEnd = 2000;
    ASSERT_EQ (t.planForClips ({ 0 }, false, plan), quickrender::usable);
    t.placeConsolidated (plan, "/r/x.wav", 1000);
    int audible = 0, silent = 0;
    for (const auto& c : t.playlist)
        if (c.kind == Clip::patternClip)
            (c.muted ? silent : audible) += 1;
    EXPECT_EQ (audible, 2);
    EXPECT_EQ (silent, 1);
}
