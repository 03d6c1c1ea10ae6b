#include "model/edit/ChangeLabel.h"
#include "model/edit/InsertOps.h"

#include "EditTestSongs.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::edittest;

namespace
{
AutomationTarget target (std::uint8_t type, int a, int b = 0, int c = 0)
{
    return AutomationTarget { type, a, b, c };
}

Automation automationOf (const AutomationTarget& t)
{
    Automation a;
    a.target = t;
    return a;
}
} // namespace

TEST (InsertOps, InsertingRenumbersReferences)
{
    auto s = songWithInserts (5);
    s.mixer[4].name = "Keys";
    s.channels = { channel ("a", 4), channel ("b", 2), channel ("c", 0) };
    s.automations = { automationOf (target (AutomationTarget::mixerSend, 4, 3)),
                      automationOf (target (AutomationTarget::channelVolume, 4)) };
    s.automations[0].source[0] = 5;
    s.mixer[1].sends = { { 4, 0.5f } };
    EffectSlot slot;
    slot.sidechain = 3;
    slot.sendTransient = 5;
    EffectSlot nested;
    nested.sidechain2 = 4;
    slot.branches.push_back ({ { nested }, 1.0f });
    s.mixer[2].effects = { slot };
    s.playlistTracks.resize (1);
    s.playlistTracks[0].insert = 3;
    s.patterns = { pattern ("p") };
    s.patterns[0].events.push_back ({ target (AutomationTarget::effectParam, 3, 1, 2), {} });
    s.midiLinks.push_back ({});
    s.midiLinks[0].setTarget (target (AutomationTarget::mixerVolume, 2));

    EXPECT_EQ (s.insertMixerInserts (3, 2), 2);
    ASSERT_EQ (s.mixer.size(), 8u);
    EXPECT_EQ (s.channels[0].mixer, 6);
    EXPECT_EQ (s.channels[1].mixer, 2);
    EXPECT_EQ (s.channels[2].mixer, 0);
    EXPECT_EQ (s.automations[0].target.a, 6);
    EXPECT_EQ (s.automations[0].target.b, 5);
    EXPECT_EQ (s.automations[0].source[0], 7);
    EXPECT_EQ (s.automations[1].target.a, 4); // a channel target is no insert reference
    EXPECT_EQ (s.mixer[1].sends[0].target, 6);
    EXPECT_EQ (s.mixer[2].effects[0].sidechain, 5);
    EXPECT_EQ (s.mixer[2].effects[0].sendTransient, 7);
    EXPECT_EQ (s.mixer[2].effects[0].branches[0].chain[0].sidechain2, 6);
    EXPECT_EQ (s.playlistTracks[0].insert, 5);
    EXPECT_EQ (s.patterns[0].events[0].target.a, 5);
    EXPECT_EQ (s.midiLinks[0].a, 2);
    EXPECT_EQ (s.mixer[3].name, "Insert 3");
    EXPECT_EQ (s.mixer[5].name, "Insert 5"); // the old default-named insert 3
    EXPECT_EQ (s.mixer[6].name, "Keys");
}

TEST (InsertOps, InsertLimits)
{
    auto full = songWithInserts (500);
    EXPECT_EQ (full.insertMixerInserts (3, 1), 0);
    EXPECT_EQ (full.insertsAvailable(), 0);

    auto almost = songWithInserts (498);
    EXPECT_EQ (almost.insertMixerInserts (10, 5), 2);

    auto s = songWithInserts (2);
    EXPECT_EQ (s.insertMixerInserts (0, 1), 0);
    EXPECT_TRUE (s.insertMixerInsert (3));
    EXPECT_EQ (s.mixer[3].name, "Insert 3");
    EXPECT_EQ (s.insertsAvailable(), 497);
}

TEST (InsertOps, DeleteMovesLaterInsertsUp)
{
    auto s = songWithInserts (4);
    s.channels = { channel ("a", 2), channel ("b", 3) };
    s.mixer[1].sends = { { 2, 0.7f }, { 3, 0.6f } };
    s.automations = { automationOf (target (AutomationTarget::mixerVolume, 2)) };
    s.playlistTracks.resize (1);
    s.playlistTracks[0].mode = 1;
    s.playlistTracks[0].insert = 2;

    EXPECT_FALSE (s.deleteMixerInsert (0));
    EXPECT_TRUE (s.deleteMixerInsert (2));
    EXPECT_EQ (s.mixer.size(), 5u);
    EXPECT_EQ (s.channels[0].mixer, 0);
    EXPECT_EQ (s.channels[1].mixer, 2);
    ASSERT_EQ (s.mixer[1].sends.size(), 1u);
    EXPECT_EQ (s.mixer[1].sends[0].target, 2);
    EXPECT_EQ (s.automations[0].target.a, 4);
    EXPECT_EQ (s.playlistTracks[0].mode, 0);
    EXPECT_EQ (s.playlistTracks[0].insert, -1);
    EXPECT_EQ (s.mixer[2].name, "Insert 2");
    EXPECT_EQ (s.mixer[4].name, "Insert 4");
    EXPECT_TRUE (s.mixer[4].sends.empty());
}

TEST (InsertOps, DeletingANamedInsertLabelsTheStep)
{
    auto before = songWithInserts (4);
    before.mixer[2].name = "Bass";
    before.mixer[3].name = "Drums";

    auto after = before;
    after.deleteMixerInsert (2);
    EXPECT_STREQ (describeSongChange (before, after).text, "Move inserts");

    before.channels = { channel ("Bass gtr", 3) };
    after = before;
    after.deleteMixerInsert (2);
    EXPECT_STREQ (describeSongChange (before, after).text, "Channel: {0}");
}

TEST (InsertOps, SwapAndMove)
{
    auto s = songWithInserts (5);
    s.mixer[4].name = "Four";
    s.channels = { channel ("a", 2), channel ("b", 4) };

    std::vector<int> edge { 3, 1 };
    EXPECT_FALSE (s.moveInserts (edge, -1));
    EXPECT_EQ (edge, (std::vector<int> { 1, 3 }));

    std::vector<int> sel { 2, 3 };
    EXPECT_TRUE (s.moveInserts (sel, 1));
    EXPECT_EQ (sel, (std::vector<int> { 3, 4 }));
    EXPECT_EQ (s.mixer[2].name, "Four");
    EXPECT_EQ (s.mixer[3].name, "Insert 3");
    EXPECT_EQ (s.channels[0].mixer, 3);
    EXPECT_EQ (s.channels[1].mixer, 2);
}

TEST (InsertOps, TrimAndValidInsert)
{
    auto s = songWithInserts (5);
    s.channels = { channel ("a", 2) };
    EXPECT_EQ (s.trimUnusedInserts (0), 3);
    EXPECT_EQ (s.mixer.size(), 3u);

    Song empty;
    EXPECT_EQ (empty.validInsert (3), 3);
    EXPECT_EQ (empty.mixer.size(), 4u);
    EXPECT_EQ (empty.mixer[3].name, "Insert 3");
    EXPECT_EQ (empty.validInsert (900), 500);
}

TEST (InsertOps, NamesAndLinks)
{
    auto s = songWithInserts (10);
    s.mixer[7].name.clear();
    EXPECT_EQ (s.insertName (0), "Master");
    EXPECT_EQ (s.insertName (7), "Insert 7");
    EXPECT_EQ (s.insertName (99), "Master");
    EXPECT_TRUE (s.hasDefaultInsertName (7));
    EXPECT_FALSE (s.hasDefaultInsertName (11));

    s.channels = { channel ("a"), channel ("b"), channel ("c") };
    EXPECT_EQ (s.linkChannelsToInserts ({ 0, 1, 99 }, 10, true), (std::vector<int> { 10, 11, 0 }));
    EXPECT_EQ (s.mixer.size(), 12u);
    EXPECT_EQ (s.mixer[11].name, "Insert 11");
    EXPECT_EQ (s.linkChannelsToInserts ({ 0, 1 }, 80, false), (std::vector<int> { 11, 11 }));

    auto full = songWithInserts (500);
    full.channels = { channel ("a"), channel ("b") };
    EXPECT_EQ (full.linkChannelsToInserts ({ 0, 1 }, 500, true), (std::vector<int> { 500, 500 }));

    s.setChannelInsert (2, 20);
    EXPECT_EQ (s.channels[2].mixer, 20);
    EXPECT_EQ (s.channelsRoutedTo (11), (std::vector<int> { 0, 1 }));
}

TEST (InsertOps, ResetsAndLayout)
{
    auto s = songWithInserts (5);
    s.mixer[0].volume = 0.2f;
    s.mixer[0].eq[0] = 5.0f;
    s.mixer[0].name = "Main";
    s.resetInserts ({ 0 });
    EXPECT_EQ (s.mixer[0].volume, 0.8f);
    EXPECT_EQ (s.mixer[0].eq[0], 0.0f);
    EXPECT_EQ (s.mixer[0].name, "Main");

    s.mixer[3].latencyMs = std::numeric_limits<float>::quiet_NaN();
    s.mixer[4].latencyMs = 2.0f;
    EXPECT_EQ (s.resetManualLatencies(), 2);

    s.setDock ({ 5, 0 }, 0);
    EXPECT_EQ (s.insertDisplayOrder(), (std::vector<int> { 0, 5, 1, 2, 3, 4 }));

    // with the master in the middle dock, a group never reaches past it
    s.setDock ({ 0 }, 1);
    EXPECT_EQ (s.insertGroupOf (1), (std::vector<int> { 1, 2, 3, 4 }));
    s.setSeparator ({ 3 }, true);
    EXPECT_EQ (s.insertGroupOf (4), (std::vector<int> { 3, 4 }));
    EXPECT_EQ (s.insertGroupOf (2), (std::vector<int> { 1, 2 }));

    s.mixer[3].colour = 0xff112233;
    EXPECT_EQ (s.autoColourInsertGroup (3), 1);
    EXPECT_EQ (s.mixer[4].colour, 0xff112233u);

    auto g = songWithInserts (5);
    g.mixer[2].colour = 9;
    g.mixer[2].name = "Lead";
    g.mixer[3].name.clear();
    g.insertGroupMembers ({ 2, 3 }, 2);
    EXPECT_TRUE (g.mixer[2].separator);
    EXPECT_TRUE (g.mixer[4].separator);
    EXPECT_FALSE (g.mixer[3].separator);
    EXPECT_EQ (g.mixer[3].colour, 9u);
    EXPECT_EQ (g.mixer[3].name, "Lead");
}
