#include "model/PatcherNodes.h"
#include "tests/support/PatchWires.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
PatchNode effectNode (int kind)
{
    PatchNode n;
    n.kind = 0;
    n.effect.kind = (std::uint8_t) kind;
    return n;
}

PatchNode instrumentNode (int kind)
{
    PatchNode n;
    n.kind = PatchNode::channelNode;
    n.channel.instrument = (std::uint8_t) kind;
    return n;
}



SurfaceControl control (std::uint8_t kind)
{
    SurfaceControl c;
    c.kind = kind;
    return c;
}
} // namespace

TEST (PatcherDocEdits, AddWireValidatesEndsAndRefusesDuplicates)
{
    PatcherDoc doc;
    doc.addNode (effectNode (1));
    doc.addNode (instrumentNode (4));
    doc.addSurfaceControl (control (0));

    struct Case
    {
        const char* what;
        PatchWire wire;
        bool added;
    };
    const Case cases[] = {
        { "audio from the input into an effect", test::patchWire (0, -1, 0, 0, 0), true },
        { "the same wire again", test::patchWire (0, -1, 0, 0, 0), false },
        { "audio into an instrument node", test::patchWire (0, -1, 0, 1, 0), false },
        { "control into the output", test::patchWire (2, 0, 0, -2, 0), false },
        { "control from the input", test::patchWire (2, -1, 0, 0, 3), false },
        { "control from the only surface value", test::patchWire (2, -3, 0, 0, 3), true },
        { "control from a surface value past the end", test::patchWire (2, -3, 1, 0, 3), false },
        { "audio from a node to itself", test::patchWire (0, 0, 0, 0, 0), false },
        { "control from a node to itself", test::patchWire (2, 0, 0, 0, 5), true },
        { "audio from a missing node", test::patchWire (0, 2, 0, -2, 0), false },
        { "MIDI from the input notes to the instrument", test::patchWire (1, -1, 0, 1, 0), true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (doc.addWire (c.wire), c.added) << c.what;
}

TEST (PatcherDocEdits, RemovingANodeRenumbersWiresAndKeepsPublishedIndexes)
{
    PatcherDoc doc;
    for (int i = 0; i < 3; ++i)
        doc.addNode (effectNode (1));
    ASSERT_TRUE (doc.addWire (test::patchWire (0, -1, 0, 0, 0)));
    ASSERT_TRUE (doc.addWire (test::patchWire (0, 1, 0, 2, 0)));
    ASSERT_TRUE (doc.addWire (test::patchWire (0, 2, 0, -2, 0)));
    doc.setParamPin (0, 1, true, "first");
    doc.setParamPin (2, 4, true, "third");

    doc.removeNode (0);
    ASSERT_EQ (doc.nodes.size(), 2u);
    ASSERT_EQ (doc.wires.size(), 2u);
    EXPECT_EQ (doc.wires[0].from, 0);
    EXPECT_EQ (doc.wires[0].to, 1);
    EXPECT_EQ (doc.wires[1].from, 1);
    ASSERT_EQ (doc.published.size(), 2u);
    EXPECT_EQ (doc.published[0].node, -1);
    EXPECT_TRUE (doc.published[0].name.empty());
    EXPECT_EQ (doc.published[1].node, 1);
    EXPECT_EQ (doc.published[1].name, "third");
}

TEST (PatcherDocEdits, ParameterPinsPublishUnderTheNodeTitleAndShrinkWhenLast)
{
    PatcherDoc doc;
    auto node = effectNode (1);
    node.label = "Rurodi Limiter";
    doc.addNode (node);
    doc.setParamPin (0, 3, true, "");
    ASSERT_EQ (doc.published.size(), 1u);
    EXPECT_EQ (doc.published[0].name, "Rurodi Limiter 4");
    EXPECT_EQ (doc.nodes[0].paramIns, std::vector<std::int32_t> { 3 });
    ASSERT_TRUE (doc.addWire (test::patchWire (2, 0, 0, 0, 3)));

    doc.setParamPin (0, 3, false, "");
    EXPECT_TRUE (doc.published.empty());
    EXPECT_TRUE (doc.nodes[0].paramIns.empty());
    EXPECT_TRUE (doc.wires.empty()) << "the control wire into the pin goes with it";
}

TEST (PatcherDocEdits, RemovingAnXyPadMovesLaterSurfaceWiresDownByTwo)
{
    PatcherDoc doc;
    doc.addNode (effectNode (1));
    doc.addSurfaceControl (control (SurfaceControl::xyPad));
    doc.addSurfaceControl (control (0));
    ASSERT_EQ (doc.surfaceValueCount(), 3);
    ASSERT_TRUE (doc.addWire (test::patchWire (2, -3, 1, 0, 7)));
    ASSERT_TRUE (doc.addWire (test::patchWire (2, -3, 2, 0, 8)));

    doc.removeSurfaceControl (0);
    ASSERT_EQ (doc.wires.size(), 1u);
    EXPECT_EQ (doc.wires[0].fromPin, 0);
    EXPECT_EQ (doc.wires[0].toPin, 8);
}

TEST (PatcherDocNodes, SplitterBusesAreMadeUpAndCounted)
{
    const auto splitter = effectNode (55);
    EXPECT_EQ (patcher::pinsOf (splitter).audioOuts, 4);
    for (int bus = 1; bus <= 3; ++bus)
    {
        const auto head = patcher::busHead (splitter, bus);
        ASSERT_TRUE (head.has_value()) << bus;
        EXPECT_TRUE (head->hasHead);
        EXPECT_EQ (head->head.params[20], bus == 1 ? 1.0f : 0.0f);
        EXPECT_EQ (head->head.params[21], bus == 2 ? 1.0f : 0.0f);
        EXPECT_EQ (head->head.params[18], bus == 3 ? 1.0f : 0.0f);
    }
    EXPECT_FALSE (patcher::busHead (splitter, 4).has_value());
    EXPECT_FALSE (patcher::busHead (splitter, 0).has_value());
    EXPECT_FALSE (patcher::busHead (instrumentNode (4), 1).has_value());
}

TEST (PatcherDocNodes, PinsOfNodeKinds)
{
    struct Case
    {
        PatchNode node;
        int audioOuts, controlOuts, midiOuts;
    };
    const Case cases[] = {
        { effectNode (103), 1, 2, 0 },
        { effectNode (104), 1, 3, 0 },
        { effectNode (90), 1, 1, 0 },
        { instrumentNode (4), 1, 0, 0 },
        { instrumentNode (40), 0, 0, 1 },
        { instrumentNode (8), 0, 8, 0 },
    };
    for (const auto& c : cases)
    {
        const auto pins = patcher::pinsOf (c.node);
        EXPECT_EQ (pins.audioOuts, c.audioOuts) << (int) c.node.kind << " " << patcher::nodeTitle (c.node);
        EXPECT_EQ (pins.controlOuts, c.controlOuts) << patcher::nodeTitle (c.node);
        EXPECT_EQ (pins.midiOuts, c.midiOuts) << patcher::nodeTitle (c.node);
    }
    EXPECT_EQ (patcher::nodeTitle (instrumentNode (4)), "Instrument");
}

TEST (PatcherDocNodes, StructureIgnoresGainsAndPositionsButNotWires)
{
    PatcherDoc doc;
    doc.addNode (effectNode (1));
    ASSERT_TRUE (doc.addWire (test::patchWire (0, -1, 0, 0, 0)));
    ASSERT_TRUE (doc.addWire (test::patchWire (0, 0, 0, -2, 0)));

    auto moved = doc;
    moved.wires[0].gain = 0.25f;
    moved.nodes[0].x = 300.0f;
    moved.nodes[0].effect.params[3] = 0.9f;
    EXPECT_TRUE (doc.sameStructure (moved));

    auto rewired = doc;
    ASSERT_TRUE (rewired.addWire (test::patchWire (0, -1, 0, -2, 0)));
    EXPECT_FALSE (doc.sameStructure (rewired));

    auto otherKind = doc;
    otherKind.nodes[0].effect.kind = 2;
    EXPECT_FALSE (doc.sameStructure (otherKind));
}

TEST (PatcherDocNodes, MidiPortsShownAndPruned)
{
    PatcherDoc doc;
    doc.addNode (instrumentNode (4));
    doc.fromMidiPorts = { 7 };
    ASSERT_TRUE (doc.addWire (test::patchWire (1, -1, 3, 0, 0)));
    EXPECT_EQ (doc.shownMidiInPorts(), (std::vector<int> { 2, 7 }));
    EXPECT_FALSE (doc.showsNoteInput (false));
    doc.pruneMidiPorts (true);
    EXPECT_TRUE (doc.fromMidiPorts.empty());
    EXPECT_TRUE (doc.fromNotesHidden);
}
} // namespace kelv
