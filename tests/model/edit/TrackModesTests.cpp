#include "EditTestSongs.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::edittest;

TEST (TrackModes, AudioTrackClaimsAFreeInsert)
{
    auto s = songWithInserts (4);
    s.playlistTracks.resize (3);
    s.mixer[1].effects.emplace_back();    // busy: effects
    s.channels = { channel ("a", 2) };    // busy: a channel
    s.mixer[0].sends = { { 3, 1.0f } };   // a send from the master does not count

    EXPECT_TRUE (s.makeAudioTrack (7));
    EXPECT_EQ (s.playlistTracks.size(), 8u);
    EXPECT_EQ (s.playlistTracks[7].mode, 1);
    EXPECT_EQ (s.playlistTracks[7].insert, 3);
    EXPECT_EQ (s.mixer[3].name, "Track 8");
    EXPECT_EQ (s.audioTrackInsert (7), 3);
    EXPECT_EQ (s.trackModeLabel (7), "(Audio track, linked to mixer track 3)");

    EXPECT_FALSE (s.makeAudioTrack (500));

    auto named = songWithInserts (2);
    named.playlistTracks.resize (1);
    named.playlistTracks[0].name = "Vocals";
    named.playlistTracks[0].colour = 0xff00ff00;
    EXPECT_TRUE (named.makeAudioTrack (0));
    EXPECT_EQ (named.mixer[1].name, "Vocals");
    EXPECT_EQ (named.mixer[1].colour, 0xff00ff00u);
}

TEST (TrackModes, FreeInsertAppendsOrFails)
{
    auto s = songWithInserts (16);
    for (int i = 1; i <= 16; ++i)
        s.mixer[(size_t) i].effects.emplace_back();
    EXPECT_EQ (s.freeInsertForTrack(), 17);
    EXPECT_EQ (s.mixer[17].name, "Insert 17");

    auto full = songWithInserts (500);
    for (int i = 1; i <= 500; ++i)
        full.mixer[(size_t) i].effects.emplace_back();
    EXPECT_EQ (full.freeInsertForTrack(), -1);
    EXPECT_FALSE (full.makeAudioTrack (0));

    auto fed = songWithInserts (3);
    fed.mixer[2].sends = { { 1, 0.5f } };
    EXPECT_EQ (fed.freeInsertForTrack(), 2);
}

TEST (TrackModes, ExistingAudioTrackRoutesItsClips)
{
    auto s = songWithInserts (5);
    s.channels = { channel ("clip") };
    s.channels[0].instrument = 6;
    s.playlistTracks.resize (1);
    s.playlistTracks[0].mode = 1;
    s.playlistTracks[0].insert = 4;
    s.playlistTracks[0].name = "Gtr";
    s.playlist = { audioClip (0, 0, 0) };

    EXPECT_TRUE (s.makeAudioTrack (0));
    EXPECT_EQ (s.playlistTracks[0].insert, 4);
    EXPECT_EQ (s.mixer[4].name, "Gtr");
    EXPECT_EQ (s.channels[0].mixer, 4);
}

TEST (TrackModes, InstrumentTracks)
{
    auto s = songWithInserts (5);
    s.channels = { channel ("Lead", 3), channel ("Clip"), channel ("Ctl") };
    s.channels[1].instrument = 6;
    s.channels[2].instrument = 8;
    s.playlistTracks.resize (6);
    s.playlistTracks[5].mode = 2;
    s.playlistTracks[5].channel = 0;
    s.playlistTracks[5].insert = 3;
    s.playlistTracks[1].mode = 1;
    s.playlistTracks[1].insert = 3;

    EXPECT_FALSE (s.makeInstrumentTrack (2, 1));
    EXPECT_FALSE (s.makeInstrumentTrack (2, 2));
    EXPECT_FALSE (s.makeInstrumentTrack (2, 9));

    EXPECT_TRUE (s.makeInstrumentTrack (2, 0));
    EXPECT_EQ (s.playlistTracks[5].mode, 0);
    EXPECT_EQ (s.playlistTracks[2].mode, 2);
    EXPECT_NE (s.playlistTracks[2].insert, 3); // insert 3 belongs to the audio track
    EXPECT_EQ (s.channels[0].mixer, s.playlistTracks[2].insert);
    EXPECT_EQ (s.playlistTracks[2].name, "Lead");
    EXPECT_EQ (s.trackModeLabel (2), "(Instrument track)");

    s.patterns = { pattern ("Lead") };
    s.patterns[0].notes = { note (1, 0) };
    EXPECT_EQ (s.instrumentTrackPattern (2), 1);
    EXPECT_EQ (s.patterns[1].name, "Lead");
    EXPECT_EQ (s.instrumentTrackPattern (2), 1);
    EXPECT_EQ (s.instrumentTrackPattern (0), -1);

    s.unassignTrack (2);
    EXPECT_EQ (s.playlistTracks[2].mode, 0);
    EXPECT_EQ (s.playlistTracks[2].channel, -1);
}

TEST (TrackModes, SharedAudioChannels)
{
    auto s = songWithInserts (6);
    s.channels = { channel ("loop") };
    s.channels[0].instrument = 6;
    s.playlistTracks.resize (2);
    s.playlistTracks[0].mode = 1;
    s.playlistTracks[0].insert = 2;
    s.playlistTracks[1].mode = 1;
    s.playlistTracks[1].insert = 5;
    s.playlist = { audioClip (0, 0, 0), audioClip (0, 1, 0) };
    s.channels[0].mixer = 2;

    EXPECT_EQ (s.sharedAudioChannels ({ 1 }), std::vector<std::int32_t> { 0 });
    EXPECT_EQ (s.routeTrackAudioClips ({ 1 }, false), 0);
    EXPECT_EQ (s.channels.size(), 1u);

    EXPECT_EQ (s.routeTrackAudioClips ({ 1 }, true), 1);
    ASSERT_EQ (s.channels.size(), 2u);
    EXPECT_EQ (s.channels[1].mixer, 5);
    EXPECT_EQ (s.playlist[1].channel, 1);
    EXPECT_EQ (s.playlist[0].channel, 0);
}
