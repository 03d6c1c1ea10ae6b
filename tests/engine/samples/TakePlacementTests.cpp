#include "engine/rack/RackState.h"
#include "engine/samples/TakePlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using namespace kelv;
using namespace kelv::takes;

namespace
{
Song songWithInserts (int count, const std::string& name = {})
{
    Song song;
    song.mixer.resize ((size_t) count + 1);
    song.mixer[0].name = "Master";
    for (int i = 1; i <= count; ++i)
        song.mixer[(size_t) i].name = name;
    return song;
}

Marker marker (int64_t tick, int action)
{
    Marker m;
    m.tick = tick;
    m.action = action;
    return m;
}
} // namespace

TEST (TakePlacement, RegionsWithLatencyAndEarlyStarts)
{
    auto r = takeRegion (1000.3, 500, 0.02, 48);
    EXPECT_NEAR (r.takeStart, 999.34, 1e-9);
    EXPECT_EQ (r.clipStart, 1000);
    EXPECT_EQ (r.clipLength, 499);
    EXPECT_EQ (r.contentOffset, 1);
    EXPECT_NEAR (r.offsetFraction, -0.34f, 1e-5f);

    auto early = takeRegion (-10, 500, 0.02, 0);
    EXPECT_EQ (early.clipStart, 0);
    EXPECT_EQ (early.contentOffset, 10);
    EXPECT_EQ (takeRegion (0, 0, 0.02, 0).clipLength, 0);
    EXPECT_TRUE (clipsInRanges (takeRegion (0, 500, 0, 0), {}).empty());

    // Numbers from a damaged journal give no region instead of overflowing the tick range.
    const double nan = std::nan (""), inf = HUGE_VAL;
    for (auto [first, length, rate] : { std::tuple { nan, 500.0, 0.02 }, std::tuple { 0.0, 500.0, inf }, std::tuple { 1e300, 500.0, 0.02 },
                                        std::tuple { -1e300, 500.0, 0.02 }, std::tuple { 0.0, 1e300, 0.02 }, std::tuple { 0.0, nan, 0.02 } })
        EXPECT_EQ (takeRegion (first, length, rate, 256).clipLength, 0) << first << " " << length << " " << rate;
}

TEST (TakePlacement, LoopPassesAndPunchRanges)
{
    auto region = takeRegion (3840, 10000, 0.02, 0);
    std::vector<double> wraps;
    auto spans = passClips (region, 3840, 7680, 240, wraps);
    EXPECT_EQ (wraps, (std::vector<double> { 3840, 7680 }));
    EXPECT_EQ (spans, (std::vector<ClipSpan> { { 3840, 3840, 0, 0 }, { 3840, 3840, 3840, 0 }, { 3840, 2320, 7680, 0 } }));

    std::vector<double> shortWraps;
    EXPECT_EQ (passClips (takeRegion (3840, 7780, 0.02, 0), 3840, 7680, 240, shortWraps).size(), 2u); // last pass of 100 dropped
    std::vector<double> none;
    EXPECT_EQ (passClips (takeRegion (3840, 100, 0.02, 0), 3840, 7680, 240, none).size(), 1u);

    auto punch = PunchRanges::fromMarkers ({ marker (960, 10), marker (1920, 9), marker (2400, 9), marker (3840, 10), marker (500, 3) });
    EXPECT_EQ (punch.ranges, (std::vector<PunchRanges::Range> { { 0, 960 }, { 1920, 3840 } }));
    EXPECT_TRUE (punch.contains (2000));
    EXPECT_FALSE (punch.contains (1000));
    EXPECT_EQ (PunchRanges::fromMarkers ({ marker (0, 9) }).ranges, (std::vector<PunchRanges::Range> { { 0, 2305843009213693951LL } }));
    auto stopAtZero = PunchRanges::fromMarkers ({ marker (0, 10) });
    EXPECT_EQ (stopAtZero.ranges, (std::vector<PunchRanges::Range> { { 0, 0 } }));
    EXPECT_TRUE (clipsInRanges (takeRegion (0, 500, 0.02, 0), stopAtZero).empty());
}

TEST (TakePlacement, LoopPassesBecomeTakeLanesUnderACompTrack)
{
    auto song = songWithInserts (3, "Vox");
    auto region = takeRegion (3840, 10000, 0.02, 0);
    std::vector<double> wraps;
    auto spans = passClips (region, 3840, 7680, 240, wraps);
    addToSong (song, { { "/takes/Vox_Take1.wav", "Vox_Take1", 1 } }, spans);

    ASSERT_EQ (song.channels.size(), 1u);
    EXPECT_EQ (song.channels[0].instrument, 6);
    EXPECT_EQ (song.channels[0].mixer, 1);
    ASSERT_EQ (song.playlistTracks.size(), 3u);
    EXPECT_EQ (song.playlistTracks[0].name, "Vox");
    EXPECT_TRUE (song.playlistTracks[0].collapsed);
    EXPECT_EQ (song.playlistTracks[0].mode, 1);
    EXPECT_EQ (song.playlistTracks[1].name, "Vox (take 2)");
    EXPECT_EQ (song.playlistTracks[2].name, "Vox (take 1)");
    EXPECT_TRUE (song.playlistTracks[1].grouped);
    ASSERT_EQ (song.playlist.size(), 3u);
    EXPECT_EQ (song.playlist[0].track, 0);
    EXPECT_EQ (song.playlist[0].offset, 7680);
    EXPECT_FALSE (song.playlist[0].muted);
    EXPECT_TRUE (song.playlist[1].muted);
    EXPECT_EQ (compTrackOf (song, 2), 0);
    EXPECT_EQ (compTrackOf (song, 0), -1);

    // Promote pass 2 over the middle of the comp clip.
    ASSERT_TRUE (promoteTake (song, 1, 0, 4800, 5760));
    int onComp = 0;
    for (auto& c : song.playlist)
        if (c.track == 0)
            ++onComp;
    EXPECT_EQ (onComp, 3);
    const auto& promoted = song.playlist.back();
    EXPECT_EQ (promoted.start, 4800);
    EXPECT_EQ (promoted.length, 960);
    EXPECT_EQ (promoted.offset, 3840 + 960);
    EXPECT_EQ (promoted.fadeIn, 8);
    EXPECT_FALSE (promoteTake (song, 1, 0, 9000, 9999));
}

TEST (TakePlacement, SingleTakeGoesToAFreeTrackAndSmallHelpers)
{
    auto song = songWithInserts (2);
    addToSong (song, { { "/t/a.wav", "a", 7 } }, { { 960, 1920, 0, 0 } }); // invalid insert: a free one is claimed
    ASSERT_EQ (song.channels.size(), 1u);
    EXPECT_GE (song.channels[0].mixer, 1);
    EXPECT_EQ (song.playlist.size(), 1u);
    EXPECT_EQ (song.playlistTracks[(size_t) song.playlist[0].track].mode, 1);

    EXPECT_EQ (sanitizeName ("  a/b: .", 0), "a_b__Take1");
    EXPECT_EQ (sanitizeName ("   ", 2), "Audio_Take2");
    EXPECT_NEAR (minutesLeft (1073741824LL, 48000, 2, false), 62.1, 0.05);
    EXPECT_NEAR (minutesLeft (1073741824LL, 48000, 2, true), 46.6, 0.05);

    Insert insert;
    insert.latencyMs = 10.0f;
    EXPECT_EQ (insertLatencySamples (insert, 48000), 480);
    insert.latencyMs = 9000.0f;
    EXPECT_EQ (insertLatencySamples (insert, 1000), 5000);
    EXPECT_EQ (insertLatencySamples (insert, 0), 0);
    DelayPlan plan;
    plan.insertOutputLatency = { 0, 900 };
    plan.insertInputLatency = { 0, 100 };
    insert.latencyMs = 10.0f;
    EXPECT_EQ (takeCompensation (plan, { Insert(), insert }, 1, 48000), 320);
    EXPECT_EQ (takeCompensation (plan, { Insert(), insert }, 5, 48000), 0);
}
