#include "audioedit/Document.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv::audioedit
{
namespace
{
Region at (std::int64_t start, std::int64_t end = -1)
{
    Region r;
    r.start = start;
    r.end = end < 0 ? start : end;
    return r;
}

Document ramp (std::int64_t length, int channels = 1)
{
    Document d;
    d.audio = silentAudio (channels, 44100.0, length);
    for (auto& c : d.audio.channels)
        for (size_t i = 0; i < c.size(); ++i)
            c[i] = (float) i;
    return d;
}

TEST (DocumentEdits, MarkersRegionsAndTheLoopFollowADeletion)
{
    auto d = ramp (1000);
    d.regions = { at (50, 150), at (100), at (150), at (150, 180), at (200), at (500) };
    d.loopStart = 300;
    d.loopEnd = 600;
    Range r { 200, 100 };
    deleteRange (d, r);
    EXPECT_EQ (r.start, 100);
    EXPECT_EQ (r.end, 200);
    EXPECT_EQ (d.audio.length(), 900);
    EXPECT_EQ (d.audio.channels[0][100], 200.0f);
    ASSERT_EQ (d.regions.size(), 4u);
    EXPECT_EQ (d.regions[0].start, 50);
    EXPECT_EQ (d.regions[0].end, 100);
    EXPECT_EQ (d.regions[1].start, 100);
    EXPECT_EQ (d.regions[2].start, 100); // the marker at 200
    EXPECT_EQ (d.regions[3].start, 400);
    EXPECT_EQ (d.loopStart, 200);
    EXPECT_EQ (d.loopEnd, 500);

    auto inside = ramp (1000);
    inside.loopStart = 100;
    inside.loopEnd = 150;
    Range around { 90, 160 };
    deleteRange (inside, around);
    EXPECT_EQ (inside.loopStart, -1);
}

TEST (DocumentEdits, InsertReplaceMixTrimAndResample)
{
    auto d = ramp (1000);
    d.regions = { at (100), at (101) };
    insertSilence (d, 100, 50);
    EXPECT_EQ (d.audio.length(), 1050);
    EXPECT_EQ (d.regions[0].start, 100);
    EXPECT_EQ (d.regions[1].start, 151);

    auto r = ramp (1000);
    r.regions = { at (150) };
    replaceRange (r, { 100, 200 }, silentAudio (1, 44100.0, 300), false);
    EXPECT_EQ (r.regions[0].start, 250);
    auto w = ramp (1000);
    w.regions = { at (150) };
    Range selection { 100, 200 };
    replaceWith (w, selection, silentAudio (1, 44100.0, 300));
    EXPECT_TRUE (w.regions.empty());

    auto mono = ramp (10);
    Audio stereo = silentAudio (2, 44100.0, 4);
    stereo.channels[0] = { 1, 1, 1, 1 };
    stereo.channels[1] = { 3, 3, 3, 3 };
    insertAudio (mono, 2, stereo);
    EXPECT_EQ (mono.audio.channels[0][2], 2.0f); // the average of the two
    Audio half = silentAudio (1, 22050.0, 100);
    insertAudio (mono, 0, half);
    EXPECT_EQ (mono.audio.length(), 14 + 200);

    auto mixed = ramp (1000, 2);
    mixAt (mixed.audio, 900, silentAudio (1, 44100.0, 200));
    EXPECT_EQ (mixed.audio.channels[1].size(), 1100u);

    auto t = ramp (1000);
    t.regions = { at (250) };
    Range keep { 200, 300 };
    trimToRange (t, keep);
    EXPECT_EQ (t.audio.length(), 100);
    EXPECT_EQ (t.regions[0].start, 50);
    EXPECT_EQ (t.audio.channels[0][0], 200.0f);

    auto s = ramp (44100);
    s.regions = { at (1001) };
    resample (s, 22050.0);
    EXPECT_EQ (s.audio.length(), 22050);
    EXPECT_EQ (s.regions[0].start, 501);
}

TEST (DocumentEdits, LevelAndChannelOperations)
{
    auto d = ramp (4, 2);
    applyGain (d, { 0, 0 }, 2.0f, 1.0f);
    EXPECT_EQ (d.audio.channels[0][3], 0.0f);
    EXPECT_EQ (d.audio.channels[1][3], 6.0f);

    auto r = ramp (300);
    r.regions = { at (120), at (110, 150), at (50, 150) };
    Range range { 100, 200 };
    reverseRange (r, range);
    EXPECT_EQ (r.audio.channels[0][100], 199.0f);
    ASSERT_EQ (r.regions.size(), 3u);
    EXPECT_EQ (r.regions[0].start, 50);
    EXPECT_EQ (r.regions[1].start, 150);
    EXPECT_EQ (r.regions[1].end, 190);
    EXPECT_EQ (r.regions[2].start, 180);

    auto dc = ramp (3);
    Range all {};
    removeDcOffset (dc, all);
    EXPECT_EQ (dc.audio.channels[0], (std::vector<float> { -1.0f, 0.0f, 1.0f }));
    invertPolarity (dc, {});
    EXPECT_EQ (dc.audio.channels[0][0], 1.0f);

    Audio three = silentAudio (3, 44100.0, 1);
    three.channels[0][0] = 1.0f;
    three.channels[1][0] = 3.0f;
    three.channels[2][0] = 100.0f;
    makeMono (three, 0);
    ASSERT_EQ (three.channels.size(), 1u);
    EXPECT_EQ (three.channels[0][0], 2.0f);
    makeStereo (three);
    EXPECT_EQ (three.channels.size(), 2u);

    std::vector<float> constant (100, 0.5f);
    for (float v : resampleSamples (constant, 37))
        EXPECT_NEAR (v, 0.5f, 1e-6);
    EXPECT_TRUE (resampleSamples (constant, 0).empty());
    EXPECT_EQ (resampleSamples ({}, 10), std::vector<float> (10, 0.0f));
    EXPECT_TRUE (resampleSamples (constant, 50, [] { return true; }).empty());
}
} // namespace
} // namespace kelv::audioedit
