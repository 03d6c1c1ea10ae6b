#include "engine/AudioEngine.h"
#include "engine/ChannelDeckProcessor.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
std::vector<RenderEvent> drain (AudioEngine& engine)
{
    std::vector<RenderEvent> out;
    RenderEvent e;
    while (engine.getRackProcessor()->midiEvents().pop (e))
        out.push_back (e);
    return out;
}

struct MidiRig
{
    AudioEngine engine { false };
    MidiRig()
    {
        Song s;
        s.channels.resize (4);
        engine.setSong (std::move (s));
        engine.setChannelSelection ({ 1, 3 }, 1);
    }
    void send (const juce::MidiMessage& m, const char* device = "Keys") { engine.handleMidiFrom (device, m); }
};
} // namespace

TEST (MidiSettings, ParseAndFormat)
{
    const auto s = prefs::parseMidiSettings ("velocity=soft\r\npickup=1\nsongMarkerJump=30\nperformanceChannel=-2\n"
                                             "input=0|5|2|My|Keys\ninput=1|0|-1|Plain\ninput=1|3\n"
                                             "output=1|clock|5000|1|Synth\nclockin=-2000|Clock\n"
                                             "link=7|20|3|1|2|3\nlink=7|1|9|1|2|3\nbogus\n");
    EXPECT_EQ (s.velocityCurve, 1);
    EXPECT_TRUE (s.pickup);
    EXPECT_EQ (s.songMarkerJump, 16);
    EXPECT_EQ (s.performanceChannel, 0);
    ASSERT_EQ (s.inputs.size(), 1u); // the default entry and the short line are not kept
    EXPECT_EQ (s.inputs[0].name, "My|Keys");
    EXPECT_FALSE (s.inputs[0].enabled);
    EXPECT_EQ (s.inputs[0].channel, 5);
    ASSERT_EQ (s.outputs.size(), 1u);
    EXPECT_EQ (s.outputs[0].offsetMs, 1000);
    EXPECT_EQ (s.clockInOffsetMs, -1000);
    EXPECT_EQ (s.clockInDevice, "Clock");
    ASSERT_EQ (s.links.size(), 1u); // kind 9 is dropped
    EXPECT_EQ (s.links[0].channel, 15);

    const auto text = prefs::formatMidiSettings (s);
    EXPECT_EQ (text, "velocity=soft\npickup=1\nsongMarkerJump=16\ninput=0|5|2|My|Keys\noutput=1|clock|1000|1|Synth\n"
                     "clockin=-1000|Clock\nlink=7|15|3|1|2|3\n");
    EXPECT_EQ (prefs::formatMidiSettings (prefs::parseMidiSettings (text)), text);
    EXPECT_EQ (prefs::formatMidiSettings (prefs::parseMidiSettings ("")), "velocity=linear\npickup=0\n");
}

TEST (MidiSettings, VelocityCurves)
{
    EXPECT_FLOAT_EQ (prefs::velocityCurve (0.0f, 1), 0.0f);
    EXPECT_FLOAT_EQ (prefs::velocityCurve (0.5f, 3), 1.0f);
    EXPECT_NEAR (prefs::velocityCurve (0.5f, 1), std::pow (0.5f, 0.6f), 1e-6);
    EXPECT_NEAR (prefs::velocityCurve (0.5f, 2), std::pow (0.5f, 1.7f), 1e-6);
    EXPECT_FLOAT_EQ (prefs::velocityCurve (1.5f, 0), 1.0f);
}

TEST (MidiInput, NotesGoToTheSelectedChannelsAndReleaseWhereTheyWent)
{
    MidiRig rig;
    rig.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    auto events = drain (rig.engine);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].channel, 1);
    EXPECT_EQ (events[1].channel, 3);
    EXPECT_EQ (events[0].kind, RenderEvent::noteOn);
    EXPECT_TRUE (rig.engine.isKeyHeld (60));

    // A second note-on of the same key releases the first destinations before it sounds.
    rig.engine.setChannelSelection ({ 2 }, 2);
    rig.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    events = drain (rig.engine);
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[0].kind, RenderEvent::noteOff);
    EXPECT_EQ (events[1].kind, RenderEvent::noteOff);
    EXPECT_EQ (events[2].channel, 2);

    rig.send (juce::MidiMessage::noteOff (1, 60));
    events = drain (rig.engine);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].channel, 2);
    EXPECT_EQ (events[0].kind, RenderEvent::noteOff);

    rig.send (juce::MidiMessage::noteOff (1, 61)); // never sounded
    EXPECT_TRUE (drain (rig.engine).empty());
}

TEST (MidiInput, ControllersPitchBendAndFilters)
{
    MidiRig rig;
    rig.send (juce::MidiMessage::controllerEvent (1, 120, 0));
    EXPECT_TRUE (drain (rig.engine).empty());
    AudioEngine::ControllerValue cv;
    ASSERT_TRUE (rig.engine.controllerRing().pop (cv));
    EXPECT_EQ (cv.controller, 120);

    rig.send (juce::MidiMessage::pitchWheel (1, 16383));
    auto events = drain (rig.engine);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].kind, liveControllerKind);
    EXPECT_EQ (events[0].key, 128);
    EXPECT_NEAR (events[0].velocity, 8191.0f / 8192.0f, 1e-6);
    rig.send (juce::MidiMessage::pitchWheel (1, 0));
    EXPECT_FLOAT_EQ (drain (rig.engine)[0].velocity, -1.0f);

    MidiSettings settings;
    settings.inputs.push_back ({ "Keys", true, 5, -1 });
    settings.songMarkerJump = 9;
    rig.engine.applyMidiSettings (settings, false);
    rig.send (juce::MidiMessage::noteOn (6, 60, (juce::uint8) 100));
    EXPECT_TRUE (drain (rig.engine).empty());
    rig.send (juce::MidiMessage::noteOn (9, 64, (juce::uint8) 0)); // velocity 0 is a note-off
    EXPECT_EQ (rig.engine.takeMarkerJumpRequest(), -1);
    rig.send (juce::MidiMessage::noteOn (9, 64, (juce::uint8) 90));
    EXPECT_EQ (rig.engine.takeMarkerJumpRequest(), 64);
    EXPECT_TRUE (drain (rig.engine).empty());

    settings.inputs = { { "Keys", false, 0, -1 } };
    rig.engine.applyMidiSettings (settings, false);
    const int activity = rig.engine.midiActivity();
    rig.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    EXPECT_EQ (rig.engine.midiActivity(), activity);
    EXPECT_TRUE (drain (rig.engine).empty());
}

TEST (MidiInput, TargetChannelsAndRouting)
{
    MidiRig rig;
    MidiSettings settings;
    settings.inputs.push_back ({ "Pads", true, 0, 2 });
    rig.engine.applyMidiSettings (settings, false);
    rig.send (juce::MidiMessage::controllerEvent (1, 7, 127), "Pads");
    auto events = drain (rig.engine);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].channel, 2);
    EXPECT_FLOAT_EQ (events[0].velocity, 1.0f);

    rig.engine.edit ([] (Song& s)
                     {
                         s.channels[3].receiveFrom = "Drums";
                         s.channels[3].receiveChannel = 10;
                         s.channels[0].receiveFrom = "Drums";
                     },
                     false);
    rig.send (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), "Drums");
    events = drain (rig.engine);
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].channel, 3);
    rig.send (juce::MidiMessage::noteOn (2, 36, (juce::uint8) 100), "Drums");
    events = drain (rig.engine);
    ASSERT_EQ (events.size(), 2u); // the earlier note on key 36 is released first
    EXPECT_EQ (events[1].channel, 0);
}

TEST (InterfaceKeys, HeldKeysTrailAndPanic)
{
    MidiRig rig;
    auto& e = rig.engine;
    e.noteFromUi (2, 64, 0.8f, true, true);
    e.noteFromUi (2, 64, 0.8f, true, true);
    e.noteFromUi (2, 64, 0.0f, false, true);
    EXPECT_EQ (e.heldKeys(), (std::vector<int> { 64 }));
    e.noteFromUi (1, 70, 0.5f, true, false); // a preview counts nothing
    EXPECT_EQ (e.heldKeys(), (std::vector<int> { 64 }));

    RenderEvent ev;
    int queued = 0;
    while (e.getRackProcessor()->liveEvents().pop (ev))
        ++queued;
    EXPECT_EQ (queued, 4);

    const auto trail = e.noteTrailNotes();
    ASSERT_EQ (trail.size(), 2u);
    EXPECT_GE (trail[1].end, trail[1].start); // the newest of the two presses was released
    EXPECT_LT (trail[0].end, 0.0);
    EXPECT_FALSE (e.noteTrailEmpty());

    e.setStepEdit (true);
    e.noteFromUi (0, 60, 0.7f, true, true);
    rig.send (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100));
    const auto steps = e.takeStepEditNotes();
    ASSERT_EQ (steps.size(), 3u); // one interface key, the MIDI note on both selected channels
    EXPECT_EQ (steps[0].key, 60);
    EXPECT_TRUE (e.takeStepEditNotes().empty());

    e.panic();
    EXPECT_TRUE (e.heldKeys().empty());
    int releases = 0;
    while (e.getRackProcessor()->liveEvents().pop (ev))
        if (ev.kind == RenderEvent::releaseAll)
            ++releases;
    EXPECT_EQ (releases, 2);
    e.clearNoteTrail();
    EXPECT_TRUE (e.noteTrailEmpty());
}

TEST (InterfaceKeys, FullQueueDropsEvents)
{
    MidiRig rig;
    for (int i = 0; i < 300; ++i)
        rig.engine.noteFromUi (0, 60, 0.5f, true, false);
    RenderEvent ev;
    int queued = 0;
    while (rig.engine.getRackProcessor()->liveEvents().pop (ev))
        ++queued;
    EXPECT_EQ (queued, LiveEventRing::size);
}

TEST (MidiLinks, LearnDriveAndPickup)
{
    MidiRig rig;
    auto& e = rig.engine;
    const AutomationTarget volume { AutomationTarget::channelVolume, 1, 0, 0 };
    e.learnMidiLink (volume);
    rig.send (juce::MidiMessage::controllerEvent (3, 21, 127));
    e.timerTick();
    ASSERT_EQ (e.getSong().midiLinks.size(), 1u);
    EXPECT_EQ (e.getSong().midiLinks[0].controller, 21);
    EXPECT_EQ (e.getSong().midiLinks[0].channel, 2);
    EXPECT_NEAR (e.currentValueOf (volume), 1.0f, 1e-6);
    EXPECT_TRUE (e.canUndo()); // learning a project link is an undo step

    // The linked controller no longer reaches the instruments; the link moves the value.
    drain (e);
    rig.send (juce::MidiMessage::controllerEvent (3, 21, 0));
    EXPECT_TRUE (drain (e).empty());
    e.timerTick();
    EXPECT_NEAR (e.currentValueOf (volume), 0.0f, 1e-6);
    ASSERT_TRUE (e.lastNudgedTarget (0).has_value());
    EXPECT_EQ (*e.lastNudgedTarget (0), volume);

    // With pickup the hardware must meet the current value before it takes over.
    auto settings = e.midiSettings();
    settings.pickup = true;
    e.applyMidiSettings (settings, false);
    rig.send (juce::MidiMessage::controllerEvent (3, 21, 100));
    e.timerTick();
    EXPECT_NEAR (e.currentValueOf (volume), 0.0f, 1e-6);
    rig.send (juce::MidiMessage::controllerEvent (3, 21, 1));
    e.timerTick();
    EXPECT_NEAR (e.currentValueOf (volume), 1.0f / 127.0f, 1e-6);
    rig.send (juce::MidiMessage::controllerEvent (3, 21, 64));
    e.timerTick();
    EXPECT_NEAR (e.currentValueOf (volume), 64.0f / 127.0f, 1e-6);
}

TEST (MidiLinks, GlobalLearnAndRemove)
{
    MidiRig rig;
    auto& e = rig.engine;
    const AutomationTarget pan { AutomationTarget::channelPan, 0, 0, 0 };
    e.learnGlobalMidiLink (pan);
    rig.send (juce::MidiMessage::controllerEvent (1, 10, 0));
    e.timerTick();
    ASSERT_TRUE (e.linkFor (pan).has_value());
    EXPECT_EQ (e.midiLinks().size(), 1u);
    EXPECT_TRUE (e.getSong().midiLinks.empty());
    e.removeMidiLink (pan);
    EXPECT_FALSE (e.linkFor (pan).has_value());
}

TEST (MidiLinks, PickupRule)
{
    prefs::PickupState s;
    EXPECT_FALSE (prefs::pickupAllows (s, 0.5f, 0.1f, 0.01f));
    EXPECT_FALSE (prefs::pickupAllows (s, 0.5f, 0.3f, 0.01f));
    EXPECT_TRUE (prefs::pickupAllows (s, 0.5f, 0.7f, 0.01f)); // crossed the current value
    EXPECT_TRUE (prefs::pickupAllows (s, 0.7f, 0.8f, 0.01f));
}
