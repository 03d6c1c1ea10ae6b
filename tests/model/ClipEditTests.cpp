#include "model/Song.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
Clip clip (std::int64_t start, std::int64_t length, int track = 0)
{
    Clip c;
    c.start = start;
    c.length = length;
    c.track = track;
    return c;
}

Marker at (std::int64_t tick)
{
    Marker m;
    m.tick = tick;
    return m;
}
} // namespace

TEST (ClipEdits, TrimAndSlide)
{
    Clip c = clip (1000, 500);
    c.offset = 100;
    c.trimStartTo (700, 1);
    EXPECT_EQ (c.start, 900);
    EXPECT_EQ (c.offset, 0);
    EXPECT_EQ (c.length, 600);

    Clip d = clip (1000, 500);
    d.offset = 2000;
    d.fadeIn = 400;
    d.trimStartTo (1300, 10000); // minimum larger than the clip: it can only extend left
    EXPECT_EQ (d.start, 1000);
    d.trimStartTo (1300, 100);
    EXPECT_EQ (d.start, 1300);
    EXPECT_EQ (d.length, 200);
    EXPECT_EQ (d.fadeIn, 200);
    d.reduceOffset (5000);
    EXPECT_EQ (d.offset, 0);
}

TEST (ClipEdits, InsertAndDeleteTime)
{
    std::vector<Clip> clips { clip (0, 3840), clip (5000, 100) };
    std::vector<Marker> markers { at (500), at (960), at (1920), at (3000) };
    shiftTimeline (clips, markers, 1000, 0);
    EXPECT_EQ (clips[1].start, 5000);
    shiftTimeline (clips, markers, 1000, 100);
    EXPECT_EQ (clips[0].start, 0);
    EXPECT_EQ (clips[1].start, 5100);
    EXPECT_EQ (markers[2].tick, 2020);

    std::vector<Clip> c2 { clip (0, 3840), clip (0, 960), clip (960, 960) };
    c2[0].fadeIn = 2000;
    std::vector<Marker> m2 { at (960), at (1920) };
    deleteTimeRange (c2, m2, 960, 1920);
    ASSERT_EQ (c2.size(), 3u);
    EXPECT_EQ (c2[0].length, 960);
    EXPECT_EQ (c2[0].fadeIn, 960);
    EXPECT_EQ (c2[1].start, 960);
    EXPECT_EQ (c2[1].length, 1920);
    EXPECT_EQ (c2[1].offset, 1920);
    EXPECT_EQ (c2[1].fadeIn, 1920);
    EXPECT_EQ (c2[2].length, 960); // ended exactly at the range start
    ASSERT_EQ (m2.size(), 1u);
    EXPECT_EQ (m2[0].tick, 960);
}

TEST (ClipEdits, RangesDuplicateRipple)
{
    std::vector<Clip> clips { clip (0, 100), clip (200, 100), clip (400, 100), clip (200, 50, 1) };
    EXPECT_EQ (clipsInRange (clips, 150, 250), (std::vector<int> { 1, 3 }));

    std::vector<int> sel;
    auto copies = duplicateClipRange (clips, 0, 300, sel);
    EXPECT_EQ (sel, (std::vector<int> { 0, 1, 3 }));
    EXPECT_EQ (copies, (std::vector<int> { 4, 5, 6 }));
    EXPECT_EQ (clips[5].start, 500);
    EXPECT_TRUE (duplicateClipRange (clips, 5, 5, sel).empty());

    std::vector<Clip> r { clip (0, 100), clip (200, 100), clip (400, 100), clip (400, 100, 1) };
    std::vector<int> del { 1, 0, 1, 9 };
    rippleDeleteClips (r, del);
    EXPECT_EQ (del, (std::vector<int> { 0, 1 }));
    ASSERT_EQ (r.size(), 2u);
    EXPECT_EQ (r[0].start, 200);
    EXPECT_EQ (r[1].start, 400);

    std::vector<Clip> rs { clip (0, 100), clip (100, 100), clip (300, 10, 1) };
    resizeClipRippling (rs, 0, 50);
    EXPECT_EQ (rs[1].start, 50);
    EXPECT_EQ (rs[2].start, 300);
}

TEST (ClipEdits, MoveChopOverlap)
{
    std::vector<Clip> clips { clip (0, 3840) };
    auto moved = moveTimeRange (clips, 960, 1920, -2000, false);
    ASSERT_EQ (clips.size(), 3u);
    ASSERT_EQ (moved.size(), 1u);
    EXPECT_EQ (clips[(size_t) moved[0]].start, 0);
    EXPECT_EQ (clips[(size_t) moved[0]].offset, 960);

    std::vector<Clip> cp { clip (0, 960) };
    auto copies = moveTimeRange (cp, 0, 960, 960, true);
    ASSERT_EQ (copies.size(), 1u);
    EXPECT_EQ (cp[1].start, 960);
    EXPECT_EQ (cp[0].start, 0);

    std::vector<Clip> ch { clip (100, 500) };
    EXPECT_TRUE (chopClipToGrid (ch, 0, 0).empty());
    EXPECT_EQ (chopClipToGrid (ch, 0, 240), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ (ch[0].length, 140);
    EXPECT_EQ (ch[1].start, 240);
    EXPECT_EQ (ch[2].start, 480);
    EXPECT_EQ (ch[2].length, 120);

    Clip cand = clip (50, 100);
    EXPECT_TRUE (clipOverlapsSame (ch, cand));
    cand.pattern = 3;
    EXPECT_FALSE (clipOverlapsSame (ch, cand));
}

TEST (ClipEdits, LocalTicks)
{
    Song s;
    s.patterns.resize (1);
    Clip c = clip (1000, 7680);
    stretchedClipsLoop = false;
    EXPECT_EQ (s.clipLocalTick (c, 5000), 4000);
    stretchedClipsLoop = true;
    EXPECT_EQ (s.clipLocalTick (c, 5000), 160);
    Clip bad = c;
    bad.pattern = 9;
    EXPECT_EQ (s.clipLocalTick (bad, 5000), 4000);

    EXPECT_EQ (s.patternPlayTick (5000.0, 3840), 1160);
    s.mode = 1;
    s.playlist = { c };
    EXPECT_EQ (s.patternPlayTick (5000.0, 3840), 160);
    EXPECT_EQ (s.patternPlayTick (500.0, 3840), 500);
}
