#include "model/edit/PatternClipMerge.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::edittest;

namespace
{
Song mergeSong()
{
    Song s;
    s.patterns = { pattern ("Intro"), pattern ("Verse"), pattern ("Outro") };
    s.patterns[1].notes = { note (0, 0), note (0, 960, 62), note (0, 1920, 64), note (0, 2880, 65) }; // one bar
    s.patterns[1].colour = 12;
    PatternEvents lane;
    lane.target = { AutomationTarget::channelVolume, 0, 0, 0 };
    lane.points = { { 0, 0.5f }, { 3000, 0.9f } };
    s.patterns[1].events = { lane };
    s.arrangements.push_back (Arrangement { "B" });
    s.arrangements[1].clips = { patternClip (2, 0, 0) };
    return s;
}

std::vector<std::int64_t> positions (const Pattern& p)
{
    std::vector<std::int64_t> r;
    for (const auto& n : p.notes)
        r.push_back (n.position);
    return r;
}
} // namespace

TEST (PatternClipMerge, TwoBarsBecomeOnePattern)
{
    auto s = mergeSong();
    s.playlist = { patternClip (1, 3, 3840), patternClip (1, 2, 7680), patternClip (0, 0, 0, 100) };

    int newClip = -1;
    EXPECT_EQ (pltracks::mergePatternClips (s, { 1, 0 }, &newClip), 0);
    ASSERT_EQ (s.patterns.size(), 4u);
    const auto& merged = s.patterns[2];
    EXPECT_EQ (merged.name, "Verse #2");
    EXPECT_EQ (merged.colour, 12u);
    EXPECT_EQ (positions (merged), (std::vector<std::int64_t> { 0, 960, 1920, 2880, 3840, 4800, 5760, 6720 }));
    ASSERT_EQ (merged.events.size(), 1u);
    EXPECT_EQ (merged.events[0].points.size(), 4u);

    ASSERT_EQ (s.playlist.size(), 2u);
    EXPECT_EQ (newClip, 1);
    const auto& clip = s.playlist[1];
    EXPECT_EQ (clip.pattern, 2);
    EXPECT_EQ (clip.start, 3840);
    EXPECT_EQ (clip.track, 3);
    EXPECT_EQ (clip.length, 7680);
    EXPECT_EQ (s.currentPattern, 2);
    EXPECT_EQ (s.arrangements[1].clips[0].pattern, 3); // later patterns follow in every arrangement
}

TEST (PatternClipMerge, OffsetsRepeatsAndCollisions)
{
    auto s = mergeSong();
    auto windowed = patternClip (1, 0, 1000, 960);
    windowed.offset = 960;
    auto repeated = patternClip (1, 1, 0, 7680);
    s.playlist = { windowed, repeated };

    EXPECT_EQ (pltracks::mergePatternClips (s, { 0, 1 }, nullptr), 0);
    const auto& merged = s.patterns[2];
    // the repeated clip plays the bar twice; the windowed one adds beat 2 at its own start
    EXPECT_EQ (positions (merged), (std::vector<std::int64_t> { 0, 960, 1000, 1920, 2880, 3840, 4800, 5760, 6720 }));

    // points landing on one tick keep the value of the clip that comes first
    auto t = mergeSong();
    t.patterns[1].events[0].points = { { 0, 0.25f } };
    t.playlist = { patternClip (1, 1, 0), patternClip (1, 0, 0) };
    ASSERT_EQ (pltracks::mergePatternClips (t, { 0, 1 }, nullptr), 0);
    EXPECT_EQ (t.patterns[2].events[0].points.size(), 1u);
}

TEST (PatternClipMerge, Refusals)
{
    auto s = mergeSong();
    s.playlist = { patternClip (1, 0, 0), audioClip (0, 0, 0) };
    const auto before = s;
    EXPECT_EQ (pltracks::mergePatternClips (s, { 0 }, nullptr), 1);
    EXPECT_EQ (pltracks::mergePatternClips (s, { 0, 1 }, nullptr), 2);
    EXPECT_EQ (s, before);
    EXPECT_EQ (pltracks::clipsOrAll (s, {}), (std::vector<int> { 0, 1 }));

    // a clip naming no pattern still counts for the span but adds no notes
    auto odd = mergeSong();
    odd.playlist = { patternClip (-3, 0, 0), patternClip (1, 0, 3840) };
    int clip = -1;
    EXPECT_EQ (pltracks::mergePatternClips (odd, { 0, 1 }, &clip), 0);
    EXPECT_EQ (odd.playlist[(size_t) clip].pattern, 0);
    EXPECT_EQ (odd.playlist[(size_t) clip].length, 7680);
    EXPECT_EQ (odd.patterns[0].notes.size(), 4u);
}

TEST (PatternClipMerge, AudioClipChannels)
{
    Song s;
    s.channels = { channel ("synth"), channel ("used"), channel ("noted"), channel ("unused") };
    for (int i = 1; i < 4; ++i)
        s.channels[(size_t) i].instrument = 6;
    s.arrangements.push_back (Arrangement { "B" });
    s.arrangements[1].clips = { audioClip (1, 0, 0) };
    s.patterns = { pattern ("p") };
    s.patterns[0].notes = { note (2, 0) };

    EXPECT_EQ (s.unusedAudioChannels(), std::vector<int> { 3 });
    EXPECT_EQ (s.audioClipCount (1), 1);
    EXPECT_EQ (s.purgeUnusedAudioChannels(), 1);
    EXPECT_EQ (s.channels.size(), 3u);

    Clip c = audioClip (0, 0, 0);
    EXPECT_FALSE (c.audioAltered());
    c.speed = 1.5;
    EXPECT_TRUE (c.audioAltered());
    c.speed = 1.0;
    c.pitch = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (c.audioAltered());
}

TEST (PatternClipMerge, StretchAudioClips)
{
    Song s;
    auto a = audioClip (0, 0, 0, 1000);
    a.offset = 100;
    a.fadeIn = 800;
    a.fadeOut = 600;
    s.playlist = { a, audioClip (0, 1, 5000, 500), audioClip (1, 2, 0, 300) };
    const auto before = s.playlist;

    s.stretchAudioClip (before, 0, 10, 2000, false);
    EXPECT_EQ (s.playlist[0].length, 2000);
    EXPECT_EQ (s.playlist[0].speed, 2.0);
    EXPECT_EQ (s.playlist[0].offset, 200);
    EXPECT_EQ (s.playlist[0].fadeIn, 800);
    EXPECT_EQ (s.playlist[0].fadeOut, 600);
    EXPECT_EQ (s.playlist[1].length, 1000); // same channel follows
    EXPECT_EQ (s.playlist[1].start, 5000);
    EXPECT_EQ (s.playlist[2].length, 300);

    s.playlist = before;
    s.stretchAudioClip (before, 0, 0, 500, true); // variants: only the dragged clip
    EXPECT_EQ (s.playlist[0].length, 500);
    EXPECT_EQ (s.playlist[0].fadeIn, 500);
    EXPECT_EQ (s.playlist[0].fadeOut, 0);
    EXPECT_EQ (s.playlist[1].length, 500);
}
