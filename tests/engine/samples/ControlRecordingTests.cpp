#include "engine/samples/ControlRecording.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
std::vector<int64_t> ticksOf (const std::vector<AutomationPoint>& pts)
{
    std::vector<int64_t> t;
    for (auto& p : pts)
        t.push_back (p.tick);
    return t;
}
} // namespace

TEST (ControlRecording, WrapsAndRuns)
{
    Song song;
    song.loopStart = 3840;
    song.loopEnd = 7680;
    EXPECT_EQ (wrapRecordTick (song, 8000, false), 4160);
    EXPECT_EQ (wrapRecordTick (song, 1000, false), 1000);

    auto runs = splitRuns ({ { 100, 0.1f }, { 200, 0.2f }, { 150, 0.3f } });
    ASSERT_EQ (runs.size(), 2u);
    EXPECT_EQ (runs[0].size(), 2u);
    auto same = splitRuns ({ { 100, 0.1f }, { 100, 0.7f } });
    ASSERT_EQ (same[0].size(), 1u);
    EXPECT_EQ (same[0][0].value, 0.7f);
}

TEST (ControlRecording, SongModeCreatesAClipThatGrowsAndThinsFlatPoints)
{
    Song song;
    song.mode = 1;
    ControlLane lane;
    lane.target.type = AutomationTarget::mixerVolume;
    lane.target.a = 1;
    lane.name = "Insert 1 volume";
    mergeRecordedAutomation (song, lane, { { 0, 0.5f }, { 10, 0.5f }, { 20, 0.5f } }, 0, true);
    ASSERT_EQ (song.automations.size(), 1u);
    EXPECT_EQ (song.automations[0].name, "Insert 1 volume");
    ASSERT_EQ (song.playlist.size(), 1u);
    EXPECT_EQ (song.playlist[0].kind, Clip::automationClip);
    EXPECT_EQ (song.playlist[0].start, 0);
    EXPECT_EQ (song.playlist[0].length, 3840);
    EXPECT_EQ (ticksOf (song.automations[0].points), (std::vector<int64_t> { 0, 20 }));
    EXPECT_TRUE (lane.ownClip);

    mergeRecordedAutomation (song, lane, { { 4000, 0.8f } }, 0, true);
    EXPECT_EQ (song.playlist[0].length, 7680);
    extendAutomationClips (song, lane, 9000, true);
    EXPECT_EQ (song.playlist[0].length, 11520);
}

TEST (ControlRecording, RecordingOverOldPointsHoldsAndRestores)
{
    Song song;
    song.mode = 1;
    Automation a;
    a.target.type = AutomationTarget::tempo;
    a.points = { { 0, 0.2f, 0 }, { 3000, 0.9f, 0 } };
    song.automations.push_back (a);
    Clip c;
    c.kind = Clip::automationClip;
    c.automation = 0;
    c.start = 0;
    c.length = 3840;
    song.playlist.push_back (c);
    ControlLane lane;
    lane.target = a.target;
    mergeRecordedAutomation (song, lane, { { 1000, 0.5f }, { 1200, 0.6f } }, 0, true);
    EXPECT_EQ (lane.automationIndex, 0);
    EXPECT_FALSE (lane.ownClip);
    const auto& pts = song.automations[0].points;
    EXPECT_EQ (ticksOf (pts), (std::vector<int64_t> { 0, 999, 1000, 1200, 1201, 3000 }));
    EXPECT_NEAR (pts[1].value, a.valueAt (999), 1e-6f);
    EXPECT_NEAR (pts[4].value, a.valueAt (1201), 1e-6f);
}

TEST (ControlRecording, PatternEventsKeepOnlyChanges)
{
    Song song;
    song.patterns.resize (1);
    ControlLane lane;
    lane.target.type = AutomationTarget::channelPan;
    mergeRecordedEvents (song, 0, lane, { { 0, 0.5f }, { 10, 0.5f }, { 20, 0.5f } }, 3840, 0);
    ASSERT_EQ (song.patterns[0].events.size(), 1u);
    EXPECT_EQ (song.patterns[0].events[0].points.size(), 1u);
    mergeRecordedEvents (song, 0, lane, { { 3840 + 100, 0.9f } }, 3840, 0); // wraps to 100; the old value resumes after it
    EXPECT_EQ (song.patterns[0].events[0].points.back().tick, 101);
    mergeRecordedEvents (song, 5, lane, { { 0, 0.5f } }, 3840, 0);
}
