#include "DrpFakeDisk.h"

#include "fx/EffectKind.h"
#include "fx/EffectSlotRules.h"
#include "fx/drmap/DrParamMapping.h"
#include "instruments/InstrumentKind.h"
#include "io/drp/DrpExport.h"
#include "io/drp/DrpImport.h"
#include "io/drp/DrpReader.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv;
using namespace kelv::drpexport;

namespace
{
ChannelDef channelOf (InstrumentKind kind, const std::string& name)
{
    ChannelDef c;
    c.instrument = (std::uint8_t) kind;
    c.name = name;
    return c;
}

Note noteAt (int channel, std::int64_t position, std::int64_t length, int key)
{
    Note n;
    n.channel = channel;
    n.position = position;
    n.length = length;
    n.key = key;
    return n;
}

/** A song with samplers, a DR generator, an audio clip, a layer, routed inserts, patterns with
    every note property, clips of all three kinds, an automation and markers. */
Song makeExportSong()
{
    Song s;
    s.bpm = 128.5;
    s.beatsPerBar = 3;
    s.swing = 0.5f;
    s.masterPitch = 25.0f;
    s.info.title = "Title \xc3\xa9";
    s.info.author = "Author";
    s.info.genre = "Genre";
    s.info.comments = "Line 1\nLine 2";
    s.mode = 1;
    s.mixer = makeMixerInserts (4);
    s.mixer[1].name = "Drums";
    s.mixer[1].volume = 0.6f;
    s.mixer[1].pan = 0.25f;
    s.mixer[1].toMaster = false;
    s.mixer[1].sends = { { 2, 0.5f } };
    s.mixer[2].name = "Bus";
    s.mixer[3].muted = true;

    auto kick = channelOf (InstrumentKind::sampler, "Kick");
    kick.sample = "/samples/kick.wav";
    kick.volume = 0.5f;
    kick.pan = -0.5f;
    kick.mixer = 1;
    kick.colour = 0xFF8800;
    auto lead = channelOf (InstrumentKind::threeosc, "Lead");
    lead.mixer = 2;
    auto loop = channelOf (InstrumentKind::audioClip, "Loop");
    loop.sample = "/samples/loop.wav";
    loop.mixer = 3;
    loop.muted = true;
    s.channels = { kick, lead, loop };

    Pattern beat;
    beat.name = "Beat";
    beat.colour = 0x336699;
    for (int step = 0; step < 8; ++step)
        beat.notes.push_back (noteAt (0, step * 480, 240, 60));
    auto fancy = noteAt (1, 960, 1440, 67);
    fancy.velocity = 0.5f;
    fancy.pan = -0.25f;
    fancy.finePitch = 30.0f;
    fancy.slide = true;
    fancy.porta = true;
    fancy.colourGroup = 5;
    beat.notes.push_back (fancy);
    beat.sortNotes();
    Pattern chords;
    chords.name = "Chords";
    chords.length = 3840;
    for (int k : { 60, 64, 67 })
        chords.notes.push_back (noteAt (1, 0, 1920, k));
    s.patterns = { beat, chords };

    Automation fade;
    fade.name = "Fade";
    fade.target = { AutomationTarget::mixerVolume, 1, 0, 0 };
    fade.points = { { 0, 0.25f, 0.0f }, { 1920, 0.75f, 0.0f } };
    s.automations = { fade };

    Clip a;
    a.pattern = 0;
    a.start = 0;
    a.length = 3840;
    a.track = 0;
    Clip b = a;
    b.pattern = 1;
    b.start = 3840;
    b.track = 1;
    Clip audio;
    audio.kind = Clip::audioClip;
    audio.channel = 2;
    audio.start = 1920;
    audio.length = 1920;
    audio.track = 2;
    Clip automation;
    automation.kind = Clip::automationClip;
    automation.automation = 0;
    automation.start = 0;
    automation.length = 1920;
    automation.track = 3;
    s.playlist = { a, automation, audio, b }; // in start order, as the playlist keeps them
    s.arrangements[0].markers = { { 3840, "Chorus", 0, 4, 0 } };
    return s;
}

test::FakeDisk diskWithSamples()
{
    test::FakeDisk disk;
    disk.files = { "/samples/kick.wav", "/samples/loop.wav" };
    return disk;
}

Song roundTrip (const Song& song, const Options& options, dorodive::Written& written, drp::Project* readBack = nullptr)
{
    const auto bytes = exportDrpBytes (song, options, written);
    const auto project = drp::readProject (bytes, 0);
    if (readBack != nullptr)
        *readBack = project;
    auto disk = diskWithSamples();
    return importDrp (project, disk.options());
}
} // namespace

TEST (DrpExport, RoundTripKeepsWhatTheImportReads)
{
    const auto song = makeExportSong();
    dorodive::Written written;
    drp::Project project;
    const auto back = roundTrip (song, Options {}, written, &project);

    EXPECT_DOUBLE_EQ (back.bpm, song.bpm);
    EXPECT_EQ (back.beatsPerBar, 3);
    EXPECT_FLOAT_EQ (back.swing, 0.5f);
    EXPECT_FLOAT_EQ (back.masterPitch, 25.0f);
    EXPECT_EQ (back.info.title, song.info.title);
    EXPECT_EQ (back.info.author, song.info.author);
    EXPECT_EQ (back.info.comments, song.info.comments);
    EXPECT_EQ (back.mode, 1);

    // Channels: kind, name, insert and mute come back; the automation clip channel does not
    // become a channel. The import plays a DR 3d Oda on the synth, naming its origin.
    const std::uint8_t kindsBack[] = { (std::uint8_t) InstrumentKind::sampler, (std::uint8_t) InstrumentKind::synth,
                                       (std::uint8_t) InstrumentKind::audioClip };
    ASSERT_EQ (back.channels.size(), song.channels.size());
    EXPECT_EQ (back.channels[1].drOrigin.name, "3d Oda");
    for (size_t i = 0; i < song.channels.size(); ++i)
    {
        SCOPED_TRACE (song.channels[i].name);
        EXPECT_EQ (back.channels[i].name, song.channels[i].name);
        EXPECT_EQ (back.channels[i].instrument, kindsBack[i]);
        EXPECT_EQ (back.channels[i].mixer, song.channels[i].mixer);
        EXPECT_EQ (back.channels[i].muted, song.channels[i].muted);
    }
    EXPECT_EQ (back.channels[0].sample, "/samples/kick.wav");

    // Patterns and notes with the properties DR stores.
    ASSERT_EQ (back.patterns.size(), song.patterns.size());
    for (size_t p = 0; p < song.patterns.size(); ++p)
    {
        const auto& a = song.patterns[p];
        const auto& b = back.patterns[p];
        EXPECT_EQ (b.name, a.name);
        ASSERT_EQ (b.notes.size(), a.notes.size());
        for (size_t n = 0; n < a.notes.size(); ++n)
        {
            SCOPED_TRACE (n);
            EXPECT_EQ (b.notes[n].position, a.notes[n].position);
            EXPECT_EQ (b.notes[n].length, a.notes[n].length);
            EXPECT_EQ (b.notes[n].channel, a.notes[n].channel);
            EXPECT_EQ (b.notes[n].key, a.notes[n].key);
            EXPECT_NEAR (b.notes[n].velocity, a.notes[n].velocity, 1.0 / 128);
            EXPECT_NEAR (b.notes[n].pan, a.notes[n].pan, 1.0 / 64);
            EXPECT_FLOAT_EQ (b.notes[n].finePitch, a.notes[n].finePitch);
            EXPECT_EQ (b.notes[n].slide, a.notes[n].slide);
            EXPECT_EQ (b.notes[n].porta, a.notes[n].porta);
            EXPECT_EQ (b.notes[n].colourGroup, a.notes[n].colourGroup);
        }
    }
    EXPECT_EQ (back.patterns[0].colour & 0xFFFFFFu, 0x336699u);
    EXPECT_EQ (back.patterns[1].length, 3840);

    // Clips of all three kinds, in start order.
    ASSERT_EQ (back.playlist.size(), song.playlist.size());
    for (size_t i = 0; i < song.playlist.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& a = song.playlist[i];
        const auto& b = back.playlist[i];
        EXPECT_EQ (b.kind, a.kind);
        EXPECT_EQ (b.start, a.start);
        EXPECT_EQ (b.length, a.length);
        EXPECT_EQ (b.track, a.track);
        if (a.kind == Clip::patternClip)
            EXPECT_EQ (b.pattern, a.pattern);
        if (a.kind == Clip::audioClip)
            EXPECT_EQ (b.channel, a.channel);
    }
    ASSERT_EQ (back.automations.size(), 1u);
    EXPECT_EQ (back.automations[0].target, song.automations[0].target);
    ASSERT_EQ (back.automations[0].points.size(), 2u);
    EXPECT_EQ (back.automations[0].points[1].tick, 1920);
    EXPECT_NEAR (back.automations[0].points[1].value, 0.75f, 1e-6);
    ASSERT_FALSE (back.markers().empty());
    EXPECT_EQ (back.markers()[0].tick, 3840);
    EXPECT_EQ (back.markers()[0].name, "Chorus");

    // Mixer: names come back through the import; levels and routing as the reader reads them.
    ASSERT_GE (back.mixer.size(), song.mixer.size());
    for (size_t i = 1; i < song.mixer.size(); ++i)
        EXPECT_EQ (back.mixer[i].name, song.mixer[i].name);
    ASSERT_GE (project.inserts.size(), 4u);
    EXPECT_EQ (project.inserts[1].routes, (std::vector<std::int32_t> { 2 }));
    EXPECT_EQ (project.inserts[2].routes, (std::vector<std::int32_t> { 0 }));
    EXPECT_EQ (project.inserts[3].flags & 8u, 0u);     // muted
    EXPECT_NE (project.inserts[2].flags & 8u, 0u);     // not muted
    auto param = [&project] (std::uint32_t id)
    {
        std::int32_t value = INT32_MIN;
        for (const auto& p : project.mixerParams)
            if (p.control == id)
                value = p.value;
        return value;
    };
    EXPECT_EQ (param (mixerParamId (1, 0, 0x1FC0)), 9600);
    EXPECT_EQ (param (mixerParamId (1, 0, 0x1FC1)), 1600);
    EXPECT_EQ (param (mixerParamId (1, 0, 0x2002)), (std::int32_t) std::lround (gainToFader (0.5f) * 16000.0));
    EXPECT_EQ (project.channels[0].volume, 6400);
    EXPECT_EQ (project.channels[0].pan, 3200);
    EXPECT_EQ (project.channels[0].colour, 0xFF8800);

    // An imported DR generator left as it came goes back with its own name and state.
    dorodive::Written again;
    const auto second = buildProject (back, Options {}, again);
    EXPECT_EQ (second.channels[1].pluginName, "3d Oda");
    EXPECT_EQ (second.channels[1].pluginState, project.channels[1].pluginState);

    // The report opens with the project settings and names each channel.
    ASSERT_GE (written.exact.size(), 2u);
    EXPECT_EQ (written.exact[0], "Main pitch");
    EXPECT_EQ (written.exact[1], "Tempo, time signature, swing, project info");
    EXPECT_NE (std::find (written.exact.begin(), written.exact.end(), "Channel 2 'Lead': 3d Oda"), written.exact.end());
    EXPECT_NE (std::find (written.exact.begin(), written.exact.end(), "Mixer: 5 tracks (names, colours, routes, sends, levels, EQ)"),
               written.exact.end());
}

TEST (DrpExport, ChannelLevelsAndTimes)
{
    struct Case
    {
        const char* what;
        std::function<void (ChannelDef&)> edit;
        std::function<void (const drp::Channel&)> check;
        const char* worthKnowing;
    };
    const std::vector<Case> cases = {
        { "gain above range", [] (ChannelDef& c) { c.volume = 1.0f; c.samplerSettings.gainDb = 6.0f; },
          [] (const drp::Channel& r) { EXPECT_EQ (r.volume, 12800); }, "the Sampler's Gain is above" },
        { "gain below", [] (ChannelDef& c) { c.volume = 1.0f; c.samplerSettings.gainDb = -6.0f; },
          [] (const drp::Channel& r) { EXPECT_EQ (r.volume, 9575); }, nullptr },
        { "pan and default volume", [] (ChannelDef& c) { c.pan = -1.0f; },
          [] (const drp::Channel& r) { EXPECT_EQ (r.pan, 0); EXPECT_EQ (r.volume, 9984); }, nullptr },
        { "root note 72", [] (ChannelDef& c) { c.misc.rootNote = 72; },
          [] (const drp::Channel& r) { EXPECT_EQ (r.pitchShift, 1200); EXPECT_GE (r.paramsWord112, 12); }, nullptr },
        { "far pitch", [] (ChannelDef& c) { c.samplerSettings.pitch = -50.0f; },
          [] (const drp::Channel& r) { EXPECT_EQ (r.paramsWord112, 48); }, nullptr },
        { "gate 0 and porta 0.125", [] (ChannelDef&) {},
          [] (const drp::Channel& r) { EXPECT_EQ (r.timeGate, 1447); EXPECT_EQ (r.slideTime, 820); }, nullptr },
        { "gate 1 and porta 2", [] (ChannelDef& c) { c.misc.gate = 1.0f; c.misc.portaTime = 2.0f; },
          [] (const drp::Channel& r) { EXPECT_EQ (r.timeGate, 1445); EXPECT_EQ (r.slideTime, 1660); }, nullptr },
        { "arp mode 4, chord", [] (ChannelDef& c) { c.arp.direction = 4; c.arp.chord = { 0, 4, 7 }; c.arp.chordSustain = true; },
          [] (const drp::Channel& r) { EXPECT_EQ (r.arpDirection, 5); EXPECT_EQ (r.arpChord, -1); }, "written as Auto" },
        { "plain chord", [] (ChannelDef& c) { c.arp.direction = 1; c.arp.chord = { 0 }; c.arp.chordSustain = true; },
          [] (const drp::Channel& r) { EXPECT_EQ (r.arpChord, 0); }, nullptr },
        { "imported envelopes kept", [] (ChannelDef& c) { c.samplerSettings.drChannel.assign (88, 7); c.samplerSettings.drChannel[85] = 99; },
          [] (const drp::Channel& r) { EXPECT_EQ (r.envelopes[3].rawLength, 68); EXPECT_EQ (r.envelopes[3].raw[0], 7); EXPECT_EQ (r.filterModX, 99); }, nullptr },
        { "87 integers convert", [] (ChannelDef& c) { c.samplerSettings.drChannel.assign (87, 7); },
          [] (const drp::Channel& r) { EXPECT_EQ (r.envelopes[3].rawLength, 0); EXPECT_EQ (r.filterModX, 256); }, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Song s;
        auto ch = channelOf (InstrumentKind::sampler, "S");
        c.edit (ch);
        s.channels = { ch };
        dorodive::Written written;
        const auto project = buildProject (s, Options {}, written);
        ASSERT_EQ (project.channels.size(), 1u);
        c.check (project.channels[0]);
        const bool lined = std::any_of (written.worthKnowing.begin(), written.worthKnowing.end(),
                                        [&] (const std::string& l) { return c.worthKnowing != nullptr && l.find (c.worthKnowing) != std::string::npos; });
        EXPECT_EQ (lined, c.worthKnowing != nullptr);
    }
}

TEST (DrpExport, SamplerFilterEnvelopesAndSampleSettings)
{
    Song s;
    auto c = channelOf (InstrumentKind::sampler, "S");
    auto& ss = c.samplerSettings;
    ss.filterType = 0;
    ss.cutoff = 1000.0f;
    ss.attack = 0.5f;
    ss.sustain = 0.5f;
    ss.reverse = true;
    ss.precomputed.swapStereo = true;
    ss.useLoopPoints = true;
    ss.regionStart = 0.25f;
    ss.regionEnd = 0.75f;
    ss.stretchBeats = 4.0f;
    ss.keepPitch = true;
    ss.stretchMethod = 1;
    ss.lfos[1].amount = 0.5f;
    ss.lfos[1].beats = true;
    ss.lfos[1].period = 1.0f;
    s.channels = { c };
    dorodive::Written written;
    const auto r = buildProject (s, Options {}, written).channels[0];
    EXPECT_EQ (r.filterType, 1);
    const double knob = r.filterModX / 256.0;
    const auto frequency = [] (double m) { return ((std::pow (51.0, m) - 1.0) * 0.0596 + 0.02) * 44100.0 / (2.0 * 3.14159265358979323846); };
    EXPECT_LT (frequency (knob - 1.0 / 256), 1000.0);
    EXPECT_GT (frequency (knob + 1.0 / 256), 1000.0);
    const auto& volume = r.envelopes[1];
    EXPECT_TRUE (volume.enabled);
    EXPECT_EQ (volume.attack, (std::int32_t) std::lround (std::log (0.5 / 0.064 + 1.0) * 65536.0 / std::log (1000.0)));
    EXPECT_EQ (volume.decay, 100);
    EXPECT_EQ (volume.sustain, 64);
    EXPECT_EQ (volume.lfoAmount, 64);
    EXPECT_EQ (volume.flags, 4 | 2);
    EXPECT_EQ (r.fadeStereo, 2 | 256);
    EXPECT_EQ (r.samplerFlags, 10);
    EXPECT_DOUBLE_EQ (r.sampleStart, 0.25);
    EXPECT_DOUBLE_EQ (r.sampleLength, 0.5 / 0.75);
    EXPECT_FLOAT_EQ (r.stretchTime, 768.0f);
    EXPECT_EQ (r.stretchMode, 7);
}

TEST (DrpExport, ChannelKindsNamesAndCutGroups)
{
    Song s;
    auto ziveda = channelOf (InstrumentKind::ziveda, "Z");
    auto zivedaState = ziveda;
    zivedaState.pluginState = { 1, 2, 3 };
    auto reroza = channelOf (InstrumentKind::reroza, "R");
    auto hosted = channelOf (InstrumentKind::plugin, "P");
    hosted.plugin.id = "VST3-Thing";
    hosted.plugin.name = "Thing";
    auto a = channelOf (InstrumentKind::sampler, "A");
    a.samplerSettings.cut = true;
    auto b = a;
    b.name = "B";
    auto grouped = channelOf (InstrumentKind::sampler, "G");
    grouped.cut = 4;
    grouped.group = 7;
    grouped.mixer = 999;
    s.channels = { ziveda, zivedaState, reroza, hosted, a, b, grouped };
    s.mixer = makeMixerInserts (9);

    EXPECT_EQ (drPluginNameFor (ziveda), "");
    EXPECT_EQ (drPluginNameFor (zivedaState), "Ziveda");
    EXPECT_EQ (drPluginNameFor (channelOf (InstrumentKind::threeosc, "")), "3d Oda");
    EXPECT_EQ (drPluginNameFor (channelOf (InstrumentKind::layer, "")), "Layer");
    EXPECT_EQ (drPluginNameFor (reroza), "");

    dorodive::Written written;
    auto project = buildProject (s, Options {}, written);
    EXPECT_EQ (project.channels[1].pluginName, "Ziveda");
    EXPECT_EQ (project.channels[1].pluginState, zivedaState.pluginState);
    EXPECT_NE (std::find (written.dropped.begin(), written.dropped.end(), "Channel 3 'R': instrument (no DR equivalent)"), written.dropped.end());
    EXPECT_NE (std::find (written.dropped.begin(), written.dropped.end(), "Channel 4 'P': plugin 'Thing' (not found)"), written.dropped.end());
    EXPECT_TRUE (project.channels[3].pluginName.empty());
    EXPECT_EQ (project.channels[4].cutGroup, 5);
    EXPECT_EQ (project.channels[5].cutGroup, 6);
    EXPECT_EQ (project.channels[6].groupIndex, 0);
    EXPECT_EQ (project.channels[6].insert, 9);

    Options found;
    found.foreignFor = [] (const PluginRef&)
    {
        ForeignPlugin f;
        f.format = 2;
        f.name = "Thing";
        return std::optional<ForeignPlugin> (f);
    };
    dorodive::Written again;
    project = buildProject (s, found, again);
    EXPECT_EQ (project.channels[3].pluginName, "Rurodi Wrapper");
    EXPECT_FALSE (project.channels[3].pluginState.empty());
}

TEST (DrpExport, FingerprintsRecogniseUnchangedImports)
{
    Song s;
    auto gen = channelOf (InstrumentKind::ziveda, "Z");
    gen.modelParams = { 0.5f, 0.25f };
    gen.drOrigin.name = "Some DR Plugin";
    gen.drOrigin.state = { 9, 9 };
    auto slot = initEffectSlot (EffectKind::compressor);
    slot.drOrigin.name = "Some DR Effect";
    s.channels = { gen };
    s.mixer = makeMixerInserts (2);
    s.mixer[1].effects = { slot };
    stampDrOrigins (s);
    EXPECT_EQ (drPluginNameFor (s.channels[0]), "Some DR Plugin");
    EXPECT_TRUE (slotHasDrEquivalent (s.mixer[1].effects[0], Options {}));

    auto nudged = s.channels[0];
    nudged.modelParams[0] = 0.50000001f; // the same at four decimals
    EXPECT_EQ (drPluginNameFor (nudged), "Some DR Plugin");
    nudged.modelParams[0] = 0.6f;
    EXPECT_EQ (drPluginNameFor (nudged), "");

    auto changed = s.mixer[1].effects[0];
    changed.params[0] = changed.params[0] + 0.25f;
    EXPECT_FALSE (slotHasDrEquivalent (changed, Options {}));

    auto limiter = initEffectSlot (EffectKind::limiter);
    Options nearest;
    nearest.kelvOnly = KelvOnly::nearestDrPlugin;
    EXPECT_FALSE (slotHasDrEquivalent (limiter, Options {}));
    EXPECT_TRUE (slotHasDrEquivalent (limiter, nearest));
    auto hosted = initEffectSlot (EffectKind::plugin);
    EXPECT_FALSE (slotHasDrEquivalent (hosted, Options {}));
    Options known;
    known.foreignFor = [] (const PluginRef&) { return std::optional<ForeignPlugin> (ForeignPlugin { 2 }); };
    EXPECT_TRUE (slotHasDrEquivalent (hosted, known));
}

TEST (DrpExport, MixerSlotsRoutesAndControls)
{
    Song s;
    s.mixer = makeMixerInserts (8);
    auto& three = s.mixer[3];
    three.toMaster = true;
    three.sends = { { 5, 1.9031f } };
    three.masterLevel = 1.0f;
    auto compressor = initEffectSlot (EffectKind::compressor);
    compressor.sidechain = 3;
    s.mixer[7].effects = { compressor };
    s.mixer[0].effects = { initEffectSlot (EffectKind::limiter) };
    auto first = initEffectSlot (EffectKind::limiter);
    first.row = 3;
    auto second = initEffectSlot (EffectKind::limiter);
    auto third = initEffectSlot (EffectKind::limiter);
    third.row = 2;
    auto off = initEffectSlot (EffectKind::reverb);
    off.on = false;
    s.mixer[2].effects = { first, second, third, off, initEffectSlot (EffectKind::reverb) };
    s.mixer[1].volume = 1.0f;
    s.mixer[1].pan = -1.0f;
    s.mixer[1].eq[3] = 16000.0f;
    s.mixer[1].eq[4] = 5.0f;
    s.mixer[1].eq[0] = 24.0f;

    Options nearest;
    nearest.kelvOnly = KelvOnly::nearestDrPlugin;
    dorodive::Written written;
    const auto project = buildProject (s, nearest, written);
    EXPECT_EQ (project.inserts[3].routes, (std::vector<std::int32_t> { 0, 5, 7 }));
    EXPECT_TRUE (project.inserts[0].routes.empty());
    auto param = [&project] (std::uint32_t id)
    {
        for (const auto& p : project.mixerParams)
            if (p.control == id)
                return p.value;
        return INT32_MIN;
    };
    EXPECT_EQ (param (mixerParamId (3, 0, 0x2000)), 12800);
    EXPECT_EQ (param (mixerParamId (3, 0, 0x2005)), 16000);
    EXPECT_EQ (param (mixerParamId (3, 0, 0x2007)), 0);
    EXPECT_EQ (param (mixerParamId (1, 0, 0x1FC0)), 16000);
    EXPECT_EQ (param (mixerParamId (1, 0, 0x1FC1)), -6400);
    EXPECT_EQ (param (mixerParamId (1, 0, 0x1FD8)), 65536);
    EXPECT_EQ (param (mixerParamId (1, 0, 0x1FD9)), 0);
    EXPECT_EQ (param (mixerParamId (1, 0, 0x1FD0)), 1800);

    ASSERT_EQ (project.inserts[2].slots.size(), 3u);
    EXPECT_EQ (project.inserts[2].slots[0].index, 3);
    EXPECT_EQ (project.inserts[2].slots[1].index, 4);
    EXPECT_EQ (project.inserts[2].slots[2].index, 5);
    EXPECT_EQ (project.inserts[2].slots[0].pluginName, "Rurodi Limiter");
    EXPECT_EQ (project.inserts[2].slots[0].state, defaultLimiterState());
    const auto leftOut = std::count_if (written.dropped.begin(), written.dropped.end(),
                                        [] (const std::string& l) { return l.find ("Insert 2") == 0 && l.find ("(KELV only)") != std::string::npos; });
    EXPECT_EQ (leftOut, 1); // the switched-off reverb has no line

    // Without the nearest-plugin mode only the master's limiter is replaced.
    dorodive::Written rendered;
    const auto plain = buildProject (s, Options {}, rendered);
    EXPECT_TRUE (plain.inserts[2].slots.empty());
    ASSERT_EQ (plain.inserts[0].slots.size(), 1u);
    EXPECT_EQ (rendered.substituted.size(), 1u);
    EXPECT_EQ (rendered.substituted[0].rfind ("Master slot 1: ", 0), 0u);

    // A slot that would land beyond the tenth position is dropped with all after it.
    Song crowded;
    crowded.mixer = makeMixerInserts (1);
    auto late = initEffectSlot (EffectKind::limiter);
    late.row = 9;
    crowded.mixer[1].effects = { late, initEffectSlot (EffectKind::limiter) };
    dorodive::Written w;
    EXPECT_EQ (buildProject (crowded, nearest, w).inserts[1].slots.size(), 1u);
}

TEST (DrpExport, AutomationTargetsReachDrControls)
{
    Song s;
    s.channels = { channelOf (InstrumentKind::sampler, "A"), channelOf (InstrumentKind::sampler, "B"),
                   channelOf (InstrumentKind::plugin, "P"), channelOf (InstrumentKind::sampler, "D") };
    s.mixer = makeMixerInserts (4);
    auto limiter = initEffectSlot (EffectKind::limiter);
    s.mixer[3].effects = { initEffectSlot (EffectKind::reverb), initEffectSlot (EffectKind::reverb), limiter };
    s.mixer[3].effects[2].row = 2;
    auto shaper = initEffectSlot (EffectKind::reverb);
    shaper.drOrigin.name = "Rurodi Stereo Shaper"; // its DR parameter 7 drives parameter 6
    s.mixer[2].effects = { shaper };
    stampDrOrigins (s);
    struct Case
    {
        AutomationTarget target;
        std::optional<std::uint32_t> control;
    };
    const Case cases[] = {
        { { AutomationTarget::channelVolume, 0, 0, 0 }, 0x00000000u },
        { { AutomationTarget::channelPan, 3, 0, 0 }, 0x00030001u },
        { { AutomationTarget::channelParam, 2, 0, 5 }, 0x00028005u },
        { { AutomationTarget::channelVolume, 9, 0, 0 }, std::nullopt },
        { { AutomationTarget::mixerVolume, 1, 0, 0 }, 0x70401FC0u },
        { { AutomationTarget::mixerSend, 1, 4, 0 }, 0x70402004u },
        { { AutomationTarget::tempo, 0, 0, 0 }, 0x40000005u },
        { { AutomationTarget::effectMix, 3, 2, 0 }, 0x70C21F01u },
        { { AutomationTarget::effectMix, 3, 0, 0 }, std::nullopt },
        { { AutomationTarget::none, 0, 0, 0 }, std::nullopt },
        { { AutomationTarget::effectParam, 2, 0, 6 }, 0x70808007u },
        { { AutomationTarget::effectParam, 2, 0, 120 }, std::nullopt },
    };
    Options options;
    options.kelvOnly = KelvOnly::nearestDrPlugin;
    options.foreignFor = [] (const PluginRef&) { return std::optional<ForeignPlugin> (ForeignPlugin { 2 }); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.target.type);
        Song one = s;
        Automation a;
        a.name = "A";
        a.target = c.target;
        a.points = { { 0, 0.5f, 0.0f } };
        one.automations = { a };
        dorodive::Written written;
        const auto project = buildProject (one, options, written);
        if (c.control)
        {
            ASSERT_EQ (project.automationLinks.size(), 1u);
            EXPECT_EQ (project.automationLinks[0].target, *c.control);
            EXPECT_EQ (project.automationLinks[0].channel, 4);
        }
        else
        {
            EXPECT_TRUE (project.automationLinks.empty());
        }
    }

    // A DR parameter with a value law of its own gets the law's inverse: the native value of DR's
    // 0.25 is written back as 0.25.
    Song eq = s;
    auto parametric = initEffectSlot (EffectKind::reverb);
    parametric.drOrigin.name = "Rurodi Parametric EQ 2"; // DR parameter 0 drives gain parameter 2
    eq.mixer[1].effects = { parametric };
    stampDrOrigins (eq);
    const auto law = effectParamFromDr ("Rurodi Parametric EQ 2", 0);
    ASSERT_TRUE (law && law->convert);
    Automation gain;
    gain.name = "Gain";
    gain.target = { AutomationTarget::effectParam, 1, 0, 2 };
    gain.points = { { 0, law->convert (0.25f), 0.0f } };
    eq.automations = { gain };
    dorodive::Written mapped;
    const auto withLaw = buildProject (eq, options, mapped);
    ASSERT_EQ (withLaw.automationLinks.size(), 1u);
    EXPECT_EQ (withLaw.automationLinks[0].target, 0x70408000u);
    EXPECT_NEAR (withLaw.channels.back().automation[0].value, 0.25, 1e-4);

    // An automation without points starts at the target's value, kept inside 0..1 also for a
    // target that does not exist.
    Song empty = s;
    Automation untargeted;
    untargeted.name = "Nothing";
    empty.automations = { untargeted };
    dorodive::Written quiet;
    const auto clipOnly = buildProject (empty, options, quiet);
    ASSERT_EQ (clipOnly.channels.back().automation.size(), 1u);
    EXPECT_EQ (clipOnly.channels.back().automation[0].value, 0.0);

    // A hosted plugin that was not found gives no channel parameter control.
    Song missing = s;
    Automation a;
    a.name = "Param";
    a.target = { AutomationTarget::channelParam, 2, 0, 5 };
    missing.automations = { a };
    dorodive::Written written;
    const auto project = buildProject (missing, Options {}, written);
    EXPECT_TRUE (project.automationLinks.empty());
    EXPECT_NE (std::find (written.dropped.begin(), written.dropped.end(), "Automation 'Param': its target has no DR equivalent"),
               written.dropped.end());
}

TEST (DrpExport, PpqStepNotesAndPatternBlocks)
{
    Song s;
    s.channels = { channelOf (InstrumentKind::sampler, "S"), channelOf (InstrumentKind::threeosc, "T") };
    Pattern p;
    p.notes = { noteAt (0, 240, 240, 60), noteAt (1, 240, 240, 60), noteAt (0, 480, 120, 60), noteAt (5, 0, 240, 60) };
    s.patterns = { p };
    dorodive::Written written;
    auto project = buildProject (s, Options {}, written);
    EXPECT_EQ (project.ppq, 96);
    ASSERT_EQ (project.patterns[0].notes.size(), 3u);
    EXPECT_EQ (project.patterns[0].notes[0].length, 0u);  // a sampler's step
    EXPECT_EQ (project.patterns[0].notes[1].length, 24u); // a generator keeps its length
    EXPECT_EQ (project.patterns[0].notes[0].position, 24u);

    s.patterns[0].notes.push_back (noteAt (0, 7, 240, 60));
    EXPECT_EQ (buildProject (s, Options {}, written).ppq, 960);

    s.patternBlocks = true;
    s.blocks = { { 0, 0 }, { 0, 3840 }, { 0, 7680 } };
    dorodive::Written blocks;
    project = buildProject (s, Options {}, blocks);
    ASSERT_EQ (blocks.worthKnowing.size(), 1u);
    EXPECT_EQ (blocks.worthKnowing[0], "Pattern Blocks: 3 block(s) written as pattern clips (DR 1026 has no blocks)");
    EXPECT_EQ (project.arrangements[0].items.size(), 3u);

    s.blocks.clear();
    dorodive::Written none;
    buildProject (s, Options {}, none);
    EXPECT_TRUE (none.worthKnowing.empty());
}

TEST (DrpExport, RenderPlanAndApplication)
{
    Song s;
    auto sampler = channelOf (InstrumentKind::sampler, "Plain");
    sampler.sample = "/s/a.wav";
    auto sliced = sampler;
    sliced.name = "Sliced";
    sliced.samplerSettings.slices = { 0.5f };
    auto ziveda = channelOf (InstrumentKind::ziveda, "Z");
    auto hosted = channelOf (InstrumentKind::plugin, "Host");
    hosted.plugin.name = "Thing";
    s.channels = { sampler, sliced, ziveda, channelOf (InstrumentKind::threeosc, "T"), channelOf (InstrumentKind::controller, "C"),
                   channelOf (InstrumentKind::nfx, "N"), hosted };
    s.mixer = makeMixerInserts (3);
    s.mixer[1].toMaster = false;
    s.mixer[1].sends = { { 2, 0.8f } };
    s.mixer[1].effects = { initEffectSlot (EffectKind::reverb) };
    s.mixer[2].effects = { initEffectSlot (EffectKind::plugin) };
    Pattern p;
    p.notes = { noteAt (1, 0, 240, 60), noteAt (0, 0, 240, 60) };
    s.patterns = { p };

    Options nearest;
    nearest.kelvOnly = KelvOnly::nearestDrPlugin;
    const auto none = planExport (s, nearest);
    EXPECT_TRUE (none.channels.empty() && none.inserts.empty());

    const auto plan = planExport (s, Options {});
    EXPECT_EQ (plan.channels, (std::vector<std::int32_t> { 1, 2, 6 }));
    EXPECT_EQ (plan.inserts, (std::vector<std::int32_t> { 2 })); // insert 1 only feeds insert 2
    s.mixer[1].toMaster = true;
    EXPECT_EQ (planExport (s, Options {}).inserts, (std::vector<std::int32_t> { 2, 1 }));

    Options known;
    known.foreignFor = [] (const PluginRef&) { return std::optional<ForeignPlugin> (ForeignPlugin { 2 }); };
    EXPECT_EQ (planExport (s, known).channels, (std::vector<std::int32_t> { 1, 2 }));

    dorodive::Written written;
    Song applied = s;
    applyChannelRender (applied, 1, "/r/sliced.wav", 7680, written);
    ASSERT_EQ (written.rendered.size(), 1u);
    EXPECT_EQ (written.rendered[0], "Channel 2 'Sliced': Sampler (multi-sample / slices) \xe2\x86\x92 audio clip");
    EXPECT_EQ (applied.channels[1].instrument, (std::uint8_t) InstrumentKind::audioClip);
    EXPECT_EQ (applied.channels[1].name, "Sliced (audio)");
    ASSERT_EQ (applied.patterns[0].notes.size(), 1u);
    EXPECT_EQ (applied.patterns[0].notes[0].channel, 0);
    ASSERT_EQ (applied.playlist.size(), 1u);
    EXPECT_EQ (applied.playlist[0].track, 0);
    EXPECT_EQ (applied.playlist[0].length, 7680);
    EXPECT_EQ (applied.playlistTracks[0].name, "Sliced (audio)");
    applyChannelRender (applied, 99, "/r/x.wav", 10, written);
    EXPECT_EQ (written.rendered.size(), 1u);

    const int carrier = applyInsertRender (applied, 2, "/r/insert.wav", 7680, Options {}, written);
    EXPECT_EQ (carrier, 4);
    EXPECT_EQ (written.rendered.back(), "Insert 2 'Insert 2' (Plugin) \xe2\x86\x92 audio clip on insert 4");
    EXPECT_FALSE (applied.mixer[2].effects[0].on);
    EXPECT_EQ (applyInsertRender (applied, 0, "/r/x.wav", 10, Options {}, written), -1);

    Song full;
    full.mixer = makeMixerInserts (500);
    full.mixer[4].effects = { initEffectSlot (EffectKind::reverb) };
    const auto before = written.rendered.size();
    EXPECT_EQ (applyInsertRender (full, 4, "/r/x.wav", 10, Options {}, written), -1);
    EXPECT_EQ (written.rendered.size(), before);
}

TEST (DrpExport, RandomSongsExportAndReimport)
{
    std::mt19937 random (1234);
    auto pick = [&random] (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); };
    auto real = [&random] (float low, float high) { return std::uniform_real_distribution<float> (low, high) (random); };
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE (round);
        Song s;
        s.bpm = real (1.0f, 900.0f);
        s.mixer = makeMixerInserts (pick (0, 20));
        const int inserts = (int) s.mixer.size();
        for (int i = 0, n = pick (0, 12); i < n; ++i)
        {
            auto c = channelOf ((InstrumentKind) pick (0, 52), "C" + std::to_string (i));
            c.mixer = pick (-3, inserts + 3);
            c.volume = real (-1.0f, 2.0f);
            c.pan = real (-2.0f, 2.0f);
            c.cut = pick (-2, 5);
            c.samplerSettings.gainDb = real (-30.0f, 30.0f);
            c.samplerSettings.cutoff = real (0.0f, 30000.0f);
            c.samplerSettings.filterType = pick (-1, 5);
            c.samplerSettings.filterEnv.amount = real (-5.0f, 5.0f);
            c.layer.children = { pick (-2, 20) };
            s.channels.push_back (c);
        }
        for (int i = 1; i < inserts; ++i)
        {
            auto& in = s.mixer[(size_t) i];
            in.toMaster = pick (0, 1) == 1;
            for (int k = 0, n = pick (0, 3); k < n; ++k)
                in.sends.push_back ({ pick (-2, inserts + 2), real (0.0f, 3.0f) });
            for (int k = 0, n = pick (0, 12); k < n; ++k)
            {
                auto slot = initEffectSlot ((EffectKind) pick (0, 120));
                slot.row = pick (-1, 12);
                slot.sidechain = pick (-1, inserts);
                in.effects.push_back (slot);
            }
        }
        for (int p = 0, n = pick (0, 5); p < n; ++p)
        {
            Pattern pattern;
            pattern.length = pick (-10, 20000);
            for (int k = 0, m = pick (0, 50); k < m; ++k)
            {
                auto note = noteAt (pick (-2, 14), pick (0, 100000), pick (0, 10000), pick (-10, 200));
                note.velocity = real (-1.0f, 2.0f);
                note.finePitch = real (-500.0f, 500.0f);
                pattern.notes.push_back (note);
            }
            PatternEvents lane;
            lane.target = { (std::uint8_t) pick (0, 12), pick (-2, 20), pick (-2, 12), pick (-2, 200) };
            lane.points = { { pick (0, 5000), real (-1.0f, 2.0f) } };
            pattern.events.push_back (lane);
            s.patterns.push_back (pattern);
        }
        for (int a = 0, n = pick (0, 4); a < n; ++a)
        {
            Automation automation;
            automation.target = { (std::uint8_t) pick (0, 12), pick (-2, 20), pick (-2, 12), pick (-2, 200) };
            for (int k = 0, m = pick (0, 5); k < m; ++k)
                automation.points.push_back ({ (std::int64_t) k * pick (0, 5000), real (-1.0f, 2.0f), real (-2.0f, 2.0f) });
            s.automations.push_back (automation);
        }
        for (int k = 0, n = pick (0, 30); k < n; ++k)
        {
            Clip c;
            c.kind = (std::uint8_t) pick (0, 3);
            c.pattern = pick (-1, 6);
            c.channel = pick (-1, 14);
            c.automation = pick (-1, 5);
            c.start = pick (0, 200000);
            c.length = pick (0, 20000);
            c.offset = pick (0, 2000);
            c.track = pick (-5, 600);
            c.speed = real (-1.0f, 4.0f);
            c.muted = pick (0, 5) == 0;
            s.playlist.push_back (c);
        }
        Options options;
        options.kelvOnly = pick (0, 1) == 0 ? KelvOnly::render : KelvOnly::nearestDrPlugin;
        dorodive::Written written;
        drp::Project project;
        EXPECT_NO_THROW (roundTrip (s, options, written, &project));
        EXPECT_EQ (project.channels.size(), s.channels.size() + project.automationLinks.size()
                                                + (size_t) std::count_if (s.automations.begin(), s.automations.end(),
                                                                          [] (const Automation& a) { return a.target.type == 0; }));
        EXPECT_NO_THROW (planExport (s, options));
    }
}
