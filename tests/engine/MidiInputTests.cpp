#include "engine/AudioEngine.h"
#include "engine/ChannelDeckProcessor.h"
#include "engine/platform/NullAudioDeviceType.h"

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

TEST (MidiInput, PerformanceChannelNotesDriveTheGrid)
{
    MidiRig rig;
    auto& e = rig.engine;
    e.edit ([] (Song& s)
            {
                s.mode = 1;
                s.performanceMode = true;
                s.addMarker (Marker { 3840, "Start", 0, 4, 5 });
            },
            false);
    e.updatePerformanceRecording();
    MidiSettings settings;
    settings.performanceChannel = 10;
    e.applyMidiSettings (settings, false);
    auto& ring = e.launchQueue().controller;

    rig.send (juce::MidiMessage::noteOn (10, 13, (juce::uint8) 100));
    LaunchCommand c;
    ASSERT_TRUE (ring.pop (c));
    EXPECT_EQ (c.type, LaunchCommand::launch);
    EXPECT_EQ (c.track, 1);
    EXPECT_EQ (c.column, 1);
    EXPECT_TRUE (drain (e).empty()); // grid notes play nothing
    EXPECT_FALSE (e.isKeyHeld (13));
    rig.send (juce::MidiMessage::noteOff (10, 13));
    ASSERT_TRUE (ring.pop (c));
    EXPECT_EQ (c.type, LaunchCommand::release);

    // Grid moves and modifiers push nothing but shape the next launch.
    rig.send (juce::MidiMessage::noteOn (10, 121, (juce::uint8) 100));
    rig.send (juce::MidiMessage::noteOn (10, 125, (juce::uint8) 100));
    EXPECT_FALSE (ring.pop (c));
    rig.send (juce::MidiMessage::noteOn (10, 2, (juce::uint8) 100));
    ASSERT_TRUE (ring.pop (c));
    EXPECT_EQ (c.track, 1);
    EXPECT_EQ (c.column, 2);
    EXPECT_EQ (c.sceneMode, 1);

    // Other channels still play; a full ring drops what does not fit.
    rig.send (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    EXPECT_EQ (drain (e).size(), 2u);
    for (int i = 0; i < 300; ++i)
        rig.send (juce::MidiMessage::noteOn (10, 0, (juce::uint8) 100));
    int queued = 0;
    while (ring.pop (c))
        ++queued;
    EXPECT_EQ (queued, 255);

    // Without performance mode the channel plays like any other.
    e.edit ([] (Song& s) { s.performanceMode = false; }, false);
    e.updatePerformanceRecording();
    rig.send (juce::MidiMessage::noteOn (10, 13, (juce::uint8) 100));
    EXPECT_FALSE (ring.pop (c));
    EXPECT_EQ (drain (e).size(), 2u);
}

TEST (MidiInput, NotesSnapToTheKeyboardScaleAndReleaseWhatSounded)
{
    MidiRig rig;
    auto& e = rig.engine;
    e.setKeyboardScale (1, 2); // D major: D# is out, D and E are both one away
    rig.send (juce::MidiMessage::noteOn (1, 63, (juce::uint8) 100));
    auto events = drain (e);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].key, 62);
    EXPECT_EQ (events[1].key, 62);
    EXPECT_TRUE (e.isKeyHeld (63)); // the key pressed is what the keyboard shows

    // The scale changes before the release: the note-off still reaches the key that sounds.
    e.setKeyboardScale (0, 0);
    rig.send (juce::MidiMessage::noteOff (1, 63));
    events = drain (e);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].kind, RenderEvent::noteOff);
    EXPECT_EQ (events[0].key, 62);
    EXPECT_FALSE (e.isKeyHeld (63));

    rig.send (juce::MidiMessage::noteOn (1, 63, (juce::uint8) 100));
    EXPECT_EQ (drain (e)[0].key, 63); // no scale: as played
}

TEST (MidiInput, NotesRecordTheSnappedKeyAtThePosition)
{
    MidiRig rig;
    auto& e = rig.engine;
    AudioEngine::RecordOptions o;
    o.recordAudio = false;
    e.setRecordSettings (o);
    e.setKeyboardScale (1, 0);
    e.getTransport().position.store (1234.0);
    e.getTransport().recording.store (true);
    e.getTransport().playing.store (true);

    // A device stamp in seconds of the high-resolution clock, as input devices give it.
    auto on = juce::MidiMessage::noteOn (1, 61, (juce::uint8) 127);
    on.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    rig.send (on);
    AudioEngine::RecordedNote n;
    ASSERT_TRUE (e.recordedNoteRing().pop (n));
    EXPECT_DOUBLE_EQ (n.tick, 1234.0); // no device block yet: the position
    EXPECT_EQ (n.channel, 1);
    EXPECT_EQ (n.key, 60);
    EXPECT_FLOAT_EQ (n.velocity, 1.0f);
    EXPECT_EQ (n.on, 1);
    ASSERT_TRUE (e.recordedNoteRing().pop (n));
    EXPECT_EQ (n.channel, 3);

    // A pitch bend while recording goes to the bend ring at the live position.
    rig.send (juce::MidiMessage::pitchWheel (2, 16383));
    AudioEngine::PitchBendPoint b;
    ASSERT_TRUE (e.pitchBendRing().pop (b));
    EXPECT_GE (b.tick, 1234.0);
    EXPECT_EQ (b.midiChannel, 1);
    EXPECT_NEAR (b.value, 1.0f, 1e-3f);

    e.getTransport().recording.store (false);
    rig.send (juce::MidiMessage::noteOff (1, 61));
    EXPECT_FALSE (e.recordedNoteRing().pop (n));
}

TEST (InterfaceKeys, CountedKeysSnapAndReleaseThroughTheKeyMap)
{
    MidiRig rig;
    auto& e = rig.engine;
    auto played = [&]
    {
        std::vector<std::pair<int, int>> out; // kind, key
        RenderEvent ev;
        while (e.getRackProcessor()->liveEvents().pop (ev))
            out.emplace_back (ev.kind, ev.key);
        return out;
    };
    using Events = std::vector<std::pair<int, int>>;
    const int on = RenderEvent::noteOn, off = RenderEvent::noteOff;

    e.setKeyboardScale (1, 0);
    e.noteFromUi (0, 61, 0.8f, true, true);
    EXPECT_EQ (played(), (Events { { on, 60 } }));
    e.setKeyboardScale (0, 0);
    e.noteFromUi (0, 61, 0.0f, false, true); // the key map remembers what sounded
    EXPECT_EQ (played(), (Events { { off, 60 } }));

    // Previews are never snapped; a release without a map entry is snapped like a press.
    e.setKeyboardScale (1, 0);
    e.noteFromUi (0, 61, 0.8f, true, false);
    e.noteFromUi (0, 66, 0.0f, false, true);
    EXPECT_EQ (played(), (Events { { on, 61 }, { off, 65 } }));

    // Panic leaves the key map: a later release still finds its entry.
    e.setKeyboardScale (5, 0); // C minor pentatonic: D is out, D# one above is the nearest
    e.noteFromUi (2, 62, 0.8f, true, true);
    e.panic();
    e.setKeyboardScale (1, 0);
    e.noteFromUi (2, 62, 0.0f, false, true);
    const auto events = played();
    ASSERT_EQ (events.size(), 4u);
    EXPECT_EQ (events.front(), (std::pair<int, int> { on, 63 }));
    EXPECT_EQ (events.back(), (std::pair<int, int> { off, 63 }));
}

TEST (InterfaceKeys, TicksOfPlayedNotesFollowTheBlockClock)
{
    AudioEngine engine (false);
    auto& t = engine.getTransport();
    t.position.store (2000.0);
    t.countIn.store (500.0);
    EXPECT_DOUBLE_EQ (engine.tickAt (0.0), 1500.0); // counting in: before the start
    t.playing.store (true);
    EXPECT_DOUBLE_EQ (engine.tickAt (0.0), 2000.0);
    t.countIn.store (0.0);
    t.position.store (0.0);

    // One device block gives the clock; notes are placed from it, earlier by the output latency.
    platform::NullAudioDevice device ("Null Device", {});
    juce::BigInteger channels;
    channels.setRange (0, 2, true);
    device.open (channels, channels, 48000.0, 480);
    t.sampleRate.store (48000.0);
    engine.audioDeviceAboutToStart (&device);
    juce::AudioBuffer<float> outs (2, 480);
    engine.audioDeviceIOCallbackWithContext (nullptr, 0, outs.getArrayOfWritePointers(), 2, 480, {});
    engine.audioDeviceStopped();

    const auto clock = engine.recordingClock();
    ASSERT_TRUE (clock.valid);
    const double perMs = t.tempo.load() * 960.0 / 60000.0;
    EXPECT_NEAR (clock.ticksPerMs, perMs, 1e-9);
    const int latencySamples = device.getOutputLatencyInSamples();
    const double latencyMs = (480 + std::max (latencySamples, 0)) * 1000.0 / 48000.0;

    AudioEngine::RecordOptions o;
    o.compensatePlayedNotes = false;
    engine.setRecordSettings (o);
    EXPECT_NEAR (engine.tickAt (clock.time + 20.0), clock.tick + 20.0 * perMs, 1e-6);
    EXPECT_NEAR (engine.tickAt (clock.time + 5000.0), clock.tick + 250.0 * perMs, 1e-6); // at most 250 ms away
    o.compensatePlayedNotes = true;
    engine.setRecordSettings (o);
    EXPECT_NEAR (engine.tickAt (clock.time + 20.0), clock.tick + (20.0 - latencyMs) * perMs, 1e-6);
}

TEST (MidiLinks, ProjectLinksShadowGlobalOnesAndOnlyTheLastValueCounts)
{
    MidiRig rig;
    auto& e = rig.engine;
    const AutomationTarget pan0 { AutomationTarget::channelPan, 0, 0, 0 };
    const AutomationTarget pan1 { AutomationTarget::channelPan, 1, 0, 0 };
    const AutomationTarget volume2 { AutomationTarget::channelVolume, 2, 0, 0 };
    auto settings = e.midiSettings();
    settings.links = { { 20, -1, pan0.type, pan0.a, pan0.b, pan0.c }, { 21, -1, pan1.type, pan1.a, pan1.b, pan1.c } };
    e.applyMidiSettings (settings, false);
    e.edit ([&] (Song& s) { s.midiLinks = { { 20, 3, volume2.type, volume2.a, volume2.b, volume2.c } }; }, false);
    const float pan0Before = e.currentValueOf (pan0);
    const bool undoBefore = e.canUndo();

    // Ten values between two ticks: the link moves once, to the last one.
    for (int v = 0; v < 10; ++v)
        rig.send (juce::MidiMessage::controllerEvent (4, 20, 10 + v));
    rig.send (juce::MidiMessage::controllerEvent (1, 21, 127));
    e.timerTick();
    EXPECT_NEAR (e.currentValueOf (volume2), 19.0f / 127.0f, 1e-6f);
    EXPECT_FLOAT_EQ (e.currentValueOf (pan0), pan0Before); // shadowed by the project link
    EXPECT_NEAR (e.currentValueOf (pan1), 1.0f, 1e-6f);
    EXPECT_EQ (e.canUndo(), undoBefore); // controller moves are no undo steps
    EXPECT_EQ (e.lastNudgedTarget (0), std::optional<AutomationTarget> (pan1)); // pairs are taken by controller number
    EXPECT_EQ (e.lastNudgedTarget (1), std::optional<AutomationTarget> (volume2));

    // Linked controllers stay away from the instruments; others reach them.
    drain (e);
    rig.send (juce::MidiMessage::controllerEvent (1, 20, 5));
    rig.send (juce::MidiMessage::controllerEvent (1, 21, 5));
    EXPECT_TRUE (drain (e).empty());
    rig.send (juce::MidiMessage::controllerEvent (1, 22, 5));
    EXPECT_EQ (drain (e).size(), 2u);
}

TEST (MidiLinks, InitialValuesComeBackWhenSongModePlaybackStarts)
{
    AudioEngine engine (false);
    const AutomationTarget volume { AutomationTarget::channelVolume, 0, 0, 0 };
    engine.edit ([&] (Song& s)
                 {
                     s.channels.resize (1);
                     s.channels[0].volume = 0.7f;
                     s.initialValues = { { volume, 0.3f }, { { AutomationTarget::channelVolume, 9, 0, 0 }, 0.5f } };
                     s.mode = 0;
                 },
                 false);
    const bool undoBefore = engine.canUndo();
    engine.play(); // pattern mode keeps the values
    EXPECT_NEAR (engine.currentValueOf (volume), 0.7f, 1e-6f);
    engine.stop();

    engine.edit ([] (Song& s) { s.mode = 1; }, false);
    engine.play();
    EXPECT_NEAR (engine.currentValueOf (volume), 0.3f, 1e-6f);
    EXPECT_EQ (engine.canUndo(), undoBefore);
}
