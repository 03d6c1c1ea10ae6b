#include "model/edit/ChannelOps.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::edittest;

namespace
{
std::vector<std::string> names (const Song& s)
{
    std::vector<std::string> result;
    for (const auto& c : s.channels)
        result.push_back (c.name);
    return result;
}

/** Three channels with a reference of every kind naming each, plus -1 values that must stay. */
Song referenceSong()
{
    Song s;
    s.channels = { channel ("A"), channel ("B"), channel ("C") };
    s.channels[0].layer.children = { 2 };
    s.patterns = { pattern ("p") };
    s.patterns[0].notes = { note (0, 0), note (1, 0), note (2, 0) };
    s.patterns[0].channelLoops = { { 2, 4 } };
    s.patterns[0].events.push_back ({ { AutomationTarget::channelPan, 1, 0, 0 }, {} });
    s.playlist = { audioClip (2, 0, 0) };
    s.arrangements.push_back (Arrangement { "B" });
    s.arrangements[1].clips = { audioClip (1, 0, 0) };

    Automation a;
    a.target = { AutomationTarget::channelParam, 2, 0, 5 };
    a.source[3] = 1;
    Automation none;
    none.target = { AutomationTarget::channelVolume, -1, 0, 0 };
    s.automations = { a, none };

    MidiLink link;
    link.setTarget ({ AutomationTarget::channelVolume, 0, 0, 0 });
    s.midiLinks = { link };
    s.initialValues = { InitialValue { { AutomationTarget::channelPan, 2, 0, 0 }, 0.5f } };
    s.playlistTracks.resize (2);
    s.playlistTracks[0].channel = 1;
    return s;
}
} // namespace

TEST (ChannelOps, SortOrders)
{
    Song s;
    s.channels = { channel ("drums2"), channel ("Drums"), channel ("bass") };
    EXPECT_EQ (channelSortOrder (s, ChannelSort::byName), (std::vector<int> { 2, 1, 0 }));

    Song c;
    c.channels = { channel ("none"), channel ("grey"), channel ("blue"), channel ("red"), channel ("pink") };
    c.channels[1].colour = 0xff808080;
    c.channels[2].colour = 0xff0000ff;
    c.channels[3].colour = 0xffff0000;
    c.channels[4].colour = 0xffff0020; // a red just below 360 degrees sorts first
    EXPECT_EQ (channelSortOrder (c, ChannelSort::byColour), (std::vector<int> { 4, 3, 2, 1, 0 }));

    Song m;
    m.channels = { channel ("m", 0), channel ("x", 3), channel ("y", 1), channel ("z", 3) };
    EXPECT_EQ (channelSortOrder (m, ChannelSort::byInsert), (std::vector<int> { 2, 1, 3, 0 }));
    EXPECT_EQ (channelSortOrder (m, (ChannelSort) 9), (std::vector<int> { 0, 1, 2, 3 }));
}

TEST (ChannelOps, ReorderRemapsEveryReference)
{
    auto s = referenceSong();
    s.reorderChannels ({ 2, 0, 1 }); // C, A, B
    EXPECT_EQ (names (s), (std::vector<std::string> { "C", "A", "B" }));

    std::vector<int> noteChannels;
    for (const auto& n : s.patterns[0].notes)
        noteChannels.push_back (n.channel);
    EXPECT_EQ (noteChannels, (std::vector<int> { 1, 2, 0 }));
    EXPECT_EQ (s.patterns[0].channelLoops[0].channel, 0);
    EXPECT_EQ (s.patterns[0].events[0].target.a, 2);
    EXPECT_EQ (s.playlist[0].channel, 0);
    EXPECT_EQ (s.arrangements[1].clips[0].channel, 2);
    EXPECT_EQ (s.automations[0].target.a, 0);
    EXPECT_EQ (s.automations[0].source[3], 2);
    EXPECT_EQ (s.automations[1].target.a, -1);
    EXPECT_EQ (s.midiLinks[0].a, 1);
    EXPECT_EQ (s.initialValues[0].target.a, 0);
    EXPECT_EQ (s.channels[1].layer.children, std::vector<std::int32_t> { 0 });
    EXPECT_EQ (s.playlistTracks[0].channel, 2);
    EXPECT_EQ (s.playlistTracks[1].channel, -1);

    const auto before = s;
    s.reorderChannels ({ 0, 0, 1 });
    s.reorderChannels ({ 0, 1 });
    EXPECT_EQ (s, before);
}

TEST (ChannelOps, MoveInsertAndClone)
{
    Song s;
    s.channels = { channel ("0"), channel ("1"), channel ("2"), channel ("3"), channel ("4") };
    std::vector<int> sel { 3, 1 };
    EXPECT_TRUE (s.moveChannels (sel, -1));
    EXPECT_EQ (names (s), (std::vector<std::string> { "1", "0", "3", "2", "4" }));
    EXPECT_EQ (sel, (std::vector<int> { 0, 2 }));
    EXPECT_FALSE (s.moveChannels (sel, -1));

    auto r = referenceSong();
    EXPECT_EQ (r.insertChannel (-3, channel ("New")), 0);
    EXPECT_EQ (r.patterns[0].notes[0].channel, 1);

    EXPECT_EQ (r.cloneChannel (3), 4);
    EXPECT_EQ (r.channels[4].name, "C #2");
    EXPECT_EQ (r.cloneChannel (9), -1);
}

TEST (ChannelOps, AddRouted)
{
    auto s = songWithInserts (6);
    s.channels = { channel ("Kick") };

    EXPECT_EQ (addChannelRouted (s, channel ("Kick"), 5), 1);
    EXPECT_EQ (s.channels[1].name, "Kick #2");
    EXPECT_EQ (s.mixer[5].name, "Kick #2");
    EXPECT_EQ (s.channels[1].mixer, 5);

    s.mixer[4].name = "Custom";
    addChannelRouted (s, channel ("Pad"), 4);
    EXPECT_EQ (s.mixer[4].name, "Custom");

    const auto claimed = addChannelRouted (s, channel ("Kick"), -1);
    EXPECT_EQ (s.channels[(size_t) claimed].name, "Kick");
    EXPECT_GT (s.channels[(size_t) claimed].mixer, 0);
}

TEST (ChannelOps, RemoveAndUnused)
{
    auto s = referenceSong();
    s.channels.push_back (channel ("D"));
    std::vector<int> list { 3, 1, 3 };
    EXPECT_EQ (s.removeChannels (list), 2);
    EXPECT_EQ (names (s), (std::vector<std::string> { "A", "C" }));

    Song u;
    u.channels = { channel ("layer"), channel ("child"), channel ("free"), channel ("clip"), channel ("ctl") };
    u.channels[0].instrument = 43;
    u.channels[0].layer.children = { 1 };
    u.patterns = { pattern ("p") };
    u.patterns[0].notes = { note (0, 0) };
    u.arrangements[0].clips = { audioClip (3, 0, 0) };
    Automation a;
    a.source[3] = 4;
    u.automations = { a };
    EXPECT_EQ (u.unusedChannels(), std::vector<int> { 2 });
}

TEST (ChannelOps, SelectionValue)
{
    ChannelSelection sel;
    sel.selectOnly (3);
    sel.toggle (1);
    EXPECT_EQ (sel.items, (std::vector<int> { 1, 3 }));
    sel.toggle (3);
    sel.toggle (1); // the last one stays
    EXPECT_EQ (sel.items, std::vector<int> { 1 });
    sel.extendTo (4);
    EXPECT_EQ (sel.items, (std::vector<int> { 1, 2, 3, 4 }));
    EXPECT_TRUE (sel.contains (2));
    sel.clampTo (1);
    EXPECT_EQ (sel.items, std::vector<int> { 0 });
    EXPECT_EQ (sel.anchor, 0);
    sel.selectAll (0);
    EXPECT_TRUE (sel.items.empty());
}

TEST (ChannelOps, FreeInserts)
{
    Song s;
    s.channels = { channel ("Kick"), channel ("Bass") };
    s.channels[1].colour = 0xff123456;
    EXPECT_EQ (s.routeChannelsToFreeInserts ({ 0, 1, 7 }), (std::vector<int> { 1, 2, 0 }));
    EXPECT_EQ (s.mixer.size(), 3u);
    EXPECT_EQ (s.mixer[2].name, "Bass");
    EXPECT_EQ (s.mixer[2].colour, 0xff123456u);

    auto t = songWithInserts (4);
    t.mixer[1].effects.emplace_back();
    t.mixer[3].sends = { { 2, 1.0f } };
    EXPECT_FALSE (t.insertIsFree (1));
    EXPECT_FALSE (t.insertIsFree (2));
    EXPECT_TRUE (t.insertIsFree (3));
    EXPECT_FALSE (t.insertIsFree (0));

    auto full = songWithInserts (500);
    full.channels = { channel ("a") };
    for (int i = 1; i <= 500; ++i)
        full.mixer[(size_t) i].effects.emplace_back();
    EXPECT_EQ (full.routeChannelsToFreeInserts ({ 0 }), std::vector<int> { 0 });
    EXPECT_EQ (full.channels[0].mixer, 0);
}

TEST (ChannelOps, CarrySettings)
{
    Song s;
    s.channels = { channel ("Old", 4) };
    s.channels[0].volume = 0.3f;
    s.channels[0].colour = 0;
    auto replacement = channel ("New", 0);
    replacement.colour = 77;
    replacement.instrument = 5;
    EXPECT_TRUE (s.carryChannelSettings (0, replacement));
    EXPECT_EQ (s.channels[0].name, "New");
    EXPECT_EQ (s.channels[0].mixer, 4);
    EXPECT_EQ (s.channels[0].volume, 0.3f);
    EXPECT_EQ (s.channels[0].colour, 77u);
    EXPECT_EQ (s.channels[0].instrument, 5);
    EXPECT_FALSE (s.carryChannelSettings (3, replacement));
}

TEST (ChannelOps, NoteClipboard)
{
    Pattern p;
    p.notes = { note (3, 0), note (5, 240, 67), note (4, 480) };
    p.channelLoops = { { 5, 2 } };
    const auto clip = p.copyChannelNotes ({ 5, 3 }, 10);
    ASSERT_EQ (clip.size(), 7u);
    EXPECT_TRUE (clip[0].copied);
    EXPECT_FALSE (clip[1].copied);
    EXPECT_TRUE (clip[2].hasLoop);
    EXPECT_EQ (clip[2].notes[0].channel, 0);

    Pattern q;
    q.notes = { note (8, 0, 50), note (9, 0), note (10, 960) };
    EXPECT_TRUE (q.pasteChannelNotes (clip, { 8 }, 12));
    std::vector<std::pair<int, int>> result;
    for (const auto& n : q.notes)
        result.push_back ({ n.channel, n.key });
    EXPECT_EQ (result, (std::vector<std::pair<int, int>> { { 9, 60 }, { 8, 60 }, { 10, 67 } }));
    EXPECT_EQ (q.channelLoops, (std::vector<ChannelLoop> { { 10, 2 } }));

    EXPECT_FALSE (q.pasteChannelNotes (clip, { 20 }, 12));
    EXPECT_TRUE (p.removeChannelNotes ({ 3 }));
    EXPECT_FALSE (p.removeChannelNotes ({ 3 }));
}
