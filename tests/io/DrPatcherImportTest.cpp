#include "fx/EffectKind.h"
#include "io/drp/DrPatcherImport.h"
#include "io/drp/DrpProject.h"
#include "model/PatchNode.h"
#include "model/Song.h"
#include "tests/support/DrPatcherWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelv
{
namespace
{
using test::DrPatcherWriter;
using Pin = DrPatcherWriter::Pin;

struct DrPatcherImportFixture
{
    DrpImportReport report;
    DrpImportOptions options;
    drp::Project project;
    std::int32_t sidechain = -1;
    PatcherContext context;
    PatcherConversion conversion;

    DrPatcherImportFixture()
    {
        options.report = &report;
        context.options = &options;
        context.project = &project;
        context.sidechainInsert = &sidechain;
        conversion = makePatcherConversion (context);
        context.self = &conversion;
    }
};

// Terminal pins and the modules of the fixture Patcher.
constexpr std::int64_t mainIn = 1, mainOut = 2, sideIn = 3, notesIn = 4, port5In = 5, bus3Out = 6, port9Out = 7;

std::vector<std::uint8_t> fixturePatcher()
{
    DrPatcherWriter w;
    w.patcherPort (mainIn, 0, true, 0);
    w.patcherPort (mainOut, 0, false, 0);
    w.patcherPort (sideIn, 0, true, 1, "7");
    w.patcherPort (notesIn, 1, true, 0, "Notes");
    w.patcherPort (port5In, 1, true, 1, "MIDI port 5");
    w.patcherPort (bus3Out, 0, false, 3, "Insert 12");
    w.patcherPort (port9Out, 1, false, 0, "MIDI port 9");
    w.moduleWith ("Mystery Box", 100, { { 0, 0, 101, true }, { 0, 0, 102, false }, { 0, 2, 103, true } }, {}, 4);
    w.moduleWith ("Mystery Box", 200, { { 0, 0, 201, true }, { 0, 0, 202, false } }, "Keep");
    w.moduleWith ("NFX Key Mapper", 300, { { 1, 0, 301, true }, { 1, 0, 302, false } });
    w.moduleWith ("Rurodi Parametric EQ 2", 500, { { 0, 0, 501, true }, { 0, 0, 502, false }, { 2, 0, 503, true, true } });
    w.typedWire (mainIn, 101, 0);
    w.typedWire (102, 201, 0, NAN);
    w.typedWire (202, mainOut, 0, 0.5f, true);
    w.typedWire (sideIn, 103, 0);
    w.typedWire (202, bus3Out, 0);
    w.typedWire (notesIn, 301, 1);
    w.typedWire (port5In, 301, 1);
    w.typedWire (302, port9Out, 1);
    w.typedWire (202, 999, 0); // no such pin
    w.published (503, 2);
    w.published (503, 4097);
    w.published (501, 0); // not a control pin
    w.position (100, 10.0f, 20.0f);
    w.position (200, 110.0f, 40.0f);
    return w.bytes;
}
} // namespace

TEST (DrPatcherImport, ModulesCablesAndControlsBecomeTheDocument)
{
    DrPatcherImportFixture f;
    const auto doc = f.conversion (fixturePatcher(), nullptr);
    ASSERT_TRUE (doc.has_value());
    ASSERT_EQ (doc->nodes.size(), 4u);

    // Modules without an equivalent pass the signal, labelled with their plugin, counted once per text.
    EXPECT_EQ (doc->nodes[0].effect.kind, (int) EffectKind::utility);
    EXPECT_EQ (doc->nodes[0].label, "Mystery Box");
    EXPECT_FALSE (doc->nodes[0].effect.on);
    EXPECT_EQ (doc->nodes[1].label, "Keep");
    EXPECT_TRUE (doc->nodes[1].effect.on);
    EXPECT_EQ (f.report.effectsApproximated["Patcher: Mystery Box (no equivalent: passes the signal)"], 2);
    EXPECT_EQ (doc->nodes[2].kind, PatchNode::channelNode);
    EXPECT_EQ (doc->nodes[2].channel.instrument, 46);
    EXPECT_EQ (f.report.converted["Patcher: NFX Key Mapper"], 1);
    EXPECT_EQ (doc->nodes[0].x, 20.0f);
    EXPECT_EQ (doc->nodes[1].y, 64.0f);

    // Terminal positions from the modules when none are stored; MIDI ports of the terminals.
    EXPECT_EQ (doc->io, (std::array<float, 4> { -160.0f, 24.0f, 380.0f, 24.0f })); // two modules without positions sit at 0, 0
    EXPECT_EQ (doc->fromMidiPorts, (std::vector<std::int32_t> { 5 }));
    EXPECT_EQ (doc->toMidiPorts, (std::vector<std::int32_t> { 9 }));

    struct Expected
    {
        int kind, from, fromPin, to, toPin;
        float gain;
        bool enabled;
    };
    const std::vector<Expected> expected {
        { 0, -1, 0, 0, 0, 1.0f, true }, { 0, 0, 0, 1, 0, 1.0f, true }, { 0, 1, 0, -2, 0, 0.5f, false }, { 0, -1, 1, 0, 1, 1.0f, true },
        { 0, 1, 0, -2, 3, 1.0f, true }, { 1, -1, 0, 2, 0, 1.0f, true }, { 1, -1, 6, 2, 0, 1.0f, true }, { 1, 2, 0, -2, 9, 1.0f, true },
    };
    ASSERT_EQ (doc->wires.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& w = doc->wires[i];
        EXPECT_EQ (w.kind, expected[i].kind);
        EXPECT_EQ (w.from, expected[i].from);
        EXPECT_EQ (w.fromPin, expected[i].fromPin);
        EXPECT_EQ (w.to, expected[i].to);
        EXPECT_EQ (w.toPin, expected[i].toPin);
        EXPECT_EQ (w.gain, expected[i].gain);
        EXPECT_EQ (w.enabled != 0, expected[i].enabled);
    }
    EXPECT_EQ (f.sidechain, 7);
    EXPECT_EQ (doc->outputTracks, (std::vector<std::int32_t> { -1, -1, 12 }));

    // The control pin is published at index 2; 4097 is past the last index.
    ASSERT_EQ (doc->published.size(), 3u);
    EXPECT_EQ (doc->published[0].node, -1);
    EXPECT_EQ (doc->published[2].node, 3);
    EXPECT_EQ (doc->published[2].name.substr (doc->published[2].name.size() - 2), " 1");
    EXPECT_EQ (doc->nodes[3].paramIns, doc->published[2].pin >= 0 ? std::vector<std::int32_t> { doc->published[2].pin } : std::vector<std::int32_t> {});
}

TEST (DrPatcherImport, EmptyAndNestedPatchers)
{
    DrPatcherImportFixture f;
    EXPECT_FALSE (f.conversion ({ 4, 0, 0, 0, 0, 0 }, nullptr).has_value());
    DrPatcherWriter wrongVersion (5);
    wrongVersion.patcherPort (mainIn, 0, true, 0);
    EXPECT_FALSE (f.conversion (wrongVersion.bytes, nullptr).has_value());

    DrPatcherWriter empty;
    empty.patcherPort (mainIn, 0, true, 0);
    const auto none = f.conversion (empty.bytes, nullptr);
    ASSERT_TRUE (none.has_value());
    EXPECT_TRUE (none->nodes.empty());
    EXPECT_EQ (none->io, (std::array<float, 4> { 30.0f, 150.0f, 560.0f, 150.0f }));

    // A Patcher inside: converted through the same conversion; one whose state does not read passes the signal.
    DrPatcherWriter outer;
    outer.patcherPort (mainIn, 0, true, 0);
    outer.moduleWith ("Patcher", 10, {}, {}, 0, fixturePatcher());
    outer.moduleWith ("Patcher", 20, {}, {}, 0, { 1, 2, 3 });
    const auto nested = f.conversion (outer.bytes, nullptr);
    ASSERT_TRUE (nested.has_value());
    ASSERT_EQ (nested->nodes.size(), 2u);
    EXPECT_EQ (nested->nodes[0].effect.kind, (int) EffectKind::patcher);
    EXPECT_EQ (nested->nodes[0].effect.patcher.nodes.size(), 4u);
    EXPECT_EQ (nested->nodes[1].effect.kind, (int) EffectKind::utility);
    EXPECT_EQ (f.report.effectsApproximated["Patcher: Patcher (no equivalent: passes the signal)"], 1);
}

TEST (DrPatcherImport, RandomAndTruncatedStatesNeverBreakTheConversion)
{
    DrPatcherImportFixture f;
    const auto good = fixturePatcher();
    for (size_t n = 0; n < good.size(); n += 7)
        f.conversion ({ good.begin(), good.begin() + (std::ptrdiff_t) n }, nullptr);
    std::mt19937 random (20261218);
    for (int round = 0; round < 400; ++round)
    {
        auto bytes = good;
        for (int k = 0; k < 6; ++k)
            bytes[random() % bytes.size()] = (std::uint8_t) random();
        f.conversion (bytes, nullptr);
        std::vector<std::uint8_t> noise (16 + random() % 200);
        for (auto& b : noise)
            b = (std::uint8_t) random();
        noise[0] = 4;
        noise[1] = noise[2] = noise[3] = 0;
        f.conversion (noise, nullptr);
    }
    SUCCEED();
}

TEST (DrPatcherImport, TheProjectImportTurnsPatcherChannelsAndSlotsIntoPatchers)
{
    drp::Project project;
    drp::Channel channel;
    channel.type = 2;
    channel.name = "Patched";
    channel.pluginName = "Patcher";
    channel.pluginState = fixturePatcher();
    project.channels.push_back (channel);
    drp::Channel effectsOnly = channel;
    effectsOnly.number = 1;
    DrPatcherWriter noChannelNodes;
    noChannelNodes.patcherPort (mainIn, 0, true, 0);
    noChannelNodes.moduleWith ("Mystery Box", 10, {});
    effectsOnly.pluginState = noChannelNodes.bytes;
    project.channels.push_back (effectsOnly);
    project.inserts.resize (3);
    for (int i = 0; i < 3; ++i)
        project.inserts[(size_t) i].index = i;
    drp::Slot slot;
    slot.pluginName = "patcher";
    slot.state = fixturePatcher();
    project.inserts[2].slots.push_back (slot);

    DrpImportReport report;
    DrpImportOptions options;
    options.report = &report;
    const auto song = importDrp (project, options);
    ASSERT_EQ (song.channels.size(), 2u);
    EXPECT_EQ (song.channels[0].instrument, 41);
    EXPECT_EQ (song.channels[0].patcher.nodes.size(), 4u);
    EXPECT_NE (song.channels[1].instrument, 41); // a Patcher of effects alone plays no notes
    EXPECT_EQ (report.playedWithPreset["Patcher"], 1); // only the channel that stays as it was
    ASSERT_EQ (song.mixer.at (2).effects.size(), 1u);
    const auto& imported = song.mixer[2].effects[0];
    EXPECT_EQ (imported.kind, (int) EffectKind::patcher);
    EXPECT_EQ (imported.patcher.wires.size(), 8u);
    EXPECT_EQ (imported.sidechain, 7);
}
} // namespace kelv
