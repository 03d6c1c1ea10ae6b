// Patcher channels and slots, and controller slots, played through the engine.
#include "engine/rack/RackState.h"
#include "instruments/nfx/NoteEffectState.h"
#include "instruments/patcher/PatcherDevices.h"
#include "io/ProjectFile.h"
#include "model/PatchNode.h"
#include "tests/support/PatchWires.h"
#include "tests/support/SoundingSong.h"
#include "tests/support/ZeroCrossings.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
Song patcherEngineSong (const ChannelDef& channel)
{
    Song song;
    song.mixer = makeMixerInserts (2);
    song.channels = { channel };
    song.bpm = 120.0;
    Pattern held;
    held.name = "Held";
    held.notes.push_back (test::note (0, 1920, 0, 69, 0.8f));
    song.patterns = { held };
    song.playlist = { test::patternClip (0, 0, 0, 1920) };
    song.mode = 1;
    song.assignEntityIds();
    return song;
}

/** A patcher channel whose one synth hears the patcher input's MIDI pin (0 the notes, 1 + p port p). */
ChannelDef synthPatcher (int notePin)
{
    ChannelDef channel;
    channel.instrument = 41;
    PatchNode synth;
    synth.kind = PatchNode::channelNode;
    channel.patcher.addNode (synth);
    channel.patcher.addWire (test::patchWire (1, -1, notePin, 0, 0));
    channel.patcher.addWire (test::patchWire (0, 0, 0, -2, 0));
    return channel;
}

std::vector<float> patcherEngineLeft (const std::vector<float>& interleaved)
{
    std::vector<float> left;
    for (size_t i = 0; i < interleaved.size(); i += 2)
        left.push_back (interleaved[i]);
    return left;
}
} // namespace

TEST (PatcherEngine, APatcherChannelPlaysItsSynthAfterSaveAndLoad)
{
    ChannelDef synth;
    synth.name = "Inner";
    ChannelDef channel;
    channel.name = "Patched";
    channel.instrument = 41;
    PatchNode node;
    node.kind = PatchNode::channelNode;
    node.channel = synth;
    channel.patcher.addNode (node);
    PatchNode gain;
    gain.effect = initEffectSlot (EffectKind::utility);
    channel.patcher.addNode (gain);
    ASSERT_TRUE (channel.patcher.addWire (test::patchWire (1, -1, 0, 0, 0)));
    ASSERT_TRUE (channel.patcher.addWire (test::patchWire (0, 0, 0, 1, 0)));
    ASSERT_TRUE (channel.patcher.addWire (test::patchWire (0, 1, 0, -2, 0)));

    test::TempFolder temp ("patcher-engine");
    juce::String error;
    ASSERT_TRUE (ProjectFile::save (patcherEngineSong (channel), temp["patched.kelv"], error)) << error;
    const auto reopened = ProjectFile::load (temp["patched.kelv"], error);
    ASSERT_TRUE (reopened.has_value()) << error;
    ASSERT_EQ (reopened->channels.at (0).patcher.wires.size(), 3u);

    for (double rate : { 44100.0, 48000.0 })
    {
        const auto left = patcherEngineLeft (test::render (*reopened, 0.7, rate));
        const auto from = (size_t) (0.1 * rate), to = (size_t) (0.6 * rate);
        EXPECT_NEAR (test::zeroCrossingHz (left, rate, from, to), 440.0, 3.0) << rate;
        EXPECT_GT (test::rms (left, from, to), 0.005) << rate;

        // The wire into the output switched off: the channel falls silent.
        auto quiet = *reopened;
        quiet.channels[0].patcher.wires[2].enabled = 0;
        EXPECT_LT (test::rms (patcherEngineLeft (test::render (quiet, 0.7, rate)), from, to), 1.0e-6) << rate;
    }
}

TEST (PatcherEngine, APatcherSlotWithAPlainWirePassesTheInsert)
{
    ChannelDef synth;
    auto plain = patcherEngineSong (synth);
    auto patched = plain;
    auto slot = initEffectSlot (EffectKind::patcher);
    slot.patcher.wires.clear();
    ASSERT_TRUE (slot.patcher.addWire (test::patchWire (0, -1, 0, -2, 0)));
    patched.mixer[0].effects.push_back (slot);
    const auto a = test::render (plain, 0.5, 48000.0);
    const auto b = test::render (patched, 0.5, 48000.0);
    EXPECT_GT (test::rms (a), 0.005);
    EXPECT_EQ (test::firstDifference (a, b, 1.0e-6f), -1);

    patched.mixer[0].effects[0].patcher.wires[0].gain = 0.5f;
    const auto half = test::render (patched, 0.5, 48000.0);
    EXPECT_NEAR (test::rms (half) / test::rms (a), 0.5, 0.01);
}

TEST (ControllerEngine, AnXyControllerDrivesTheVolumeItIsLinkedTo)
{
    // The synth plays into insert 1, whose X-Y controller's Y output is linked to that insert's volume.
    for (float y : { 1.0f, 0.0f })
    {
        ChannelDef synth;
        synth.mixer = 1;
        auto song = patcherEngineSong (synth);
        auto xy = initEffectSlot (EffectKind::xyController);
        xy.params[4] = y;
        song.mixer[1].effects.push_back (xy);
        Automation link;
        link.name = "Y to volume";
        link.target = { AutomationTarget::mixerVolume, 1, 0, 0 };
        link.source = { 1, 0, 1, -1 };
        song.automations.push_back (link);
        song.assignEntityIds();
        const double level = test::rms (patcherEngineLeft (test::render (song, 0.5, 48000.0)), 9600, 24000);
        if (y > 0.5f)
            EXPECT_GT (level, 0.005);
        else
            EXPECT_LT (level, 1.0e-5);
    }
}

TEST (PatcherEngine, AStructuralEditKeepsTheInnerObjectsThatStillFit)
{
    auto song = patcherEngineSong (synthPatcher (0));
    auto slot = initEffectSlot (EffectKind::patcher);
    PatchNode gain;
    gain.effect = initEffectSlot (EffectKind::utility);
    slot.patcher.addNode (gain);
    song.mixer[0].effects.push_back (slot);
    song.assignEntityIds();

    for (double rate : { 48000.0, 44100.0 })
    {
        const auto before = buildRack (song, nullptr, 48000.0, {});
        auto edited = song;
        edited.channels[0].patcher.addNode (gain);
        edited.mixer[0].effects[0].patcher.addNode (gain);
        const auto after = buildRack (edited, before.get(), rate, {});

        auto* oldGraph = patcher::graphOfInstrument (before->instruments[0].get());
        auto* newGraph = patcher::graphOfInstrument (after->instruments[0].get());
        ASSERT_NE (oldGraph, nullptr);
        ASSERT_NE (newGraph, nullptr);
        EXPECT_NE (oldGraph, newGraph);
        auto* oldSlot = patcher::graphOfEffect (before->effects[0][0].get());
        auto* newSlot = patcher::graphOfEffect (after->effects[0][0].get());
        ASSERT_NE (oldSlot, nullptr);
        ASSERT_NE (newSlot, nullptr);
        EXPECT_NE (oldSlot, newSlot);
        // Objects made for another rate are made anew.
        const bool kept = rate == 48000.0;
        EXPECT_EQ (newGraph->nodeInstrument (0) == oldGraph->nodeInstrument (0), kept) << rate;
        EXPECT_EQ (newSlot->nodeEffect (0) == oldSlot->nodeEffect (0), kept) << rate;
        EXPECT_NE (newSlot->nodeEffect (1), oldSlot->nodeEffect (0));
    }
}

TEST (PatcherEngine, NotesANoteEffectNodeSendsOutOfAPatcherPlayAnotherOneListeningOnThePort)
{
    // Channel 0: the notes go through a note-effect node out of MIDI port 3. Channel 1: a synth
    // that hears MIDI input port 3.
    ChannelDef sender;
    sender.instrument = 41;
    PatchNode mapper;
    mapper.kind = PatchNode::channelNode;
    nfx::initChannel (mapper.channel, nfx::keyMapper);
    sender.patcher.addNode (mapper);
    ASSERT_TRUE (sender.patcher.addWire (test::patchWire (1, -1, 0, 0, 0)));
    const auto listener = synthPatcher (4);

    // Wired through the note effect, straight from the note input, or not at all.
    for (int wiring : { 0, 1, 2 })
    {
        const bool wired = wiring < 2;
        auto song = patcherEngineSong (sender);
        if (wired)
            song.channels[0].patcher.wires.push_back (test::patchWire (1, wiring == 0 ? 0 : -1, 0, -2, 3));
        song.channels.push_back (listener);
        song.assignEntityIds();
        const auto left = patcherEngineLeft (test::render (song, 0.5, 48000.0));
        if (wired)
        {
            EXPECT_GT (test::rms (left, 4800, 19200), 0.005) << wiring;
            EXPECT_NEAR (test::zeroCrossingHz (left, 48000.0, 4800, 19200), 440.0, 3.0) << wiring;
        }
        else
            EXPECT_LT (test::rms (left, 4800, 19200), 1.0e-6);
    }
}
} // namespace kelv
