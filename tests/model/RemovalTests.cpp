#include "model/Song.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
Clip patternClip (int pattern)
{
    Clip c;
    c.pattern = pattern;
    return c;
}
} // namespace

TEST (RemovePattern, OnlyPattern)
{
    Song s;
    s.patterns.resize (1);
    s.patterns[0].name = "x";
    s.removePattern (0);
    ASSERT_EQ (s.patterns.size(), 1u);
    EXPECT_EQ (s.patterns[0].name, "Pattern 1");
    EXPECT_EQ (s.currentPattern, 0);
    s.removePattern (3);
    EXPECT_EQ (s.patterns.size(), 1u);
}

TEST (RemovePattern, RenumbersEverywhere)
{
    Song s;
    s.patterns.resize (5);
    s.currentPattern = 4;
    s.arrangements.emplace_back();
    Clip audio;
    audio.kind = Clip::audioClip;
    audio.pattern = 4;
    s.playlist = { patternClip (2), patternClip (3), patternClip (4), audio };
    s.arrangements[1].clips = { patternClip (2), patternClip (4) };
    s.blocks = { { 2, 0 }, { 3, 0 } };
    s.channels.resize (2);
    s.channels[0].loopSprouter.pattern = 2;
    s.channels[1].loopSprouter.pattern = 3;

    s.removePattern (2);
    EXPECT_EQ (s.currentPattern, 3);
    ASSERT_EQ (s.playlist.size(), 3u);
    EXPECT_EQ (s.playlist[0].pattern, 2);
    EXPECT_EQ (s.playlist[1].pattern, 3);
    EXPECT_EQ (s.playlist[2].pattern, 4); // audio clip untouched
    ASSERT_EQ (s.arrangements[1].clips.size(), 1u);
    EXPECT_EQ (s.arrangements[1].clips[0].pattern, 3);
    ASSERT_EQ (s.blocks.size(), 1u);
    EXPECT_EQ (s.blocks[0].pattern, 2);
    EXPECT_EQ (s.channels[0].loopSprouter.pattern, -1);
    EXPECT_EQ (s.channels[1].loopSprouter.pattern, 2);

    s.currentPattern = 3;
    s.removePattern (3);
    EXPECT_EQ (s.currentPattern, 2);
}

TEST (RemoveChannel, RenumbersEverything)
{
    using T = AutomationTarget;
    Song s;
    s.channels.resize (3);
    s.channels[2].layer.children = { 0, 2 };
    s.patterns.resize (1);
    Note a, b, c;
    a.channel = 0;
    b.channel = 1;
    c.channel = 2;
    s.patterns[0].notes = { a, b, c };
    s.patterns[0].channelLoops = { { 1, 4 }, { 2, 8 } };
    s.patterns[0].events.push_back ({ { T::channelPan, 2 }, {} });
    Clip audio;
    audio.kind = Clip::audioClip;
    audio.channel = 1;
    Clip audio2 = audio;
    audio2.channel = 2;
    s.playlist = { audio, audio2 };
    s.automations.resize (3);
    s.automations[0].target = { T::channelVolume, 1 };
    s.automations[1].target = { T::channelVolume, 2 };
    s.automations[2].target = { T::mixerVolume, 1 };
    s.automations[2].source[3] = 1;
    s.midiLinks = { MidiLink { 7, -1, T::channelVolume, 1, 0, 0 }, MidiLink { 8, -1, T::channelVolume, 2, 0, 0 } };
    s.initialValues = { { { T::channelVolume, 1 }, 0.5f } };
    s.playlistTracks.resize (2);
    s.playlistTracks[0].mode = 2;
    s.playlistTracks[0].channel = 1;
    s.playlistTracks[0].insert = 4;
    s.playlistTracks[1].mode = 1;
    s.playlistTracks[1].channel = 1;
    s.playlistTracks[1].insert = 5;

    s.removeChannel (1);
    ASSERT_EQ (s.channels.size(), 2u);
    ASSERT_EQ (s.patterns[0].notes.size(), 2u);
    EXPECT_EQ (s.patterns[0].notes[1].channel, 1);
    ASSERT_EQ (s.patterns[0].channelLoops.size(), 1u);
    EXPECT_EQ (s.patterns[0].channelLoops[0].channel, 1);
    EXPECT_EQ (s.patterns[0].events[0].target.a, 1);
    ASSERT_EQ (s.playlist.size(), 1u);
    EXPECT_EQ (s.playlist[0].channel, 1);
    EXPECT_EQ (s.automations[0].target.type, T::none);
    EXPECT_EQ (s.automations[1].target.a, 1);
    EXPECT_EQ (s.automations[2].target.type, T::none); // its controller channel is gone
    EXPECT_EQ (s.automations[2].source[3], -1);
    ASSERT_EQ (s.midiLinks.size(), 1u);
    EXPECT_EQ (s.midiLinks[0].a, 1);
    EXPECT_TRUE (s.initialValues.empty());
    EXPECT_EQ (s.playlistTracks[0].mode, 0);
    EXPECT_EQ (s.playlistTracks[0].insert, -1);
    EXPECT_EQ (s.playlistTracks[1].mode, 1);
    EXPECT_EQ (s.playlistTracks[1].channel, -1);
    EXPECT_EQ (s.playlistTracks[1].insert, 5);

    s.removeChannel (0);
    EXPECT_EQ (s.channels[0].layer.children, (std::vector<std::int32_t> { 0 }));
}

TEST (RemoveChannel, MergeMidiLinks)
{
    const std::vector<MidiLink> primary { MidiLink { 7, -1, 1, 0, 0, 0 } };
    const std::vector<MidiLink> extra { MidiLink { 7, 3, 2, 0, 0, 0 }, MidiLink { 9, 3, 0, 0, 0, 0 },
                                        MidiLink { 10, 3, 1, 0, 0, 0 }, MidiLink { 11, 3, 2, 1, 0, 0 } };
    auto merged = mergeMidiLinks (primary, extra);
    ASSERT_EQ (merged.size(), 2u);
    EXPECT_EQ (merged[1].controller, 11);
}
