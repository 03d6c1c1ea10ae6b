#pragma once

#include "fx/EffectSlotRules.h"
#include "model/Song.h"

namespace kelv::iotest
{
/** A song with every record type filled, using values the document stores without rounding. */
inline Song makeRichSong()
{
    Song s;
    s.bpm = 141.25;
    s.beatsPerBar = 3;
    s.swing = 0.25f;
    s.channelGroups = { "Drums", "Keys" };
    s.masterPitch = -50.0f;
    s.info = { "Title", "Author", "Genre", "https://example.org", "Line 1\nLine 2 \"quoted\" \xc3\xa9", true, 1700000000.0, 3600.5 };
    s.projectId = "4b0c1f0e-1111-4222-8333-444455556666";
    s.nextUid = 0x1234;
    s.session.me = 7;
    s.session.participants.push_back ({ 7, "Me", 0xff112233u, 1, 4, 0, 10, true });
    s.session.participants.push_back ({ 9, "You", 0xff445566u, 5, 4, 10, 10, false });
    s.substitutesBypassed = true;
    s.cleanMixer = true;
    s.autoCrossfades = true;
    s.playTruncatedNotes = true;
    s.fastDeclick = true;
    s.panLaw = 1;
    s.autoPdc = false;
    s.compensateAutomations = false;
    s.timeSettings = 1;
    s.scaleRoot = 5;
    s.scale = 3;
    s.dataFolder = "/data/folder";
    s.performanceMode = true;

    // ---- mixer --------------------------------------------------------------------------------
    s.mixer = makeMixerInserts (8);
    {
        auto& in = s.mixer[1];
        in.name = "Drum Bus";
        in.volume = 0.7f;
        in.pan = -0.25f;
        in.muted = true;
        in.solo = true;
        in.soloSources = false;
        in.toMaster = false;
        in.masterLevel = 0.5f;
        in.stereo = 0.25f;
        in.colour = 0xff123456u;
        in.invertPhase = true;
        in.swapChannels = true;
        in.sends = { { 2, 0.75f }, { 3, 1.5f } };
        in.eq = { 3.0f, -2.5f, 1.0f, 100.0f, 2000.0f, 9000.0f, 0.5f, 0.25f, 0.125f };
        in.inputChannel = 4;
        in.inputStereo = false;
        in.monitor = 3;
        in.recordSafe = true;
        in.recordTo = "/takes/drums.wav";
        in.recordSource = 1;
        in.recordDryToo = true;
        in.outputChannel = 6;
        in.outputMode = 2;
        in.threaded = false;
        in.separator = true;
        in.dock = 0;
        in.latencyMs = 12.5f;
        in.latencyBypass = 2;
        in.compensateMasterLatency = false;
        in.icon = 42;
        in.standIns.push_back ({ 0xabcdefu, true, "/renders/bus.wav", "hash1", 96000, "Plug", "someone" });

        auto comp = initEffectSlot (EffectKind::compressor);
        comp.params[0] = 0.3f;
        comp.params[100] = 0.125f;
        comp.mix = 0.5f;
        comp.idleBypass = false;
        comp.row = 2;
        comp.sidechain = 3;
        comp.sidechain2 = 4;
        comp.sendTransient = 5;
        comp.sendSustain = 6;
        comp.state = { 1, 2, 3, 250 };
        comp.sample = "/ir/room.wav";
        comp.preset = "Punchy";
        comp.abOther = { 0.1f, 0.2f, 1.0f / 3.0f };
        comp.abB = true;
        comp.drOrigin = { "Zoruv Squeezer", { 9, 8, 7 }, 0xab };
        comp.substituteFor.id = "vst3:abc";
        comp.substituteFor.name = "Some Comp";
        comp.on = false;
        in.effects.push_back (comp);

        auto plugin = EffectSlot();
        plugin.kind = 4;
        plugin.plugin.id = "vst3:1234";
        plugin.plugin.name = "Hosted";
        plugin.plugin.state = "c3RhdGU=";
        plugin.plugin.foreign.format = 2;
        plugin.plugin.foreign.uniqueId = -5;
        plugin.plugin.foreign.classId[3] = 77;
        plugin.plugin.foreign.hasClassId = true;
        plugin.plugin.foreign.pluginId = "pid";
        plugin.plugin.foreign.name = "Foreign";
        plugin.plugin.foreign.vendor = "Vendor";
        plugin.plugin.foreign.file = "C:\\Plugins\\x.vst3";
        plugin.plugin.foreign.state = { 0, 1, 2 };
        plugin.plugin.foreign.midiInPort = 3;
        plugin.plugin.foreign.wrapperVersion = 9;
        plugin.plugin.foreign.flags = 1;
        plugin.plugin.foreign.flags2 = 2;
        plugin.plugin.foreign.flags3 = 3;
        plugin.plugin.foreign.hasFlags = true;
        plugin.plugin.foreign.hasFlags3 = true;
        plugin.plugin.foreign.midiOutPort = 4;
        plugin.plugin.foreign.bendRange = 24;
        plugin.plugin.fixedBuffers = true;
        plugin.plugin.separateProcess = true;
        plugin.plugin.threaded = false;
        plugin.plugin.maxSizeBuffers = true;
        plugin.plugin.allowIdleBypass = false;
        plugin.plugin.hostMaxBuffer = true;
        plugin.plugin.midiInPort = 1;
        plugin.plugin.midiOutPort = 2;
        plugin.plugin.notifyRender = false;
        plugin.plugin.latencyMs = 5.5f;
        plugin.plugin.releaseVelocity = false;
        plugin.plugin.sendBendRange = true;
        plugin.plugin.bendRange = 24;
        plugin.plugin.modXAftertouch = true;
        plugin.plugin.allNotesOffOnStop = false;
        plugin.plugin.resetOnFlush = false;
        plugin.plugin.sendLoopPosition = false;
        in.effects.push_back (plugin);

        auto parallel = initEffectSlot (EffectKind::parallel);
        parallel.branches.clear();
        ParallelChain a;
        a.gain = 0.5f;
        a.chain.push_back (initEffectSlot (EffectKind::delay));
        a.chain.push_back (initEffectSlot (EffectKind::reverb));
        ParallelChain b;
        b.gain = 2.0f;
        parallel.branches = { a, b };
        parallel.links.push_back ({ 0, 0, 1, 5, { 0.0f, 0.5f, 1.0f } });
        in.effects.push_back (parallel);

        auto send = initEffectSlot (EffectKind::rurodiSend);
        send.params[3] = 0.01f; // insert 5
        in.effects.push_back (send);

        auto patcher = initEffectSlot (EffectKind::patcher);
        PatchNode node;
        node.kind = 0;
        node.effect = initEffectSlot (EffectKind::filter);
        node.label = "Filter";
        node.x = 12.5f;
        node.y = 80.0f;
        patcher.patcher.nodes.push_back (node);
        patcher.patcher.wires = { { 0, -1, 0, 0, 0, 1.0f, 1, {} }, { 0, 0, 0, -2, 0, 0.5f, 0, { 0.25f, 0.75f } } };
        in.effects.push_back (patcher);
    }
    {
        auto& in = s.mixer[2];
        auto send = initEffectSlot (EffectKind::rurodiSend);
        send.params[3] = 300.0f / 500.0f; // insert 300: needs the full span
        in.effects.push_back (send);
        in.effects.push_back (initEffectSlot (EffectKind::limiter));
    }

    // ---- channels -----------------------------------------------------------------------------
    {
        ChannelDef c; // a synth with everything around it
        c.name = "Lead";
        c.instrument = 4;
        c.volume = 0.5f;
        c.pan = 0.25f;
        c.muted = true;
        c.ghostHidden = true;
        c.soloLock = true;
        c.controllerState = { 1, 2 };
        c.pluginState = { 0, 1 };
        c.modelParams = { 0.5f, -1.0f, 0.25f };
        c.mixer = 3;
        c.maxPolyphony = 4;
        c.colour = 0xffabcdefu;
        c.group = 1;
        c.swingMix = 0.5f;
        c.keyLabels = { { 36, "Kick" }, { 38, "Snare" } };
        c.arp = { 3, 2, 0.5f, 0.75f, 4, 2, { 0, 4, 7 }, false, true };
        c.misc.shift = 0.25f;
        c.misc.gate = 1.5f;
        c.misc.fullPorta = false;
        c.misc.mono = true;
        c.misc.porta = true;
        c.misc.portaTime = 0.5f;
        c.misc.echo = { 0.5f, 0.25f, 100.0f, 0.125f, -0.125f, 3, 0.5f, true, true };
        c.misc.velocityTracking = { 90, 0.5f, 0.25f, -0.25f };
        c.misc.keyTracking = { 48, -0.5f, 0.0f, 0.5f };
        c.misc.pitchRange = 12;
        c.misc.mainPitch = false;
        c.misc.rootNote = 48;
        c.misc.addToKey = true;
        c.misc.fineTune = -12.5f;
        c.cut = 3;
        c.cutBy = 4;
        c.keyRegionLow = 10;
        c.keyRegionHigh = 100;
        c.receiveFrom = "Keyboard";
        c.receiveChannel = 5;
        c.uid = 0x0000000100000001ull;
        c.icon = 12;
        c.loopSprouter = { 0, "label", "kick", true };
        c.drOrigin = { "3x Osc", { 1, 2, 3 }, 0xdeadbeefull };
        c.standIns.push_back ({ 0, false, "/renders/lead.wav", "h", 10, "", "" });

        auto& y = c.synthSettings;
        y.osc[0] = { 3, 1, 12.5f, 0.5f, 7, -0.25f };
        y.osc[1] = { 5, -2, -50.0f, 1.0f, -3, 0.5f };
        y.attack = 0.25f;
        y.decay = 1.5f;
        y.sustain = 0.5f;
        y.release = 2.0f;
        y.cutoff = 1200.0f;
        y.resonance = 0.25f;
        y.filterType = 2;
        y.ladder = true;
        y.chorus = 2;
        y.stereoTremolo = 0.5f;
        y.vibratoCents = 25.0f;
        y.keyTrack = -0.5f;
        y.sweep = 3.0f;
        y.sweepTime = 0.25f;
        y.bands = { 0.5f, 2.0f, 1.25f };
        for (int i = 0; i < SynthSettings::numHarmonics; ++i)
        {
            y.spectrum[(size_t) i] = (float) (i % 8) * 0.5f;
            y.spectrumPhase[(size_t) i] = (float) (i % 3) * 0.25f;
            y.spectrumDecay[(size_t) i] = (float) (i % 5) * 0.25f;
            y.spectrumTarget[(size_t) i] = (float) (i % 4) * 0.5f;
        }
        y.filterEnv = { 2.0f, 0.5f, 0.25f, 1.0f, 0.5f, 0.75f, false };
        y.pitchEnv = { -12.0f, 30.0f, 0.0f, 40.0f, 0.25f, 45.0f, true };
        y.lfos[0] = { 1.0f, 2.0f, true, 1, 0.5f, 0.25f, true, true };
        y.lfos[3] = { -3.0f, 0.25f, false, 2, 0.0f, 1.0f, false, false };
        y.mono = true;
        y.porta = true;
        y.portaTime = 0.25f;
        y.am = true;
        y.ring = true;
        y.fmIndex = 2.5f;
        y.fmDecay = 1.0f;
        y.fmThird = 0.5f;
        s.channels.push_back (c);
    }
    {
        ChannelDef c; // a sampler with zones and a full sampler block
        c.name = "Beat";
        c.instrument = 5;
        c.sample = "/samples/beat.wav";
        c.mixer = 1;
        c.zones.push_back ({ "/samples/a.wav", 60, 0, 64, 1, 126, -2.5f, 1.5f, 100, 2000, 1 });
        c.zones.push_back ({ "/samples/b.wav", 72, 65, 127, 0, 127, 0.0f, 1.0f, 0, 0, 0 });
        auto& p = c.samplerSettings;
        p.pitch = 1.5f;
        p.attack = 0.25f;
        p.decay = 2.0f;
        p.sustain = 0.5f;
        p.release = 1.0f;
        p.reverse = true;
        p.cut = true;
        p.stretchBeats = 4.0f;
        p.keepPitch = true;
        p.stretchMethod = 2;
        p.regionStart = 0.25f;
        p.regionEnd = 0.75f;
        p.startOffset = 0.125f;
        p.slices = { 0.25f, 0.5f };
        p.cutoff = 5000.0f;
        p.resonance = 0.5f;
        p.filterType = 1;
        p.gainDb = -6.0f;
        p.filterEnv.amount = 1.0f;
        p.pitchEnv = { 12.0f, 25.0f, 0.5f, 1.0f, 0.25f, 30.0f, true };
        p.porta = true;
        p.portaTime = 0.5f;
        c.misc.porta = true; // written, so the note settings are not taken over from the block on load
        p.lfos[1].amount = 5.0f;
        p.drVolumeEnvelope = std::vector<std::int32_t> (18, 7);
        p.drChannel = std::vector<std::int32_t> (90, 3);
        p.precomputed = { true, true, true, true, true, 10, 20, 30, 40, true, 5, 100, 6, 64, 1000, 512, 7, 8, 0, 300, true };
        p.useLoopPoints = false;
        p.drVelocityLaw = true;
        p.declickMode = 4;
        s.channels.push_back (c);
    }
    {
        ChannelDef c; // a hosted plugin channel
        c.name = "Pad";
        c.instrument = 7;
        c.plugin.id = "clap:pad";
        c.plugin.name = "Pad Synth";
        c.plugin.state = "AAE=";
        c.plugin.bendRange = 2;
        s.channels.push_back (c);
    }
    {
        ChannelDef c; // a layer
        c.name = "Layer";
        c.instrument = 43;
        c.layer = { { 0, 2 }, true, true, false, 0.5f };
        s.channels.push_back (c);
    }
    {
        ChannelDef c; // a patcher instrument holding a channel node
        c.name = "Patcher";
        c.instrument = 41;
        PatchNode node;
        node.kind = PatchNode::channelNode;
        node.channel.name = "Inner";
        node.channel.instrument = 31;
        node.x = 100.0f;
        node.y = 50.5f;
        PatchBusHead head;
        head.bus = 2;
        head.gain = 0.5f;
        head.hasHead = true;
        head.head = initEffectSlot (EffectKind::chorus);
        node.busHeads.push_back (head);
        node.paramIns = { 1, 5 };
        node.paramOuts = { 3 };
        c.patcher.nodes.push_back (node);
        PatchNode fxNode;
        fxNode.effect = initEffectSlot (EffectKind::distortion);
        c.patcher.nodes.push_back (fxNode);
        c.patcher.wires = { { 1, -1, 0, 0, 0, 1.0f, 1, {} }, { 2, -3, 1, 1, 4, -2.0f, 1, { 0.5f } } };
        c.patcher.published = { { 1, 2, { 0.25f, 0.5f }, "Drive" }, { -1, 0, {}, "" } };
        c.patcher.io = { 10.0f, 20.0f, 300.0f, 40.0f };
        c.patcher.outputTracks = { 2, -1 };
        c.patcher.fromMidiPorts = { 1, 3 };
        c.patcher.toMidiPorts = { 0 };
        c.patcher.fromNotesHidden = true;
        SurfaceControl knob;
        knob.kind = 0;
        knob.name = "Tone";
        knob.value = 0.5f;
        knob.x = 120.5f;
        knob.y = 64.0f;
        knob.size = 2.0f;
        SurfaceControl pad;
        pad.kind = 4;
        pad.name = "Pad";
        pad.value = 0.25f;
        pad.value2 = 0.75f;
        pad.midiType = 2;
        pad.midiNumber = 300;
        pad.midiLow = 10;
        pad.midiHigh = 16383;
        c.patcher.surface = { knob, pad };
        c.patcher.surfaceAt = { 60.0f, 70.0f };
        s.channels.push_back (c);
    }

    // ---- patterns -----------------------------------------------------------------------------
    {
        Pattern p;
        p.name = "Intro";
        p.uid = 0x10;
        p.length = 3840;
        p.colour = 0xff00ff00u;
        p.loopOn = true;
        p.loopSprouterGenre = "House";
        p.loopMode = 2;
        p.channelLoops = { { 0, 4 }, { 1, -3 } };
        p.markers = { { 0, "Start", 4, 4, 5 }, { 960, "Verse", 0, 4, 0 } };
        Note plain;
        plain.position = 0;
        plain.length = 240;
        plain.channel = 0;
        plain.key = 60;
        plain.velocity = 0.75f;
        p.notes.push_back (plain);
        Note rich = plain;
        rich.position = 480;
        rich.channel = 1;
        rich.pan = -0.25f;
        rich.finePitch = 12.5f;
        rich.muted = true;
        rich.slide = true;
        rich.porta = true;
        rich.releaseVelocity = 0.25f;
        rich.modX = 0.125f;
        rich.modY = 1.0f;
        rich.colourGroup = 15;
        rich.noteTag = 3;
        p.notes.push_back (rich);
        Note coloured = plain;
        coloured.position = 960;
        coloured.colourGroup = 4;
        p.notes.push_back (coloured);
        p.events.push_back ({ { AutomationTarget::channelVolume, 0, 0, 0 }, { { 0, 0.25f }, { 480, 1.0f } } });
        p.events.push_back ({ { AutomationTarget::effectParam, 1, 3, 3 }, { { 0, 0.01f } } }); // a Send target
        s.patterns.push_back (p);
    }
    {
        Pattern p;
        p.name = "Empty";
        s.patterns.push_back (p);
    }
    s.currentPattern = 1;

    // ---- automations, links, initial values -----------------------------------------------------
    {
        Automation a;
        a.name = "Tempo";
        a.uid = 0x20;
        a.target = { AutomationTarget::tempo, 0, 0, 0 };
        a.points = { { 0, 0.5f, 0.25f }, { 960, 0.75f, -1.0f } };
        s.automations.push_back (a);
        Automation link;
        link.name = "Link";
        link.target = { AutomationTarget::mixerVolume, 2, 0, 0 };
        link.source = { 1, 2, 3, -1 };
        link.curve = { 0.0f, 0.5f, 1.0f };
        s.automations.push_back (link);
        Automation sendAuto;
        sendAuto.name = "Send target";
        sendAuto.target = { AutomationTarget::effectParam, 1, 3, 3 };
        sendAuto.points = { { 0, 0.01f, 0.0f }, { 100, 0.02f, 0.0f } };
        s.automations.push_back (sendAuto);
        Automation none;
        none.name = "Nothing";
        s.automations.push_back (none);
    }
    s.midiLinks.push_back ({ 7, -1, AutomationTarget::channelVolume, 1, 0, 0 });
    s.midiLinks.push_back ({ 74, 15, AutomationTarget::effectParam, 1, 0, 5 });
    s.initialValues.push_back ({ { AutomationTarget::mixerPan, 2, 0, 0 }, 0.3f });

    // ---- playlist -----------------------------------------------------------------------------
    {
        Clip c;
        c.pattern = 0;
        c.track = 0;
        c.start = 0;
        c.length = 3840;
        c.channel = -1;
        c.automation = -1;
        s.playlist.push_back (c);
        Clip full = c;
        full.start = 3840;
        full.offset = 120;
        full.fadeIn = 10;
        full.fadeOut = 20;
        full.gain = 0.5f;
        full.muted = true;
        full.offsetFraction = 0.25f;
        full.pan = -0.5f;
        full.pitch = 2.0f;
        full.reversed = true;
        full.speed = 1.5;
        full.uid = 0x99;
        s.playlist.push_back (full);
        Clip audio = c;
        audio.kind = Clip::audioClip;
        audio.pattern = 7;
        audio.channel = 1;
        audio.track = 3;
        s.playlist.push_back (audio);
        Clip automation = c;
        automation.kind = Clip::automationClip;
        automation.automation = 0;
        automation.track = 4;
        s.playlist.push_back (automation);
    }
    s.patternBlocks = true;
    s.blocks = { { 0, 0 }, { 0, 7680 }, { 1, 3840 } };
    s.mode = 1;
    s.loopStart = 960;
    s.loopEnd = 7680;

    s.playlistTracks.resize (6);
    s.playlistTracks[0].name = "Drums";
    s.playlistTracks[0].muted = true;
    s.playlistTracks[0].collapsed = true;
    s.playlistTracks[1].height = 120;
    s.playlistTracks[1].colour = 0xff654321u;
    s.playlistTracks[1].grouped = true;
    s.playlistTracks[2].locked = true;
    s.playlistTracks[2].lockValue = 12;
    s.playlistTracks[3].mode = 1;
    s.playlistTracks[3].insert = 3;
    s.playlistTracks[4].mode = 2;
    s.playlistTracks[4].channel = 1;
    s.playlistTracks[4].insert = 2;
    s.playlistTracks[5].performance = { 2, 3, 1, true, false, 4 };
    s.playlistTracks[5].icon = 99;

    s.arrangements.resize (2);
    s.arrangements[0].name = "Main";
    s.arrangements[0].uid = 0x30;
    s.arrangements[0].markers = { { 0, "A", 0, 4, 0 }, { 3840, "B", 7, 8, 2 } };
    s.arrangements[1].name = "Alt";
    s.arrangements[1].uid = 0x31;
    s.arrangements[1].clips = { s.playlist[0] };
    s.arrangements[1].blocks = { { 1, 0 } };
    s.arrangements[1].loopStart = 0;
    s.arrangements[1].loopEnd = 960;
    s.currentArrangement = 0;
    return s;
}
} // namespace kelv::iotest
