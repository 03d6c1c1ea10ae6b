#include "model/Song.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
Marker sig (std::int64_t tick, int num, int den)
{
    Marker m;
    m.tick = tick;
    m.numerator = num;
    m.denominator = den;
    return m;
}

Marker actionMarker (std::int64_t tick, int action)
{
    Marker m;
    m.tick = tick;
    m.action = action;
    return m;
}
} // namespace

TEST (BarGrid, SignatureMarkers)
{
    Song s;
    s.addMarker (sig (7680, 3, 4));
    auto bars = s.loopRanges (0, 12000);
    ASSERT_EQ (bars.size(), 4u);
    EXPECT_EQ (bars[0], (BarSpan { 0, 3840, 1 }));
    EXPECT_EQ (bars[1], (BarSpan { 3840, 3840, 2 }));
    EXPECT_EQ (bars[2], (BarSpan { 7680, 2880, 3 }));
    EXPECT_EQ (bars[3], (BarSpan { 10560, 2880, 4 }));

    Song inside;
    inside.addMarker (sig (5000, 3, 4));
    auto b = inside.loopRanges (0, 8000);
    EXPECT_EQ (b[1], (BarSpan { 3840, 1160, 2 }));
    EXPECT_EQ (b[2].start, 5000);
    EXPECT_EQ (inside.loopRangeAt (-5), (BarSpan { 0, 3840, 1 }));
    EXPECT_EQ (inside.signatureAt (6000), (std::pair<int, int> { 3, 4 }));
    EXPECT_EQ (inside.signatureAt (100), (std::pair<int, int> { 4, 4 }));

    Song far; // skips ahead without markers
    EXPECT_EQ (far.loopRangeAt (3840 * 1000 + 5), (BarSpan { 3840 * 1000, 3840, 1001 }));
    EXPECT_EQ (far.barStartAt (4000), 3840);
}

TEST (Markers, ActionsAndNames)
{
    Song s;
    Marker m;
    setMarkerAction (s, m, 8);
    EXPECT_EQ (m.numerator, 4);
    EXPECT_EQ (m.denominator, 4);
    EXPECT_EQ (m.action, 0);
    setMarkerAction (s, m, 3);
    EXPECT_EQ (m.numerator, 0);
    EXPECT_EQ (m.action, 3);
    setMarkerAction (s, m, 20);
    EXPECT_EQ (m.action, 12);
    setMarkerAction (s, m, -1);
    EXPECT_EQ (m.action, 0);
    EXPECT_EQ (markerActionName (5), "Start");
    EXPECT_EQ (markerActionSymbol (5), "\u25B6");
    EXPECT_EQ (markerActionName (13), "");
}

TEST (Markers, Commands)
{
    Song s;
    EXPECT_EQ (s.addAutoMarker (960), 0);
    EXPECT_EQ (s.addAutoMarker (960), 0);
    EXPECT_EQ (s.markers().size(), 1u);
    EXPECT_EQ (s.addAutoMarker (100), 0);
    EXPECT_EQ (s.markers()[0].name, "Auto #2");
    s.addAutoMarker (5000);
    EXPECT_EQ (s.markers()[2].name, "Auto #3");

    Song loop;
    loop.placeLoopMarker (100);
    loop.placeLoopMarker (100);
    EXPECT_TRUE (loop.markers().empty());
    loop.placeLoopMarker (100);
    loop.placeLoopMarker (200);
    ASSERT_EQ (loop.markers().size(), 1u);
    EXPECT_EQ (loop.markers()[0].tick, 200);
    EXPECT_EQ (loop.markers()[0].action, 4);

    Song sigs;
    sigs.patterns.resize (1);
    sigs.playlist.push_back (Clip {});
    sigs.playlist[0].length = 38400;
    const auto& placed = sigs.addSignatureMarker (1000, 8000, 3, 4);
    EXPECT_EQ (placed.tick, 7680);
    EXPECT_EQ (placed.name, "4/4");
    ASSERT_EQ (sigs.markers().size(), 2u);
    EXPECT_EQ (sigs.markers()[0].tick, 960);
    EXPECT_EQ (sigs.markers()[0].name, "3/4");

    Song every;
    every.playlist.push_back (Clip {});
    every.playlist[0].length = 3840 * 5;
    every.addMarkersEvery (2);
    ASSERT_EQ (every.markers().size(), 3u);
    EXPECT_EQ (every.markers()[1].tick, 7680);
    EXPECT_EQ (every.markers()[1].name, "3");

    Song jump;
    jump.addJumpToNextBar (1000);
    ASSERT_EQ (jump.markers().size(), 2u);
    EXPECT_EQ (jump.markers()[0].action, 2);
    EXPECT_EQ (jump.markers()[1].tick, 4840);

    Song ml;
    ml.loopStart = 960;
    ml.loopEnd = 3840;
    ml.loopToMarkerLoop();
    ASSERT_EQ (ml.markers().size(), 2u);
    EXPECT_EQ (ml.markers()[0].action, 1);
    EXPECT_EQ (ml.markers()[1].tick, 3840);
    EXPECT_EQ (ml.loopEnd, 0);
}

TEST (Arrangements, SwitchAddRemove)
{
    Song s;
    Clip c;
    c.start = 960;
    s.playlist = { c };
    s.loopStart = 0;
    s.loopEnd = 960;
    s.addMarker (actionMarker (0, 5));
    EXPECT_EQ (s.addArrangement ("Copy", true), 1);
    EXPECT_EQ (s.playlist.size(), 1u);
    EXPECT_EQ (s.loopEnd, 960);
    EXPECT_EQ (s.markers().size(), 1u);
    EXPECT_EQ (s.arrangements[0].clips.size(), 1u);

    EXPECT_EQ (s.addArrangement ("Empty", false), 2);
    EXPECT_TRUE (s.playlist.empty());
    EXPECT_EQ (s.loopEnd, 0);

    s.switchArrangement (7);
    EXPECT_EQ (s.currentArrangement, 2);
    s.switchArrangement (0);
    EXPECT_EQ (s.playlist.size(), 1u);
    EXPECT_TRUE (s.arrangements[0].clips.empty());

    Song two;
    two.arrangements[0].name = "A";
    two.addArrangement ("B", false);
    two.switchArrangement (0);
    two.playlist = { c };
    two.removeArrangement (0);
    ASSERT_EQ (two.arrangements.size(), 1u);
    EXPECT_EQ (two.arrangements[0].name, "B");
    EXPECT_EQ (two.currentArrangement, 0);
    EXPECT_TRUE (two.playlist.empty());
    two.removeArrangement (0);
    EXPECT_EQ (two.arrangements.size(), 1u);

    Song none;
    none.arrangements.clear();
    none.addMarker (actionMarker (5, 0));
    EXPECT_EQ (none.arrangements.size(), 1u);
}

TEST (MarkerPlan, Build)
{
    Song s;
    s.playlist.push_back (Clip {});
    s.playlist[0].length = 7680;
    s.addMarker (actionMarker (0, 1));
    s.addMarker (actionMarker (3840, 0));
    s.addMarker (actionMarker (1920, 2));
    auto plan = buildMarkerPlan (s);
    ASSERT_EQ (plan.count, 2);
    // the loop region at 0 ends at the next marker (1920); the skip at 1920 lands on 3840
    EXPECT_EQ (plan.entries[0], (MarkerPlan::Entry { 1920, MarkerPlan::jump, 0 }));
    EXPECT_EQ (plan.entries[1], (MarkerPlan::Entry { 1920, MarkerPlan::jump, 3840 }));
    EXPECT_EQ (plan.songEnd, 7680);
    EXPECT_EQ (plan.start, -1);

    Song t;
    t.playlist = s.playlist;
    t.addMarker (actionMarker (0, 1));
    t.addMarker (actionMarker (3840, 0));
    auto p2 = buildMarkerPlan (t);
    ASSERT_EQ (p2.count, 1);
    EXPECT_EQ (p2.entries[0], (MarkerPlan::Entry { 3840, MarkerPlan::jump, 0 }));

    Song skip;
    skip.playlist = s.playlist;
    skip.addMarker (actionMarker (1920, 2));
    skip.addMarker (actionMarker (960, 5));
    skip.addMarker (actionMarker (0, 3)); // pause at 0 ignored
    auto p3 = buildMarkerPlan (skip);
    ASSERT_EQ (p3.count, 1);
    EXPECT_EQ (p3.entries[0], (MarkerPlan::Entry { 1920, MarkerPlan::jump, 7680 }));
    EXPECT_EQ (p3.start, 960);
    EXPECT_EQ (p3.restart, 960);
    skip.addMarker (actionMarker (480, 4));
    EXPECT_EQ (buildMarkerPlan (skip).restart, 480);

    Song many;
    many.playlist.push_back (Clip {});
    many.playlist[0].length = 1000000;
    for (int i = 0; i < 70; ++i)
        many.addMarker (actionMarker (1000 + i * 100, 3));
    auto p4 = buildMarkerPlan (many);
    EXPECT_EQ (p4.count, 64);
    EXPECT_EQ (p4.entries[63].tick, 1000 + 63 * 100);
}

TEST (MarkerPlan, Advance)
{
    MarkerPlan plan;
    plan.count = 2;
    plan.entries[0] = { 1000, MarkerPlan::jump, 0 };
    plan.entries[1] = { 2000, MarkerPlan::pause, 0 };

    auto st = MarkerPlan::advance (plan, 1000.0, 100, 1.0, -1.0); // entry at x is not fired again
    EXPECT_EQ (st.samples, 100);
    EXPECT_EQ (st.entry, nullptr);

    st = MarkerPlan::advance (plan, 900.0, 100, 1.0, -1.0); // entry at e fires
    EXPECT_EQ (st.entry, &plan.entries[0]);
    EXPECT_EQ (st.samples, 100);

    st = MarkerPlan::advance (plan, 950.0, 100, 1.0, -1.0);
    EXPECT_EQ (st.samples, 50);

    st = MarkerPlan::advance (plan, 950.0, 100, 1.0, 1000.0); // pending jump wins the tie
    EXPECT_TRUE (st.pendingJump);
    EXPECT_EQ (st.entry, nullptr);
    EXPECT_EQ (st.samples, 50);

    st = MarkerPlan::advance (plan, 950.0, 100, 1.0, 1020.0);
    EXPECT_FALSE (st.pendingJump);
    EXPECT_EQ (st.entry, &plan.entries[0]);

    st = MarkerPlan::advance (plan, 999.5, 1, 1.0, -1.0);
    EXPECT_EQ (st.samples, 1);
    EXPECT_EQ (MarkerPlan::advance (plan, 0.0, 0, 1.0, -1.0).samples, 0);
}

TEST (MarkerPlan, JumpTargets)
{
    Song s;
    EXPECT_EQ (s.jumpTarget (1000, 0), 1000);
    EXPECT_EQ (s.jumpTarget (1000, 1), 1920);
    EXPECT_EQ (s.jumpTarget (1000, 2), 3840);
    EXPECT_EQ (s.jumpTarget (1000, 3), 7680);
    EXPECT_EQ (s.jumpTarget (5000, 3), 7680);
    EXPECT_EQ (s.jumpTarget (8000, 4), 15360);
    EXPECT_EQ (s.jumpTarget (100, 5), 30720);
}
