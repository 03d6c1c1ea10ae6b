#include "engine/samples/SampleStretch.h"
#include "fx/drmap/DrEffectConversion.h"
#include "instruments/InstrumentKind.h"
#include "instruments/RoReveIndex.h"
#include "instruments/RoReveState.h"
#include "instruments/redizivo/RedIzivoState.h"
#include "instruments/zizuzuroza/ZizuzurozaState.h"
#include "tests/instruments/vozude/VozudeSoundFixture.h"
#include "tests/instruments/ziveda/ZivedaSoundFixture.h"
#include "tests/instruments/rur/RurFixtures.h"
#include "instruments/waverover/WaveRoverState.h"
#include "io/drp/DrpImport.h"
#include "tests/io/DrpFakeDisk.h"
#include "tests/support/DrpFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

using namespace kelv;
using namespace kelv::test;

namespace
{
constexpr int kindOf (InstrumentKind k) { return (int) k; }

Song import (const DrpFile& file, const DrpImportOptions& options)
{
    return importDrp (drp::readProject (drpBytes (file), 0), options);
}

DrpBytes wrapped (const std::string& name, int format, DrpBytes state = { 4, 5, 6 })
{
    return drWrapperState ({ .name = name, .format = format, .file = "C:\\VST\\" + name + ".dll", .state = std::move (state) });
}
} // namespace

TEST (DrpImport, Tempo)
{
    FakeDisk disk;
    for (const double tempo : { 200.5, 90.0 })
    {
        DrpFile f;
        f.tempo = tempo;
        EXPECT_DOUBLE_EQ (import (f, disk.options()).bpm, tempo);
    }
    drp::Project zero;
    zero.tempo = 0.0;
    EXPECT_DOUBLE_EQ (importDrp (zero, disk.options()).bpm, 140.0);
}

TEST (DrpImport, ValuesOutsideTheModelsRangesAreClamped)
{
    FakeDisk disk;
    disk.files = { "/s/loop.wav" };
    disk.seconds["/s/loop.wav"] = 1.0e30;
    // The exact tempo event holds 1/1000 BPM in 32 bits: up to 4,294,967 BPM.
    DrpEvents e;
    e.dword (156, 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ (importDrp (drp::readProject (e.bytes(), 0), disk.options()).bpm, 999.0);
    DrpEvents slow;
    slow.dword (156, 1);
    EXPECT_DOUBLE_EQ (importDrp (drp::readProject (slow.bytes(), 0), disk.options()).bpm, 10.0);
    DrpEvents word;
    word.word (66, 0xFFFF);
    EXPECT_DOUBLE_EQ (importDrp (drp::readProject (word.bytes(), 0), disk.options()).bpm, 999.0);

    DrpFile f;
    f.channels = {
        { .number = 0, .type = 0, .name = "Huge", .samplePath = "/s/loop.wav", .insert = 60000, .stretchTime = 3.0e38f, .stretchMode = 1,
          .stretchMultiplier = 2000000000, .stretchPitch = -2000000000 },
        { .number = 1, .type = 0, .name = "Long", .samplePath = "/s/loop.wav", .stretchMultiplier = 2000000000 },
    };
    const auto song = import (f, disk.options());
    ASSERT_EQ (song.channels.size(), 2u);
    for (const auto& c : song.channels)
    {
        EXPECT_TRUE (std::isfinite (c.samplerSettings.stretchBeats)) << c.name;
        EXPECT_GE (c.samplerSettings.stretchBeats, 0.0f) << c.name;
        EXPECT_LE (c.samplerSettings.stretchBeats, 4096.0f) << c.name;
        EXPECT_GE (c.samplerSettings.pitch, -24.0f) << c.name;
        EXPECT_LE (c.samplerSettings.pitch, 24.0f) << c.name;
        EXPECT_LT ((int) c.mixer, (int) song.mixer.size()) << c.name;
    }
}

TEST (DrpImport, CutShortFileIsNamedInTheReport)
{
    // Cut at an event boundary before the mixer: the channels are read, and the report says what
    // was lost instead of the project quietly coming out smaller.
    DrpFile f;
    f.channels = { { .number = 0, .type = 0, .name = "Kick" } };
    f.inserts.push_back ({ .index = 1, .name = "Drums" });
    const auto whole = drpBytes (f);
    const auto project = drp::readProject (whole, 0);
    ASSERT_FALSE (project.inserts.empty());

    DrpEvents channelsOnly;
    channelsOnly.word (64, 0);
    channelsOnly.text (203, "Kick");
    auto cut = channelsOnly.bytes();
    cut[18] = 0xC3; // the data chunk claims 707 bytes
    cut[19] = 0x02;
    FakeDisk disk;
    const auto song = importDrp (drp::readProject (cut, 0), disk.options());
    EXPECT_EQ (song.channels.size(), 1u);
    ASSERT_EQ (disk.report.fileWarnings.size(), 1u);
    EXPECT_NE (disk.report.fileWarnings[0].find ("cut short"), std::string::npos) << disk.report.fileWarnings[0];
    EXPECT_NE (disk.report.fileWarnings[0].find ("the mixer"), std::string::npos) << disk.report.fileWarnings[0];

    FakeDisk wholeDisk;
    importDrp (project, wholeDisk.options());
    EXPECT_TRUE (wholeDisk.report.fileWarnings.empty());
}

TEST (DrpImport, EmptyProjectGetsOnePatternAndDefaultMixer)
{
    FakeDisk disk;
    const auto song = import (DrpFile {}, disk.options());
    EXPECT_TRUE (song.channels.empty());
    ASSERT_EQ (song.patterns.size(), 1u);
    EXPECT_EQ (song.patterns[0].name, "Pattern 1");
    ASSERT_EQ (song.mixer.size(), 17u); // the master and 16 inserts
    EXPECT_EQ (song.mixer[0].name, "Master");
    EXPECT_EQ (song.mixer[16].name, "Insert 16");
    EXPECT_EQ (disk.report, DrpImportReport {});
}

TEST (DrpImport, SampleResolution)
{
    FakeDisk disk;
    disk.files = { "C:\\Samples\\kick.wav", "/songs/demo/snare.wav" };
    DrpFile f;
    f.channels = {
        { .number = 0, .type = 0, .name = "Kick", .samplePath = "C:\\Samples\\kick.wav", .insert = 2 },
        { .number = 1, .type = 0, .name = "Snare", .samplePath = "D:\\Old\\snare.wav" },
        { .number = 2, .type = 0, .name = "Hat", .samplePath = "D:\\Old\\hat.wav" },
        { .number = 3, .type = 4, .name = "Vox", .samplePath = "D:\\Old\\hat.wav" },
        { .number = 4, .type = 5, .name = "Automation" },
        { .number = 5, .type = 0, .name = "", .samplePath = "D:\\Old\\.." },
    };
    const auto song = import (f, disk.options());

    ASSERT_EQ (song.channels.size(), 5u); // the automation clip makes no channel
    const auto& kick = song.channels[0];
    EXPECT_EQ (kick.instrument, kindOf (InstrumentKind::sampler));
    EXPECT_EQ (kick.sample, "C:\\Samples\\kick.wav");
    EXPECT_EQ (kick.mixer, 2);

    const auto& snare = song.channels[1];
    EXPECT_EQ (snare.instrument, kindOf (InstrumentKind::sampler));
    EXPECT_EQ (snare.sample, "/songs/demo/snare.wav");

    const auto& hat = song.channels[2];
    EXPECT_EQ (hat.instrument, kindOf (InstrumentKind::synth));
    EXPECT_TRUE (hat.sample.empty());
    const auto& vox = song.channels[3];
    EXPECT_EQ (vox.instrument, kindOf (InstrumentKind::audioClip)); // an audio clip stays one
    EXPECT_TRUE (vox.sample.empty());

    // never joins ".." to the project folder
    EXPECT_EQ (song.channels[4].name, "Channel 6");
    EXPECT_TRUE (song.channels[4].sample.empty());
    for (const auto& p : disk.probed)
        EXPECT_NE (p, "/songs/demo/..");

    const auto& r = disk.report;
    EXPECT_EQ (r.missingSamples, 3);
    EXPECT_EQ (r.samplesFoundElsewhere, 1);
    ASSERT_EQ (r.relocatedSampleList.size(), 1u);
    EXPECT_EQ (r.relocatedSampleList[0].storedPath, "D:\\Old\\snare.wav");
    EXPECT_EQ (r.relocatedSampleList[0].foundPath, "/songs/demo/snare.wav");
    ASSERT_EQ (r.missingSampleList.size(), 2u);
    EXPECT_EQ (r.missingSampleList[0].path, "D:\\Old\\hat.wav");
    EXPECT_EQ (r.missingSampleList[0].users, (std::vector<std::string> { "Hat", "Audio clip: Vox" }));
    EXPECT_EQ (r.missingSampleList[1].users, (std::vector<std::string> { "Channel 6" }));
}

TEST (DrpImport, RelativePathsOnlyNextToTheProject)
{
    FakeDisk disk;
    disk.files = { "loop.wav", "/songs/demo/loop.wav" };
    DrpFile f;
    f.channels = { { .number = 0, .type = 4, .name = "Loop", .samplePath = "Audio\\loop.wav" },
                   { .number = 1, .type = 4, .name = "Bare", .samplePath = "loop.wav" } };
    const auto song = import (f, disk.options());
    EXPECT_EQ (song.channels[0].sample, "/songs/demo/loop.wav");
    EXPECT_EQ (song.channels[1].sample, "/songs/demo/loop.wav");
    EXPECT_EQ (disk.probed, (std::vector<std::string> { "/songs/demo/loop.wav", "/songs/demo/loop.wav" }));
}

TEST (DrpImport, WindowsProjectFolder)
{
    FakeDisk disk;
    disk.files = { "C:\\Songs\\kick.wav" };
    DrpFile f;
    f.channels = { { .number = 0, .type = 0, .name = "Kick", .samplePath = "E:/gone/kick.wav" } };
    EXPECT_EQ (import (f, disk.options ("C:\\Songs")).channels[0].sample, "C:\\Songs\\kick.wav");
}

TEST (DrpImport, WithoutCallbacksOrReport)
{
    DrpFile f;
    f.channels = { { .number = 0, .type = 0, .name = "Kick", .samplePath = "/x/kick.wav" },
                   { .number = 1, .type = 2, .name = "Lead", .pluginName = "Rurodi Wrapper", .pluginState = wrapped ("Lead Synth", 2) } };
    f.inserts = { { .index = 1, .slots = { { .index = 0, .pluginName = "Unknown FX" } } } };
    const auto project = drp::readProject (drpBytes (f), 0);

    const auto bare = importDrp (project, DrpImportOptions {});
    EXPECT_EQ (bare.channels[0].instrument, kindOf (InstrumentKind::synth));
    EXPECT_TRUE (bare.channels[0].sample.empty());

    FakeDisk disk;
    auto options = disk.options();
    const auto reported = importDrp (project, options);
    options.report = nullptr;
    EXPECT_EQ (importDrp (project, options), reported); // the report changes nothing in the song
    EXPECT_EQ (disk.report.missingSamples, 1);
}

TEST (DrpImport, WrappedPluginChannels)
{
    FakeDisk disk;
    DrpFile f;
    f.channels = {
        { .number = 0, .type = 2, .name = "Lead", .pluginName = "Rurodi Wrapper", .pluginState = wrapped ("Lead Synth", 2), .insert = 4 },
        { .number = 1, .type = 2, .name = "Broken", .pluginName = "Rurodi Wrapper", .pluginState = { 1, 2, 3 } },
        { .number = 2, .type = 2, .name = "Osc", .pluginName = "3d Oda", .pluginState = { 9 } },
        { .number = 3, .type = 2, .name = "Osc 2", .pluginName = "3d Oda" },
        { .number = 4, .type = 2, .name = "Rack", .pluginName = "ReWired" },
    };
    const auto song = import (f, disk.options());
    ASSERT_EQ (song.channels.size(), 5u);

    const auto& lead = song.channels[0];
    EXPECT_EQ (lead.instrument, kindOf (InstrumentKind::synth)); // until the plugin host adopts it
    EXPECT_EQ (lead.mixer, 4);
    EXPECT_EQ (lead.plugin.name, "Lead Synth");
    EXPECT_EQ (lead.plugin.foreign.format, 2);
    EXPECT_EQ (lead.plugin.foreign.name, "Lead Synth");
    EXPECT_EQ (lead.plugin.foreign.file, "C:\\VST\\Lead Synth.dll");
    EXPECT_EQ (lead.plugin.foreign.state, (std::vector<std::uint8_t> { 4, 5, 6 }));
    EXPECT_TRUE (lead.drOrigin.name.empty());

    EXPECT_EQ (song.channels[1].instrument, kindOf (InstrumentKind::synth));
    EXPECT_EQ (song.channels[1].plugin.foreign.format, 0);

    const auto& osc = song.channels[2];
    EXPECT_EQ (osc.instrument, kindOf (InstrumentKind::synth));
    EXPECT_EQ (osc.drOrigin.name, "3d Oda"); // kept for a later export back to DR
    EXPECT_EQ (osc.drOrigin.state, (std::vector<std::uint8_t> { 9 }));

    EXPECT_TRUE (song.channels[4].muted);

    const auto& played = disk.report.playedWithPreset;
    EXPECT_EQ (played.at ("Rurodi Wrapper (plugin state not readable)"), 1);
    EXPECT_EQ (played.at ("3d Oda"), 2);
    EXPECT_EQ (played.at ("ReWired (ReWire is discontinued; the channel is left silent)"), 1);
    EXPECT_EQ (played.size(), 3u);
}

TEST (DrpImport, TimeStretch)
{
    FakeDisk disk;
    disk.files = { "/s/loop.wav", "/s/beat.wav" };
    disk.seconds["/s/beat.wav"] = 2.0;
    DrpFile f;
    f.tempo = 120.0;
    f.channels = {
        // a stored stretch time: 768 / 192 = 4 beats, halved by the multiplier
        { .number = 0, .type = 4, .name = "Loop", .samplePath = "/s/loop.wav", .stretchTime = 768.0f, .stretchMode = 3,
          .stretchMultiplier = -10000, .stretchPitch = 250 },
        // no stretch time: the sample's length at the song tempo, doubled
        { .number = 1, .type = 0, .name = "Beat", .samplePath = "/s/beat.wav", .stretchMultiplier = 10000 },
        // resampling mode: the length changes with the pitch
        { .number = 2, .type = 0, .name = "Plain", .samplePath = "/s/loop.wav", .stretchTime = 384.0f },
    };
    const auto song = import (f, disk.options());

    const auto& loop = song.channels[0].samplerSettings;
    EXPECT_FLOAT_EQ (loop.stretchBeats, 2.0f);
    EXPECT_TRUE (loop.keepPitch);
    EXPECT_EQ (loop.stretchMethod, drTypeToMode (3));
    EXPECT_FLOAT_EQ (loop.pitch, 2.5f);

    const auto& beat = song.channels[1].samplerSettings;
    EXPECT_FLOAT_EQ (beat.stretchBeats, 120.0f * 2.0f * 2.0f / 60.0f);
    EXPECT_FALSE (beat.keepPitch);

    const auto& plain = song.channels[2].samplerSettings;
    EXPECT_FLOAT_EQ (plain.stretchBeats, 2.0f);
    EXPECT_FALSE (plain.keepPitch);
}

TEST (DrpImport, InsertsAndSlots)
{
    FakeDisk disk;
    DrpFile f;
    f.mixerTrackCount = 27; // 25 inserts
    f.channels = { { .number = 0, .type = 2, .name = "Far", .insert = 30 } };
    DrpInsert drums { .index = 3, .name = "Drums" };
    drums.slots = {
        { .index = 0, .pluginName = "Rurodi Wrapper", .state = wrapped ("Space Verb", 3), .flags = 32 },
        { .index = 2, .pluginName = "Rurodi Balance", .flags = 0 },
        { .index = 3, .pluginName = "Mystery FX" },
        { .index = 4, .pluginName = "Rurodi Wrapper", .state = { 0 } },
        { .index = 5, .pluginName = "Rurodi Notebook" },
        { .index = 6, .pluginName = "ReWired" },
    };
    f.inserts = { { .index = 0, .name = "Main" }, drums };
    DrpInsert full { .index = 5 };
    for (int i = 0; i < 12; ++i)
        full.slots.push_back ({ .index = i, .pluginName = "Rurodi Wrapper", .state = wrapped ("Eq " + std::to_string (i), 1) });
    f.inserts.push_back (full);

    const auto song = import (f, disk.options());
    ASSERT_EQ (song.mixer.size(), 31u); // raised to the channel's insert 30
    EXPECT_EQ (song.mixer[0].name, "Master"); // the master keeps its name
    EXPECT_EQ (song.mixer[3].name, "Drums");
    EXPECT_EQ (song.mixer[4].name, "Insert 4");

    const auto& fx = song.mixer[3].effects;
    ASSERT_EQ (fx.size(), 2u);
    EXPECT_EQ (fx[0].kind, (std::uint8_t) EffectKind::plugin);
    EXPECT_EQ (fx[0].plugin.name, "Space Verb");
    EXPECT_EQ (fx[0].plugin.foreign.format, 3);
    EXPECT_EQ (fx[0].plugin.foreign.state, (std::vector<std::uint8_t> { 4, 5, 6 }));
    EXPECT_EQ (fx[0].row, 0);
    EXPECT_TRUE (fx[0].idleBypass); // bit 5 of the slot flags
    EXPECT_TRUE (fx[0].drOrigin.name.empty());

    const auto balance = nativeSlotFromDr ("Rurodi Balance", {}, 140.0, {});
    ASSERT_TRUE (balance.has_value());
    EXPECT_EQ (fx[1].kind, balance->kind);
    EXPECT_EQ (fx[1].row, 2);
    EXPECT_FALSE (fx[1].idleBypass);
    EXPECT_EQ (fx[1].drOrigin.name, "Rurodi Balance");

    const auto& left = disk.report.effectsLeftOut;
    EXPECT_EQ (left.at ("Mystery FX"), 1);
    EXPECT_EQ (left.at ("Rurodi Wrapper (plugin state not readable)"), 1);
    EXPECT_EQ (left.at ("ReWired"), 1);
    EXPECT_EQ (left.count ("Rurodi Notebook"), 0u); // a controller has nothing to play

    const auto& many = song.mixer[5].effects;
    ASSERT_EQ (many.size(), 10u); // an insert holds ten slots
    EXPECT_EQ (many[9].plugin.name, "Eq 9");
}

TEST (DrpImport, RezuvirChannelsNeedAReadableState)
{
    std::vector<std::uint8_t> state (268 + 2880, 0);
    const std::uint32_t head[3] = { 0x44525353, (std::uint32_t) state.size() - 8, 0x444D5335 };
    std::memcpy (state.data(), head, 12);
    auto broken = state;
    broken.resize (200);
    DrpFile file;
    file.channels.push_back ({ .number = 0, .type = 2, .name = "Drums", .pluginName = "Rezuvir", .pluginState = state });
    file.channels.push_back ({ .number = 1, .type = 2, .name = "Short", .pluginName = "Rezuvir", .pluginState = broken });
    FakeDisk disk;
    const auto song = importDrp (drp::readProject (drpBytes (file), 0), disk.options());
    ASSERT_EQ (song.channels.size(), 2u);
    EXPECT_EQ (song.channels[0].instrument, kindOf (InstrumentKind::rezuvir));
    EXPECT_EQ (song.channels[0].pluginState, state);
    EXPECT_EQ (song.channels[1].instrument, kindOf (InstrumentKind::synth));
    EXPECT_EQ (disk.report.converted.at ("Rezuvir"), 1);
}

TEST (DrpImport, ZadodezoStatesBecomeModelParameters)
{
    std::vector<std::int32_t> units (108, 1);
    units[0] = 9;
    std::vector<std::uint8_t> state (units.size() * 4);
    std::memcpy (state.data(), units.data(), state.size());
    DrpFile file;
    file.channels.push_back ({ .number = 0, .type = 2, .name = "Pad", .pluginName = "Zadodezo", .pluginState = state });
    file.channels.push_back ({ .number = 1, .type = 2, .name = "Odd", .pluginName = "Zadodezo", .pluginState = { 1, 2, 3 } });
    FakeDisk disk;
    const auto song = importDrp (drp::readProject (drpBytes (file), 0), disk.options());
    ASSERT_EQ (song.channels.size(), 2u);
    EXPECT_EQ (song.channels[0].instrument, kindOf (InstrumentKind::harmova));
    ASSERT_EQ (song.channels[0].modelParams.size(), 1156u);
    EXPECT_EQ (song.channels[0].modelParams[0], 1.0f);
    EXPECT_EQ (song.channels[1].instrument, kindOf (InstrumentKind::synth));
}

TEST (DrpImport, RedIzivoAndVidaChannelsKeepTheirStateBytes)
{
    auto state = redizivo::defaultState();
    state.push_back (0xAB); // bytes past the known layout travel along
    auto broken = redizivo::defaultState();
    broken.resize (563);
    const std::vector<std::uint8_t> vida { 4, 3, 2, 1 };
    DrpFile file;
    file.channels.push_back ({ .number = 0, .type = 2, .name = "Lead", .pluginName = "RedIzivo", .pluginState = state });
    file.channels.push_back ({ .number = 1, .type = 2, .name = "Short", .pluginName = "RedIzivo", .pluginState = broken });
    file.channels.push_back ({ .number = 2, .type = 2, .name = "Pad", .pluginName = "Vesp XT", .pluginState = vida });
    FakeDisk disk;
    const auto song = importDrp (drp::readProject (drpBytes (file), 0), disk.options());
    ASSERT_EQ (song.channels.size(), 3u);
    EXPECT_EQ (song.channels[0].instrument, kindOf (InstrumentKind::redizivo));
    EXPECT_EQ (song.channels[0].pluginState, state);
    EXPECT_EQ (song.channels[1].instrument, kindOf (InstrumentKind::synth)); // not a usable state
    EXPECT_EQ (song.channels[2].instrument, kindOf (InstrumentKind::vesp));
    EXPECT_EQ (song.channels[2].pluginState, vida);
    EXPECT_EQ (disk.report.converted.at ("RedIzivo"), 1);
    EXPECT_EQ (disk.report.playedWithPreset.count ("Vesp XT"), 0u);
}

TEST (DrpImport, ZivedaChannelsPlayTheirStateWhenItReads)
{
    const auto state = test::ZivedaSound {}.state();
    DrpFile file;
    file.channels.push_back ({ .number = 0, .type = 2, .name = "Bell", .pluginName = "Ziveda", .pluginState = state });
    file.channels.push_back ({ .number = 1, .type = 2, .name = "Broken", .pluginName = "Ziveda", .pluginState = { 25, 0, 0, 0, 1 } });
    FakeDisk disk;
    const auto song = importDrp (drp::readProject (drpBytes (file), 0), disk.options());
    ASSERT_EQ (song.channels.size(), 2u);
    EXPECT_EQ (song.channels[0].instrument, kindOf (InstrumentKind::ziveda));
    EXPECT_EQ (song.channels[0].pluginState, state);
    EXPECT_NE (song.channels[1].instrument, kindOf (InstrumentKind::ziveda));
    EXPECT_EQ (disk.report.converted.at ("Ziveda"), 1);
}

TEST (DrpImport, VozudeChannelsPlayTheirStateAndOldStatesAreUpgraded)
{
    const test::VozudeSound sound;
    DrpFile file;
    file.channels.push_back ({ .number = 0, .type = 2, .name = "Pad", .pluginName = "Vozude", .pluginState = sound.state() });
    file.channels.push_back ({ .number = 1, .type = 2, .name = "Old", .pluginName = "Vozude", .pluginState = sound.state (13) });
    file.channels.push_back ({ .number = 2, .type = 2, .name = "Broken", .pluginName = "Vozude", .pluginState = { 3, 0, 19, 0, 1 } });
    FakeDisk disk;
    const auto song = importDrp (drp::readProject (drpBytes (file), 0), disk.options());
    ASSERT_EQ (song.channels.size(), 3u);
    EXPECT_EQ (song.channels[0].instrument, kindOf (InstrumentKind::vozude));
    EXPECT_EQ (song.channels[0].pluginState, sound.state());
    EXPECT_EQ (song.channels[1].instrument, kindOf (InstrumentKind::vozude));
    EXPECT_EQ (song.channels[1].pluginState, *vozude::upgradeVozudeState (sound.state (13)));
    EXPECT_NE (song.channels[2].instrument, kindOf (InstrumentKind::vozude));
    EXPECT_EQ (disk.report.converted.at ("Vozude"), 2);
}

TEST (DrpImport, ZizuzurozaChannelsConvertTheirStateAndFindTheirSample)
{
    std::vector<std::uint8_t> state (64, 0);
    state[0] = 7;
    state[4] = 100; // grain attack
    state[56] = 3;  // "Key to" transient slices
    FakeDisk disk;
    disk.files = { "C:\\Samples\\voice.wav" };
    DrpFile file;
    file.channels.push_back ({ .number = 0, .type = 2, .name = "Grains", .samplePath = "C:\\Samples\\voice.wav", .pluginName = "Rurodi Zizuzuroza",
                               .pluginState = state });
    file.channels.push_back ({ .number = 1, .type = 2, .name = "Odd", .pluginName = "Rurodi Zizuzuroza", .pluginState = { 9, 0, 0, 0, 0, 0, 0, 0 } });
    const auto song = importDrp (drp::readProject (drpBytes (file), 0), disk.options());
    ASSERT_EQ (song.channels.size(), 2u);
    const auto& grains = song.channels[0];
    EXPECT_EQ (grains.instrument, kindOf (InstrumentKind::zizuzuroza));
    ASSERT_TRUE (zizuzuroza::isValidState (grains.pluginState));
    EXPECT_EQ (*zizuzuroza::param (grains.pluginState, 0), 100);
    EXPECT_EQ (*zizuzuroza::choice (grains.pluginState, 0), 2);
    EXPECT_EQ (grains.sample, "C:\\Samples\\voice.wav");
    EXPECT_NE (song.channels[1].instrument, kindOf (InstrumentKind::zizuzuroza));
    EXPECT_EQ (disk.report.converted.at ("Rurodi Zizuzuroza"), 1);
}

TEST (DrpImport, RoReveChannelsFindTheirSampleSetBelowTheInstallation)
{
    drkeys::State state;
    state.name = "Grand";
    DrpFile file;
    file.channels.push_back ({ .number = 0, .type = 2, .name = "Keys", .pluginName = "RO Reve", .pluginState = drkeys::writeState (state) });
    const auto project = drp::readProject (drpBytes (file), 0);
    const std::string index = "[info]\nsamples=1\nfiletype=riff\n[sample0]\nname=c4.wav\n";

    struct Case
    {
        std::string installFolder, wavetables;
    };
    for (const auto& c : { Case { "C:\\DR", "C:\\DR\\Plugins\\Rurodi\\Generators\\RO Reve\\Wavtables\\" },
                           Case { "/opt/dr", "/opt/dr/Plugins/Rurodi/Generators/RO Reve/Wavtables/" } })
    {
        SCOPED_TRACE (c.installFolder);
        FakeDisk disk;
        disk.files = { c.wavetables + "Grand.wti", c.wavetables + "c4.wav" };
        auto options = disk.options();
        options.installFolder = c.installFolder;
        options.readFile = [&] (const std::string& p)
        { return p == c.wavetables + "Grand.wti" ? std::vector<std::uint8_t> (index.begin(), index.end()) : std::vector<std::uint8_t> (8, 1); };

        const auto song = importDrp (project, options);
        ASSERT_EQ (song.channels.size(), 1u);
        const auto& keys = song.channels[0];
        EXPECT_EQ (keys.instrument, kindOf (InstrumentKind::drkeys));
        ASSERT_EQ (keys.zones.size(), 1u);
        EXPECT_EQ (keys.zones[0].sample, c.wavetables + "c4.wav");
        EXPECT_EQ (keys.pluginState, drkeys::writeState (state));
        EXPECT_TRUE (drkeys::decodeIndex (keys.modelParams).has_value());
        EXPECT_TRUE (disk.report.playedWithPreset.empty());
        EXPECT_EQ (disk.report.converted, (std::map<std::string, std::int32_t> { { "RO Reve", 1 } }));

        // Without the installation, or with the set's sample gone, the channel stays as the import made it.
        auto notInstalled = options;
        notInstalled.installFolder.clear();
        EXPECT_EQ (importDrp (project, notInstalled).channels[0].instrument, kindOf (InstrumentKind::synth));
        disk.files.erase (c.wavetables + "c4.wav");
        EXPECT_EQ (importDrp (project, options).channels[0].instrument, kindOf (InstrumentKind::synth));
    }
}

TEST (DrpImport, RurChannelsPlayWhenTheirWavesAreInstalled)
{
    const auto state = test::rurState (test::rurPlainPatch(), "C:\\Waves\\Devils Horn.wav");
    FakeDisk disk;
    disk.files = { "/dr/Plugins/Rurodi/Generators/RUR/Synth Waves/Double Spike.wav" };
    DrpFile file;
    file.channels.push_back ({ .number = 0, .type = 2, .name = "Lead", .pluginName = "RUR", .pluginState = state });
    file.channels.push_back ({ .number = 1, .type = 2, .name = "Missing", .pluginName = "RUR", .pluginState = test::rurState ({}, "Gone") });
    file.channels.push_back ({ .number = 2, .type = 2, .name = "Broken", .pluginName = "RUR", .pluginState = { 1, 2, 3 } });
    auto options = disk.options();
    options.installFolder = "/dr";
    const auto song = importDrp (drp::readProject (drpBytes (file), 0), options);
    ASSERT_EQ (song.channels.size(), 3u);
    EXPECT_EQ (song.channels[0].instrument, kindOf (InstrumentKind::rur));
    EXPECT_EQ (song.channels[0].pluginState, state);
    EXPECT_EQ (song.channels[0].sample, "/dr/Plugins/Rurodi/Generators/RUR/Synth Waves");
    EXPECT_NE (song.channels[1].instrument, kindOf (InstrumentKind::rur));
    EXPECT_NE (song.channels[2].instrument, kindOf (InstrumentKind::rur));
    EXPECT_EQ (disk.report.converted.at ("RUR"), 1);

    // Without an installation no wave can be found.
    FakeDisk bare;
    EXPECT_NE (importDrp (drp::readProject (drpBytes (file), 0), bare.options()).channels[0].instrument, kindOf (InstrumentKind::rur));
}

TEST (DrpImport, WaveRoverChannelsKeepTheirStateAndFindTheirSample)
{
    auto state = waverov::defaultState();
    state.sample = "C:\\Samples\\pad.wav";
    state.patches[60].speedMode = 1;
    const auto bytes = waverov::writeState (state);
    FakeDisk disk;
    disk.files = { "/songs/demo/pad.wav" };
    DrpFile file;
    file.channels.push_back ({ .number = 0, .type = 2, .name = "Pad", .pluginName = "Vora Zerezediv", .pluginState = bytes });
    file.channels.push_back ({ .number = 1, .type = 2, .name = "Broken", .pluginName = "Vora Zerezediv", .pluginState = { 1, 2, 3 } });
    const auto song = importDrp (drp::readProject (drpBytes (file), 0), disk.options());
    ASSERT_EQ (song.channels.size(), 2u);
    EXPECT_EQ (song.channels[0].instrument, kindOf (InstrumentKind::waverover));
    EXPECT_EQ (song.channels[0].pluginState, bytes);
    EXPECT_EQ (song.channels[0].sample, "/songs/demo/pad.wav");
    EXPECT_NE (song.channels[1].instrument, kindOf (InstrumentKind::waverover));
    EXPECT_EQ (disk.report.converted.at ("Vora Zerezediv"), 1);
}
