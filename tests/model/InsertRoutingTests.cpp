#include "model/Song.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
Song mixerOf (int inserts)
{
    Song s;
    s.mixer = makeMixerInserts (inserts);
    return s;
}

EffectSlot slotOfKind (int kind)
{
    EffectSlot e;
    e.kind = (std::uint8_t) kind;
    return e;
}
} // namespace

TEST (InsertRouting, SlotTargets)
{
    auto send = slotOfKind (84);
    send.params[3] = 0.002f;
    EXPECT_EQ (slotSendTarget (send), 1);
    send.params[3] = -0.5f;
    EXPECT_EQ (slotSendTarget (send), -1);
    send.params[3] = 3.0f;
    EXPECT_EQ (slotSendTarget (send), 500);

    auto portavo = slotOfKind (114);
    portavo.params[24] = 0.01f;
    EXPECT_EQ (slotOutputTarget (portavo, 0), 5);
    EXPECT_EQ (slotOutputTarget (portavo, 1), -1);

    auto patcher = slotOfKind (91);
    EXPECT_EQ (slotSendTarget (patcher), -1);
    patcher.patcher.outputTracks = { 7, 8 };
    EXPECT_EQ (slotSendTarget (patcher), 7);

    auto emitora = slotOfKind (112);
    emitora.sendTransient = 3;
    emitora.sendSustain = 4;
    EXPECT_EQ (slotSendTarget (emitora), -1);
    EXPECT_EQ (slotOutputTarget (emitora, 0), 3);
    EXPECT_EQ (slotOutputTarget (emitora, 1), 4);
    EXPECT_EQ (slotOutputTarget (slotOfKind (1), 0), -1);
}

TEST (InsertRouting, SlotSendsOnlyFirstTenSlots)
{
    Song s = mixerOf (4);
    auto& fx = s.mixer[1].effects;
    fx.resize (12);
    auto emitora = slotOfKind (112);
    emitora.sendTransient = 2;
    emitora.sendSustain = 1; // the insert itself: skipped
    fx[2] = emitora;
    auto late = slotOfKind (84);
    late.params[3] = 0.006f; // insert 3
    fx[11] = late;
    auto sends = s.slotSends (1);
    ASSERT_EQ (sends.size(), 1u);
    EXPECT_EQ (sends[0], (SlotSend { 2, 2, 0, true }));
    EXPECT_TRUE (s.slotSends (0).empty());
    EXPECT_FALSE (s.canRoute (3, 1)); // every slot counts for the cycle rule
}

TEST (InsertRouting, CanRouteAndCycles)
{
    Song s = mixerOf (4);
    EXPECT_TRUE (s.canRoute (1, 0));
    EXPECT_FALSE (s.canRoute (0, 1));
    EXPECT_FALSE (s.canRoute (2, 2));
    EXPECT_FALSE (s.canRoute (1, 9));
    s.setInsertRoute (1, 2, true, 0.8f);
    s.setInsertRoute (2, 3, true, 0.8f);
    EXPECT_FALSE (s.canRoute (3, 1));
    EXPECT_TRUE (s.canRoute (1, 3));
    s.setInsertRoute (3, 1, true, 0.8f); // refused
    EXPECT_TRUE (s.mixer[3].sends.empty());

    Song t = mixerOf (3);
    auto send = slotOfKind (84);
    send.params[3] = 0.002f;
    t.mixer[2].effects.push_back (send);
    EXPECT_FALSE (t.canRoute (1, 2));
    Song u = mixerOf (3);
    u.mixer[1].effects.push_back (slotOfKind (1));
    u.mixer[1].effects[0].sidechain = 2;
    EXPECT_TRUE (u.canRoute (1, 2));
}

TEST (InsertRouting, RoutesAndLevels)
{
    Song s = mixerOf (3);
    s.setInsertRoute (1, 2, true, 5.0f);
    ASSERT_EQ (s.mixer[1].sends.size(), 1u);
    EXPECT_EQ (s.mixer[1].sends[0].level, 1.9031f);
    s.setInsertRoute (1, 2, true, 0.5f);
    ASSERT_EQ (s.mixer[1].sends.size(), 1u);
    EXPECT_EQ (s.sendLevel (1, 2), 0.5f);
    EXPECT_TRUE (s.insertRoutesTo (1, 2));
    EXPECT_TRUE (s.insertRoutesTo (1, 0));
    EXPECT_FALSE (s.insertRoutesTo (0, 1));

    s.setSendLevel (1, 0, 9.0f);
    EXPECT_EQ (s.mixer[1].masterLevel, 1.9031f);
    s.setSendLevel (2, 1, 0.3f); // no send: nothing created
    EXPECT_TRUE (s.mixer[2].sends.empty());
    s.setInsertRoute (1, 0, false, 0.0f);
    EXPECT_FALSE (s.mixer[1].toMaster);
    EXPECT_EQ (s.sendLevel (1, 0), 0.0f);
    s.setInsertRoute (1, 2, false, 0.0f);
    EXPECT_TRUE (s.mixer[1].sends.empty());
}

TEST (InsertRouting, ProcessingOrder)
{
    Song s = mixerOf (4);
    EXPECT_EQ (computeInsertOrder (s), (std::vector<int> { 1, 2, 3, 4 }));
    EXPECT_TRUE (computeInsertOrder (mixerOf (0)).empty());

    Song send = s;
    send.mixer[3].sends.push_back ({ 1, 0.8f });
    EXPECT_EQ (computeInsertOrder (send), (std::vector<int> { 2, 3, 1, 4 }));

    Song side = s;
    side.mixer[1].effects.push_back (slotOfKind (1));
    side.mixer[1].effects[0].sidechain = 4;
    EXPECT_EQ (computeInsertOrder (side), (std::vector<int> { 2, 3, 4, 1 }));

    Song cycle = s;
    cycle.mixer[1].sends.push_back ({ 2, 0.8f });
    cycle.mixer[2].sends.push_back ({ 1, 0.8f });
    EXPECT_EQ (computeInsertOrder (cycle), (std::vector<int> { 3, 4, 1, 2 }));
}

TEST (InsertRouting, Solo)
{
    Song s = mixerOf (4);
    EXPECT_EQ (s.audibleInserts(), std::vector<bool> (5, true));
    s.mixer[2].solo = true;
    s.mixer[2].sends.push_back ({ 3, 0.8f });
    EXPECT_EQ (s.audibleInserts(), (std::vector<bool> { true, false, true, true, false }));

    Song t = mixerOf (4);
    t.mixer[3].solo = true;
    t.mixer[1].sends.push_back ({ 3, 0.8f });
    t.mixer[3].sends.push_back ({ 4, 0.8f });
    EXPECT_EQ (t.audibleInserts(), (std::vector<bool> { true, true, false, true, true }));
    t.mixer[3].soloSources = false;
    EXPECT_EQ (t.audibleInserts(), (std::vector<bool> { true, false, false, true, true }));
}

TEST (InsertRouting, RuntimeIdsMadeUnique)
{
    Song s = mixerOf (2);
    s.channels.resize (2);
    s.channels.push_back (s.channels[0]);
    s.mixer[1].effects.resize (1);
    s.mixer[2].effects.push_back (s.mixer[1].effects[0]);
    const auto firstChannel = s.channels[0].instanceId;
    const auto firstSlot = s.mixer[1].effects[0].id;
    s.makeRuntimeIdsUnique();
    EXPECT_EQ (s.channels[0].instanceId, firstChannel);
    EXPECT_NE (s.channels[2].instanceId, firstChannel);
    EXPECT_EQ (s.mixer[1].effects[0].id, firstSlot);
    EXPECT_NE (s.mixer[2].effects[0].id, firstSlot);
}

TEST (InsertRouting, MoveAndRemoveSlots)
{
    Song s = mixerOf (2);
    s.mixer[1].effects.resize (4);
    for (int i = 0; i < 4; ++i)
        s.mixer[1].effects[(size_t) i].mix = (float) i;
    using T = AutomationTarget;
    Automation a;
    a.target = { T::effectParam, 1, 0, 5 };
    a.source = { 1, 3, 0, -1 };
    s.automations = { a };
    s.midiLinks = { MidiLink { 7, -1, T::effectMix, 1, 3, 0 } };
    s.patterns.resize (1);
    s.patterns[0].events.push_back ({ { T::effectParam, 1, 3, 1 }, {} });

    s.moveEffectSlot (1, 0, 3);
    EXPECT_EQ (s.mixer[1].effects[0].mix, 3.0f);
    EXPECT_EQ (s.mixer[1].effects[1].mix, 1.0f);
    EXPECT_EQ (s.mixer[1].effects[3].mix, 0.0f);
    EXPECT_EQ (s.automations[0].target.b, 3);
    EXPECT_EQ (s.automations[0].source[1], 0);
    EXPECT_EQ (s.midiLinks[0].b, 0);
    EXPECT_EQ (s.patterns[0].events[0].target.b, 0);

    Song r = mixerOf (2);
    r.mixer[1].effects.resize (3);
    r.automations.resize (2);
    r.automations[0].target = { T::effectParam, 1, 0, 5 };
    r.automations[1].target = { T::effectParam, 1, 2, 5 };
    r.automations[1].source = { 1, 0, 0, -1 };
    r.initialValues = { { { T::effectParam, 1, 0, 5 }, 0.1f }, { { T::effectParam, 1, 2, 5 }, 0.2f } };
    r.removeEffectSlot (1, 0);
    EXPECT_EQ (r.mixer[1].effects.size(), 2u);
    EXPECT_EQ (r.automations[0].target.type, T::none);
    EXPECT_EQ (r.automations[1].target.type, T::none); // its controller source was removed
    EXPECT_EQ (r.automations[1].source[0], -1);
    ASSERT_EQ (r.initialValues.size(), 1u);
    EXPECT_EQ (r.initialValues[0].target, (AutomationTarget { T::effectParam, 1, 1, 5 }));

    r.removeEffectSlot (1, 7);
    EXPECT_EQ (r.mixer[1].effects.size(), 2u);
}
