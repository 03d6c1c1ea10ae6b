#include "model/Song.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;

TEST (DerivedSongs, ExportCopy)
{
    Song empty;
    std::int64_t end = -1;
    auto e = songForExport (empty, true, 0, end);
    ASSERT_EQ (e.patterns.size(), 1u);
    EXPECT_EQ (e.patterns[0].name, "Pattern 1");
    ASSERT_EQ (e.playlist.size(), 1u);
    EXPECT_EQ (e.playlist[0].length, 3840);
    EXPECT_EQ (end, 3840);
    EXPECT_EQ (e.mode, 1);

    Song s;
    s.patterns.resize (2);
    s.loopEnd = 100;
    Clip a;
    a.kind = Clip::automationClip;
    a.start = 5000;
    a.length = 1000;
    Clip p;
    p.start = 0;
    p.length = 3840;
    s.playlist = { p, a };
    e = songForExport (s, true, 0, end);
    EXPECT_EQ (end, 6000);
    EXPECT_EQ (e.playlist.size(), 2u);
    EXPECT_EQ (e.loopEnd, 0);

    s.currentPattern = 9;
    s.beatsPerBar = 0;
    e = songForExport (s, false, 480, end);
    EXPECT_EQ (end, 960);
    ASSERT_EQ (e.playlist.size(), 2u);
    EXPECT_EQ (e.playlist[0].pattern, 1);
    EXPECT_EQ (e.patterns.back().name, "(tail)");
    EXPECT_EQ (e.playlist[1].start, 960);
    EXPECT_EQ (e.playlist[1].length, 480 + 960);
    EXPECT_EQ (s.playlist.size(), 2u); // the source is untouched
}

TEST (DerivedSongs, InsertBounce)
{
    Song s;
    s.mixer = makeMixerInserts (6);
    s.mixer[3].solo = true;
    s.mixer[5].solo = true;
    s.mixer[5].sends = { { 2, 0.8f } };
    s.mixer[5].toMaster = false;
    s.mixer[0].effects.resize (2);
    s.mixer[0].volume = 0.3f;
    auto b = songForInsertBounce (s, 5);
    EXPECT_FALSE (b.mixer[3].solo);
    EXPECT_TRUE (b.mixer[5].solo);
    EXPECT_TRUE (b.mixer[5].sends.empty());
    EXPECT_TRUE (b.mixer[5].toMaster);
    EXPECT_TRUE (b.mixer[0].effects.empty());
    EXPECT_EQ (b.mixer[0].volume, 0.8f);
    EXPECT_EQ (b.mode, 1);
    EXPECT_TRUE (songForInsertBounce (s, 0) == s);
    EXPECT_TRUE (songForInsertBounce (s, 9) == s);
}

TEST (DerivedSongs, PlaceInsertRender)
{
    Song s;
    s.mixer = makeMixerInserts (4);
    s.mixer[2].name = "Drums";
    s.mixer[2].sends = { { 3, 0.5f } };
    EXPECT_EQ (s.placeInsertRender (0, "x.wav", 100), -1);
    EXPECT_EQ (s.placeInsertRender (2, "x.wav", 960), 5);
    EXPECT_EQ (s.mixer[5].name, "Drums (audio)");
    EXPECT_EQ (s.mixer[5].sends, s.mixer[2].sends);
    EXPECT_TRUE (s.mixer[2].muted);
    ASSERT_EQ (s.channels.size(), 1u);
    EXPECT_EQ (s.channels[0].instrument, 6);
    EXPECT_EQ (s.channels[0].mixer, 5);
    EXPECT_EQ (s.channels[0].volume, ChannelDef::unityClipVolume);
    ASSERT_EQ (s.playlist.size(), 1u);
    EXPECT_EQ (s.playlist[0].track, 0);
    EXPECT_EQ (s.playlist[0].kind, Clip::audioClip);
    s.placeInsertRender (2, "y.wav", 960);
    EXPECT_EQ (s.playlist[1].track, 1);

    Song full;
    full.mixer = makeMixerInserts (500);
    EXPECT_EQ (full.placeInsertRender (3, "z.wav", 10), -1);
    EXPECT_FALSE (full.mixer[3].muted);
}

TEST (DerivedSongs, FirstChannelOfPattern)
{
    Song s;
    s.channels.resize (8);
    s.patterns.resize (2);
    for (int c : { 5, 2, 9 })
    {
        Note n;
        n.channel = c;
        s.patterns[0].notes.push_back (n);
    }
    Note far;
    far.channel = 12;
    s.patterns[1].notes.push_back (far);
    EXPECT_EQ (s.firstChannelOfPattern (0), 2);
    EXPECT_EQ (s.firstChannelOfPattern (1), -1);
    EXPECT_EQ (s.firstChannelOfPattern (2), -1);
}

TEST (DerivedSongs, StarterSong)
{
    const Song s = makeDefaultSong();
    ASSERT_EQ (s.channels.size(), 5u);
    EXPECT_EQ (s.mixer.size(), 17u);
    EXPECT_EQ (s.channels[2].name, "Hat");
    EXPECT_EQ (s.channels[2].instrument, 2);
    EXPECT_FLOAT_EQ (s.channels[2].pan, 0.1f);
    EXPECT_EQ (s.channels[4].mixer, 5);
    ASSERT_EQ (s.mixer[0].effects.size(), 1u);
    const auto& lim = s.mixer[0].effects[0];
    EXPECT_EQ (lim.kind, 5);
    EXPECT_EQ (lim.params[0], std::nextafter (0.975f, 0.0f));
    EXPECT_EQ (lim.params[2], 0.5f);
    ASSERT_EQ (s.patterns.size(), 1u);
    const auto& notes = s.patterns[0].notes;
    ASSERT_EQ (notes.size(), 10u);
    const std::pair<int, int> expected[] = { { 0, 0 }, { 480, 2 }, { 960, 0 }, { 960, 1 }, { 1440, 2 },
                                             { 1920, 0 }, { 2400, 2 }, { 2880, 0 }, { 2880, 1 }, { 3360, 2 } };
    for (size_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ (notes[i].position, expected[i].first);
        EXPECT_EQ (notes[i].channel, expected[i].second);
    }
    EXPECT_EQ (s.patterns[0].lengthTicks (4), 3840);
    EXPECT_TRUE (s.playlist.empty());
}
