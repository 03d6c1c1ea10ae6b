#include "model/Song.h"

#include <gtest/gtest.h>

using namespace kelv;

TEST (Nodalize, Channel)
{
    using T = AutomationTarget;
    Song s;
    s.channels.resize (2);
    s.channels[0].instrument = 5;
    s.channels[0].sample = "kick.wav";
    s.channels[0].mixer = 3;
    s.channels[0].volume = 0.5f;
    s.automations.resize (3);
    s.automations[0].target = { T::channelParam, 0, 0, 5 };
    s.automations[1].target = { T::channelParam, 0, 0, 5 };
    s.automations[2].target = { T::channelParam, 0, 0, 7 };
    s.initialValues = { { { T::channelVolume, 0 }, 0.3f } };

    ASSERT_TRUE (s.nodalizeChannel (0));
    const auto& c = s.channels[0];
    EXPECT_EQ (c.instrument, 41);
    EXPECT_TRUE (c.sample.empty());
    EXPECT_EQ (c.mixer, 3);
    EXPECT_EQ (c.volume, 0.5f);
    ASSERT_EQ (c.patcher.nodes.size(), 1u);
    const auto& node = c.patcher.nodes[0];
    EXPECT_EQ (node.kind, PatchNode::channelNode);
    EXPECT_EQ (node.channel.instrument, 5);
    EXPECT_EQ (node.channel.sample, "kick.wav");
    EXPECT_EQ (node.channel.mixer, 0);
    EXPECT_FLOAT_EQ (node.channel.volume, 0.78f);
    EXPECT_EQ (node.x, 260.0f);
    ASSERT_EQ (c.patcher.wires.size(), 2u);
    EXPECT_EQ (c.patcher.wires[0].kind, 1);
    EXPECT_EQ (c.patcher.wires[0].from, -1);
    EXPECT_EQ (c.patcher.wires[1].to, -2);
    ASSERT_EQ (c.patcher.published.size(), 2u);
    EXPECT_EQ (c.patcher.published[0].pin, 5);
    EXPECT_EQ (s.automations[0].target.c, 0);
    EXPECT_EQ (s.automations[1].target.c, 0);
    EXPECT_EQ (s.automations[2].target.c, 1);
    EXPECT_EQ (s.initialValues[0].target.type, T::channelVolume);

    for (int kind : { 6, 8, 40, 41, 43, 44, 45, 46 })
    {
        s.channels[1].instrument = (std::uint8_t) kind;
        EXPECT_FALSE (s.nodalizeChannel (1)) << kind;
    }
    s.channels[1].instrument = 48;
    EXPECT_TRUE (s.canNodalizeChannel (1));
    EXPECT_FALSE (s.canNodalizeChannel (5));
}

TEST (Nodalize, Slots)
{
    using T = AutomationTarget;
    Song s;
    s.mixer = makeMixerInserts (5);
    auto& fx = s.mixer[1].effects;
    fx.resize (4);
    fx[0].kind = 1;
    fx[0].sidechain = 3;
    fx[1].kind = 2;
    fx[2].kind = 3;
    fx[2].sidechain = 4;
    fx[3].kind = 84;
    fx[3].params[3] = 0.004f; // a send to insert 2
    EXPECT_EQ (s.slotOrder (1), (std::vector<int> { 0, 1 }));
    EXPECT_FALSE (s.canNodalizeSlot (1, 3));
    EXPECT_EQ (s.nodalizeSlots (1, 3, false), -1);

    s.automations.resize (4);
    s.automations[0].target = { T::effectParam, 1, 1, 7 };
    s.automations[1].target = { T::effectMix, 1, 0 };
    s.automations[2].target = { T::effectParam, 1, 3, 2 };
    s.automations[3].target = { T::mixerVolume, 2 };
    s.automations[3].source = { 1, 0, 0, -1 };
    s.midiLinks = { MidiLink { 7, -1, T::effectMix, 1, 1, 0 } };

    EXPECT_EQ (s.nodalizeSlots (1, 0, true), 0);
    const auto& after = s.mixer[1].effects;
    ASSERT_EQ (after.size(), 3u);
    EXPECT_EQ (after[0].kind, 91);
    EXPECT_EQ (after[0].sidechain, 3);
    EXPECT_EQ (after[1].kind, 3);
    EXPECT_EQ (after[2].kind, 84);
    const auto& doc = after[0].patcher;
    ASSERT_EQ (doc.nodes.size(), 2u);
    EXPECT_EQ (doc.nodes[0].effect.sidechain, -1);
    EXPECT_EQ (doc.nodes[1].x, 500.0f);
    EXPECT_EQ (doc.io[2], 720.0f);
    bool sideWire = false;
    for (auto& w : doc.wires)
        sideWire = sideWire || (w.from == -1 && w.fromPin == 1 && w.to == 0 && w.toPin == 1);
    EXPECT_TRUE (sideWire);
    EXPECT_EQ (doc.wires.back().to, -2);

    EXPECT_EQ (s.automations[0].target, (AutomationTarget { T::effectParam, 1, 0, 0 }));
    EXPECT_EQ (doc.published[0].node, 1);
    EXPECT_EQ (doc.published[0].pin, 7);
    EXPECT_EQ (s.automations[1].target.type, T::none);
    EXPECT_EQ (s.automations[2].target.b, 2);
    EXPECT_EQ (s.automations[3].target.type, T::none);
    EXPECT_EQ (s.automations[3].source[0], -1);
    EXPECT_TRUE (s.midiLinks.empty());
}
