#include "fx/EffectDescriptors.h"
#include "fx/EffectKind.h"
#include "fx/EffectSlotRules.h"
#include "instruments/InstrumentKind.h"
#include "io/drp/DrControlTargets.h"
#include "io/drp/DrEffectNotes.h"
#include "io/drp/DrEnvelopes.h"
#include "io/drp/DrMarkersAndSidechains.h"
#include "tests/io/DrpTimelineFixture.h"

#include "fx/guitar/ZarcoreState.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;
using namespace kelv::test;

namespace
{
using T = AutomationTarget;

/** A song with three channels, four inserts and effect slots on insert 2, mapped as DR would
    name them: DR channel 3 is song channel 1, DR slots 4..7 of insert 2 are song slots 0..3. */
struct ControlFixture
{
    drp::Project project;
    DrpImportOptions options;
    DrpImportReport report;
    Song song;
    DrpImportContext context { project, options, song };

    ControlFixture()
    {
        options.report = &report;
        song.channels.resize (3);
        song.channels[2].instrument = (std::uint8_t) InstrumentKind::soundfont;
        song.mixer = makeMixerInserts (3);
        for (const auto kind : { EffectKind::revora2, EffectKind::plugin, EffectKind::xyController, EffectKind::delay })
            song.mixer[2].effects.push_back (initEffectSlot (kind));
        context.channelIndexByDrId = { { 3, 1 }, { 4, 2 } };
        context.slotIndexByDrSlot[{ 2, 4 }] = { 0, "Rurodi Revora 2" };
        context.slotIndexByDrSlot[{ 2, 5 }] = { 1, "Rurodi Wrapper" };
        context.slotIndexByDrSlot[{ 2, 6 }] = { 2, "Rurodi X-Y Controller" };
        context.slotIndexByDrSlot[{ 2, 7 }] = { 3, "Rurodi Delay 2" };
        project.channels.push_back ({ .number = 9, .pluginName = "Grain Box" });
        context.drChannelByNumber[9] = &project.channels.back();
    }
};
} // namespace

TEST (DrpControlImport, ControlIdsToTargets)
{
    const std::map<std::int32_t, std::int32_t> channels { { 3, 1 } };
    struct Case
    {
        std::uint32_t id;
        int insertCount;
        AutomationTarget expected;
    };
    const Case cases[] = {
        { drTempoControl, 4, { T::tempo, 0, 0, 0 } },
        { drChannelControl (3, 0), 4, { T::channelVolume, 1, 0, 0 } },
        { drChannelControl (3, 1), 4, { T::channelPan, 1, 0, 0 } },
        { drChannelControl (3, 0x8005), 4, { T::channelParam, 1, 0, 5 } },
        { drChannelControl (3, 2), 4, {} },
        { drChannelControl (4, 0), 4, {} }, // not a song channel
        { drMixerControl (2, 1, 7937), 4, { T::effectMix, 2, 1, 0 } },
        { drMixerControl (2, 1, 7937), 2, {} },
        { drMixerControl (3, 0, 8128), 4, { T::mixerVolume, 3, 0, 0 } },
        { drMixerControl (3, 0, 8129), 4, { T::mixerPan, 3, 0, 0 } },
        { drMixerControl (1, 63, 0x8000 + 12), 4, { T::effectParam, 1, 63, 12 } },
        { drMixerControl (1, 0, 5), 4, {} },
        { 0x50000000u, 4, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (drControlToTarget (c.id, channels, c.insertCount), c.expected) << std::hex << c.id;
}

TEST (DrpControlImport, ValueRanges)
{
    struct Case
    {
        std::uint32_t id;
        const char* plugin;
        std::optional<DrValueRange> range;
    };
    const Case cases[] = {
        { drMixerControl (1, 0, 7937), "", DrValueRange { 0, 12800 } },
        { drMixerControl (1, 0, 8129), "", DrValueRange { -6400, 6400 } },
        { drMixerControl (1, 0, 8128), "", DrValueRange { 0, 16000 } },
        { drChannelControl (2, 0), "", DrValueRange { 0, 12800 } },
        { drChannelControl (2, 1), "", DrValueRange { 0, 12800 } },
        { drChannelControl (2, 7), "", std::nullopt },
        { drChannelControl (2, 0x8002), "Rurodi Revora", DrValueRange { 0, 250 } },
        { drChannelControl (2, 0x800A), "Rurodi Revora", std::nullopt },
        { drMixerControl (1, 0, 0x8009), "Rurodi Revora 2", DrValueRange { -64, 64 } },
        { drMixerControl (1, 0, 0x8003), "Rurodi Convolver", DrValueRange { -1000, 1000 } },
        { drMixerControl (1, 0, 0x8007), "Portavo", DrValueRange { 20, 2000 } },
        { drMixerControl (1, 0, 0x8030), "DiraRizi", DrValueRange { 1, 768 } },
        { drMixerControl (1, 0, 0x8031), "DiraRizi", std::nullopt },
        { drMixerControl (1, 0, 0x8000), "Rurodi Scratcher", DrValueRange { 0, 30000 } },
        { drChannelControl (2, 0x8000), "SoundFont Player", DrValueRange { 1, 256 } },
        { drChannelControl (2, 0x800A), "Rurodi Soundfont Player", DrValueRange { -128, 127 } },
        { drChannelControl (2, 0x800D), "Rurodi Soundfont Player", std::nullopt },
        { drMixerControl (1, 0, 0x8020), "Emitora", DrValueRange { 0, 10000 } },
        { drMixerControl (1, 0, 0x8023), "Emitora", DrValueRange { 0, 2 } },
        { drMixerControl (1, 0, 0x8027), "Emitora", DrValueRange { 0, 5 } },
        { drMixerControl (1, 0, 0x8029), "Emitora", DrValueRange { 0, 1 } },
        { drMixerControl (1, 0, 0x802A), "Emitora", std::nullopt },
        { drMixerControl (1, 0, 0x8000), "rurodi revora", std::nullopt }, // names compare exactly
        { drMixerControl (1, 0, 0x8000), "Something Else", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (drControlRange (c.id, c.plugin), c.range) << std::hex << c.id << " " << c.plugin;
}

TEST (DrpControlImport, SlotTargetsFollowTheConvertedSlots)
{
    ControlFixture f;
    struct Case
    {
        std::uint32_t id;
        AutomationTarget expected;
        bool curve;
    };
    const Case cases[] = {
        { drMixerControl (2, 4, 0x8000 + 14), { T::effectParam, 2, 0, 14 }, false }, // a Revora 2 emulation shares 0..14
        { drMixerControl (2, 4, 0x8000 + 15), {}, false },
        { drMixerControl (2, 5, 0x8000 + 99), { T::effectParam, 2, 1, 99 }, false }, // a hosted plugin keeps its numbering
        { drMixerControl (2, 7, 7937), { T::effectMix, 2, 3, 0 }, false },
        { drMixerControl (2, 7, 0x8000 + 3), { T::effectParam, 2, 3, 3 }, true },
        { drMixerControl (2, 7, 0x8000 + 30), {}, false },
        { drMixerControl (2, 3, 7937), {}, false }, // a slot the import left out
        { drChannelControl (4, 0x8001), {}, false }, // SoundFont parameters follow their own table
        { drChannelControl (3, 0x8001), { T::channelParam, 1, 0, 1 }, false },
    };
    for (const auto& c : cases)
    {
        std::function<float (float)> curve;
        EXPECT_EQ (drControlTarget (f.context, c.id, curve), c.expected) << std::hex << c.id;
        EXPECT_EQ ((bool) curve, c.curve) << std::hex << c.id;
    }
}

TEST (DrpControlImport, RawValueFunctionsAndTheirNotes)
{
    ControlFixture f;
    AutomationTarget target;
    const auto volume = drControlValueFunction (f.context, drChannelControl (3, 0), target);
    ASSERT_TRUE (volume);
    EXPECT_EQ (target, (AutomationTarget { T::channelVolume, 1, 0, 0 }));
    struct Case
    {
        std::int32_t raw;
        float value;
    };
    for (const auto& c : { Case { 6400, 0.5f }, Case { -5, 0.0f }, Case { 20000, 1.0f }, Case { 0, 0.0f }, Case { 12800, 1.0f } })
        EXPECT_FLOAT_EQ (volume (c.raw), c.value) << c.raw;

    const auto pan = drControlValueFunction (f.context, drMixerControl (1, 0, 8129), target);
    ASSERT_TRUE (pan);
    EXPECT_FLOAT_EQ (pan (0), 0.5f);

    EXPECT_FALSE (drControlValueFunction (f.context, drTempoControl, target));
    EXPECT_EQ (target.type, T::tempo);
    EXPECT_FALSE (drControlValueFunction (f.context, drChannelControl (9, 0), target)); // in the project, not in the song
    EXPECT_FALSE (drControlValueFunction (f.context, drMixerControl (2, 3, 0x8001), target));
    EXPECT_FALSE (drControlValueFunction (f.context, drMixerControl (2, 5, 0x8001), target)); // no known scale
    EXPECT_FALSE (drControlValueFunction (f.context, drTempoControl, target));
    const std::map<std::string, std::int32_t> expected {
        { "Pattern events: target not reproduced", 3 },
        { "Pattern events: target not reproduced (Grain Box)", 1 },
        { "Pattern events: value scale not known (Rurodi Wrapper)", 1 },
    };
    EXPECT_EQ (f.report.unsupported, expected);

    // without a report the functions are the same and nothing is written anywhere
    f.options.report = nullptr;
    EXPECT_FLOAT_EQ (drControlValueFunction (f.context, drChannelControl (3, 0), target) (3200), 0.25f);
    EXPECT_FALSE (drControlValueFunction (f.context, drTempoControl, target));
    EXPECT_EQ (f.report.unsupported, expected);
}

TEST (DrpControlImport, Markers)
{
    struct Case
    {
        std::int64_t ppq;
        drp::TimeMarker dr;
        Marker expected;
    };
    const Case cases[] = {
        { 96, { .position = 96, .name = "Verse" }, { 960, "Verse", 0, 4, 0 } },
        { 96, { .position = 1, .name = "  two words  " }, { 10, "two words", 0, 4, 0 } },
        { 96, { .position = 0, .name = "   " }, { 0, "", 0, 4, 0 } },
        { 96, { .position = 0, .name = "\ttab\t" }, { 0, "\ttab\t", 0, 4, 0 } },
        { 384, { .position = 96, .action = 8, .numerator = 7, .denominator = 8 }, { 240, "", 7, 8, 0 } },
        { 96, { .action = 8, .numerator = 7, .denominator = 0 }, { 0, "", 0, 4, 0 } },
        { 96, { .action = 8, .numerator = 33, .denominator = 4 }, { 0, "", 0, 4, 0 } },
        { 96, { .action = 5 }, { 0, "", 0, 4, 5 } },
        { 96, { .action = 300 }, { 0, "", 0, 4, 0 } },
        { 96, { .action = -1 }, { 0, "", 0, 4, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (markerFromDr (c.ppq, c.dr), c.expected) << c.dr.position << " " << c.dr.action;
}

TEST (DrpControlImport, SidechainSources)
{
    std::vector<drp::Insert> inserts (12);
    for (int i = 0; i < 12; ++i)
        inserts[(size_t) i].index = i;
    for (const int from : { 9, 3, 9, 4 })
    {
        inserts[(size_t) from].hasRoutes = true;
        inserts[(size_t) from].routes.push_back (5);
    }
    inserts[5].hasRoutes = true;
    inserts[5].routes = { 5, 0 }; // itself and the master count for nobody
    const auto sources = drSidechainSources (inserts);
    struct Case
    {
        int insert, k, insertCount, expected;
    };
    const Case cases[] = { { 5, 1, 12, 3 }, { 5, 2, 12, 4 }, { 5, 3, 12, 9 }, { 5, 4, 12, -1 }, { 5, 0, 12, -1 }, { 5, -2, 12, -1 },
                           { 5, 3, 8, -1 },  { 6, 1, 12, -1 }, { 6, 0, 12, -1 }, { 0, 1, 12, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ (drSidechainSource (sources, c.insertCount, c.insert, c.k), c.expected) << c.insert << " " << c.k << " " << c.insertCount;
}

TEST (DrpControlImport, ControllerLinksFromMixerControllers)
{
    DrpEvents e;
    e.version ("24.2.99");
    e.word (64, 0).byteEvent (21, 0).text (203, "Pad");
    for (int i = 0; i <= 2; ++i)
    {
        e.text (204, i == 2 ? "Moves" : "").data (236, DrpBytes (8, 0));
        if (i == 2)
        {
            e.text (201, "Rurodi X-Y Controller").data (212, Payload (8).u32 (0, 2).u32 (4, 1)).data (213, DrpBytes (44, 0)).word (98, 1);
            e.text (201, "Rurodi Peak Controller").data (212, Payload (8).u32 (0, 2).u32 (4, 3)).data (213, DrpBytes (64, 0)).word (98, 3);
        }
    }
    const auto volume = drChannelControl (0, 0), pan = drChannelControl (0, 1);
    e.data (227, concat ({ drControllerLink (drMixerControl (2, 1, 0x8000), volume), drControllerLink (drMixerControl (2, 1, 0x8001), pan),
                           drControllerLink (drMixerControl (2, 1, 0x8002), pan), drControllerLink (drMixerControl (2, 3, 0x8000), pan),
                           drControllerLink (drMixerControl (2, 3, 0x8000), drTempoControl),
                           drControllerLink (drMixerControl (2, 3, 0x8000), drChannelControl (7, 0)),
                           drControllerLink (0x50008000u, volume), drControllerLink (drMixerControl (40, 0, 0x8000), volume) }));
    DrpImportReport report;
    DrpImportOptions options;
    options.report = &report;
    const auto project = drp::readProject (e.bytes(), 0);
    ASSERT_EQ (project.controllerLinks.size(), 8u);
    const auto song = importDrp (project, options);
    ASSERT_EQ (song.mixer.size() > 2 ? song.mixer[2].effects.size() : 0u, 2u);
    ASSERT_EQ (song.mixer[2].effects[0].kind, (std::uint8_t) EffectKind::xyController);

    const auto& links = song.automations;
    std::vector<std::string> names;
    for (const auto& a : links)
        names.push_back (a.name);
    const auto xyName = std::string (describeNativeEffect (EffectKind::xyController).name);
    ASSERT_EQ (song.mixer[2].effects[1].kind, (std::uint8_t) EffectKind::peakController);
    // the X-Y pad's third output does not exist; the tempo, a missing channel, a source outside
    // the controller ranges and an insert beyond the mixer make nothing
    const std::vector<std::string> expected { xyName + " (Moves)", xyName + " (Moves)", "Peak Controller (Moves)" };
    ASSERT_EQ (names, expected);
    EXPECT_EQ (links[0].target, (AutomationTarget { T::channelVolume, 0, 0, 0 }));
    EXPECT_EQ (links[0].source, (std::array<std::int32_t, 4> { 2, 0, 0, -1 }));
    EXPECT_EQ (links[1].source, (std::array<std::int32_t, 4> { 2, 0, 1, -1 }));
    EXPECT_TRUE (links[0].isControllerLink());
    EXPECT_TRUE (links[0].points.empty());
    EXPECT_TRUE (links[0].curve.empty()); // the volume takes the controller's output as it is
    EXPECT_EQ (links[2].source, (std::array<std::int32_t, 4> { 2, 1, 0, -1 }));
    EXPECT_EQ (links[2].target, (AutomationTarget { T::channelPan, 0, 0, 0 }));
    EXPECT_EQ (report.converted[xyName + " (link)"], 2);
    EXPECT_EQ (report.converted["Peak Controller (link)"], 1);
}

TEST (DrpControlImport, EffectApproximationNotes)
{
    struct Case
    {
        const char* name;
        EffectKind kind;
        const char* note; // null: no note
    };
    const Case cases[] = {
        { "Rurodi Limiter", EffectKind::rurodiLimiter, nullptr },
        { "Rurodi Limiter", EffectKind::limiter, "Rurodi Limiter (state not readable: approximated)" },
        { "rurodi limiter", EffectKind::limiter, nullptr }, // names compare exactly
        { "Zivez Uziv", EffectKind::gozoBeat, nullptr },
        { "Zivez Uziv", EffectKind::volumeGate, "Zivez Uziv (state not read: volume gate only)" },
        { "Zavovar", EffectKind::zavovar, nullptr },
        { "Zavovar", EffectKind::limiter, "Zavovar (option not decoded: approximated)" },
        { "Vadezizavovor", EffectKind::compressor, "Vadezizavovor (preset file not found: approximated)" },
        { "Vorix Chorus", EffectKind::vorixChorus, nullptr },
        { "Vorix Chorus", EffectKind::chorus, "Vorix Chorus (state not readable: approximated)" },
        { "Rurodi Delay 4", EffectKind::delay, nullptr },
        { "Portavo", EffectKind::utility, "Portavo (state not readable: approximated)" },
    };
    for (const auto& c : cases)
    {
        DrpImportReport report;
        noteDrEffectApproximation (&report, c.name, initEffectSlot (c.kind));
        noteDrEffectApproximation (nullptr, c.name, initEffectSlot (c.kind));
        if (c.note == nullptr)
            EXPECT_TRUE (report.effectsApproximated.empty()) << c.name << " " << (int) c.kind;
        else
            EXPECT_EQ (report.effectsApproximated, (std::map<std::string, std::int32_t> { { c.note, 1 } })) << c.name;
    }

    // A cabinet chosen without its impulse is noted; cabinet 0 or a present impulse is not.
    const auto ruvovuda = [] (float cabinet, int impulse)
    {
        auto slot = initEffectSlot (EffectKind::zarcore);
        slot.params[11] = cabinet;
        if (impulse > 0)
            slot.state = zarcore::writeImpulseChunk ({ { impulse, { 1, 2, 3 } } });
        DrpImportReport r;
        noteDrEffectApproximation (&r, "Ruvovuda", slot);
        return r.effectsApproximated;
    };
    EXPECT_EQ (ruvovuda (0.15f, 0), (std::map<std::string, std::int32_t> { { "Ruvovuda (cabinet impulse not found: cabinet off)", 1 } }));
    EXPECT_TRUE (ruvovuda (0.15f, 3).empty());
    EXPECT_TRUE (ruvovuda (0.0f, 0).empty());

    // every occurrence counts
    DrpImportReport report;
    for (int i = 0; i < 4; ++i)
        noteDrEffectApproximation (&report, "Rurodi Limiter", initEffectSlot (EffectKind::limiter));
    EXPECT_EQ (report.effectsApproximated["Rurodi Limiter (state not readable: approximated)"], 4);
}

TEST (DrpControlImport, Envelopes)
{
    drp::Envelope on;
    on.present = true;
    on.enabled = true;
    on.attack = 100;
    on.hold = 32768;
    on.decay = 65536;
    on.sustain = 64;
    on.release = 0;
    const auto seconds = (std::pow (1000.0, 0.5) - 1.0) * 0.064;

    const auto free = envelopeFromDr (140.0, on, 0.5f);
    EXPECT_EQ (free.amount, 0.5f);
    EXPECT_EQ (free.time1, 0.0f);
    EXPECT_FLOAT_EQ (free.time2, (float) seconds);
    EXPECT_EQ (free.time3, 20.0f);
    EXPECT_EQ (free.sustain, 0.5f);
    EXPECT_EQ (free.release, 0.0f);

    auto synced = on;
    synced.flags = 1;
    EXPECT_EQ (envelopeFromDr (120.0, synced, 0.5f), envelopeFromDr (120.0, on, 0.5f));
    EXPECT_FLOAT_EQ (envelopeFromDr (60.0, synced, 0.5f).time2, (float) (2.0 * seconds));

    auto loud = on;
    loud.sustain = 400;
    EXPECT_EQ (envelopeFromDr (120.0, loud, 1.0f).sustain, 1.0f);

    auto off = on;
    off.enabled = false;
    auto absent = on;
    absent.present = false;
    for (const auto& [envelope, amount] : { std::pair { on, 0.0f }, std::pair { off, 1.0f }, std::pair { absent, 1.0f } })
        EXPECT_EQ (envelopeFromDr (120.0, envelope, amount), ModEnvelope {});
}

TEST (DrpControlImport, ControllerLinksWithAConstantOutputSetTheirTarget)
{
    // A control surface the mixer does not reproduce: the linked control gets the output's value once.
    auto surface = Payload (4 + 12 + 12).u32 (4, 2102).put (8, 12, 8).f32 (16, 0.25f).u32 (24, 3).bytes;
    DrpEvents e;
    e.version ("24.2.99");
    e.word (64, 0).byteEvent (21, 0).text (203, "Pad");
    e.text (204, "").data (236, DrpBytes (8, 0)).text (204, "Faders").data (236, DrpBytes (8, 0));
    e.text (201, "Control Surface").data (212, Payload (8).u32 (0, 1).u32 (4, 0)).data (213, surface).word (98, 0);
    e.data (227, concat ({ drControllerLink (drMixerControl (1, 0, 0x8003), drChannelControl (0, 0)),
                           drControllerLink (drMixerControl (1, 0, 0x8005), drChannelControl (0, 1)) }));
    DrpImportReport report;
    DrpImportOptions options;
    options.report = &report;
    const auto song = importDrp (drp::readProject (e.bytes(), 0), options);
    EXPECT_TRUE (song.automations.empty());
    EXPECT_FLOAT_EQ (song.valueOf ({ T::channelVolume, 0, 0, 0 }), 0.25f);
    EXPECT_FLOAT_EQ (song.valueOf ({ T::channelPan, 0, 0, 0 }), 0.5f); // output 5 is not on the surface: the pan stays centred
    EXPECT_EQ (report.converted, (std::map<std::string, std::int32_t> { { "Control Surface (link)", 1 } }));
}

TEST (DrpControlImport, SynthApproximations)
{
    ChannelDef channel;
    channel.volume = 0.6f;
    channel.synthSettings.pitchEnv.amount = 2.0f;
    channel.synthSettings.pitchEnv.time1 = 0.7f;
    channel.synthSettings.lfos[2].amount = 0.3f;
    channel.synthSettings.cutoff = 100.0f;

    SynthSettings patch;
    patch.cutoff = 8000.0f;
    patch.filterEnv.amount = 0.4f;
    patch.lfos[0].amount = 0.1f;
    patch.lfos[2].period = 9.0f;

    struct Case
    {
        float gain, volume;
    };
    for (const auto& c : { Case { 1.0f, 0.6f }, Case { 0.0f, 0.0f }, Case { 1000.0f, 1.0f } })
    {
        auto ch = channel;
        bool converted = false;
        applySynthApproximation (ch, patch, converted, c.gain);
        EXPECT_TRUE (converted);
        EXPECT_NEAR (ch.volume, c.volume, 1.0e-5f) << c.gain;
        EXPECT_EQ (ch.synthSettings.cutoff, 8000.0f);
        EXPECT_EQ (ch.synthSettings.filterEnv, patch.filterEnv); // the channel's unused envelope does not win
        EXPECT_EQ (ch.synthSettings.pitchEnv, channel.synthSettings.pitchEnv); // its used one survives
        EXPECT_EQ (ch.synthSettings.lfos[0], patch.lfos[0]);
        EXPECT_EQ (ch.synthSettings.lfos[2], channel.synthSettings.lfos[2]);
    }
}
