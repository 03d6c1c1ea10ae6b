// DR effects and instruments whose states carry routing, files or formulas: the Emitora's sends
// and side-chain, the Scratcher's sample and timecode, the Formula Controller's formula and the
// SoundFont player's font and settings.

#include "fx/EffectKind.h"
#include "fx/formula/FormulaEffect.h"
#include "fx/scratcher/ScratcherParams.h"
#include "instruments/InstrumentKind.h"
#include "instruments/soundfont/SoundFontParams.h"
#include "io/drp/DrpImport.h"
#include "tests/io/DrpFakeDisk.h"
#include "tests/io/DrpTimelineFixture.h"
#include "tests/support/DrpFixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv;
using namespace kelv::test;

namespace
{
constexpr int kindOf (InstrumentKind k) { return (int) k; }

/** The disk's options with DR's user data folder at "C:\DR". */
DrpImportOptions linkedOptions (FakeDisk& disk)
{
    auto o = disk.options();
    o.userDataFolder = "C:\\DR";
    return o;
}

Song importLinked (const DrpFile& file, const DrpImportOptions& options)
{
    return importDrp (drp::readProject (drpBytes (file), 0), options);
}

/** A DR Emitora state: version, 42 step counts of 0, then the two send targets, the side-chain
    input and the display speed. `size` cuts it short. */
DrpBytes emitoraState (std::int32_t version, std::int32_t transient, std::int32_t sustain, std::int32_t sidechain, size_t size = 188)
{
    DrpBytes out;
    putLe (out, (std::uint32_t) version, 4);
    for (int i = 0; i < 42; ++i)
        putLe (out, 0, 4);
    for (const auto word : { transient, sustain, sidechain, 90 })
        putLe (out, (std::uint32_t) word, 4);
    out.resize (size);
    return out;
}

/** A DR SoundFont player state of version 2: patch, bank, reverb level, the font path and the
    two send targets. */
DrpBytes soundFontPlayerState (std::int32_t version, std::int32_t patch, std::int32_t bank, std::int32_t reverb, const std::string& path,
                               std::int32_t reverbTarget)
{
    DrpBytes out;
    putLe (out, (std::uint32_t) version, 4);
    const std::int32_t params[13] = { patch, bank, reverb, 0, 0, -1, -1, -1, -1, -1, 0, -1, -1 };
    for (const auto p : params)
        putLe (out, (std::uint32_t) p, 4);
    out.push_back ((std::uint8_t) path.size());
    out.insert (out.end(), path.begin(), path.end());
    putLe (out, (std::uint32_t) reverbTarget, 4);
    out.push_back (1);
    putLe (out, 0xffffffffu, 4);
    out.push_back (0);
    out.push_back (0);
    return out;
}

const EffectSlot* firstSlotOfKind (const Song& song, int insert, EffectKind kind)
{
    if (insert >= (int) song.mixer.size())
        return nullptr;
    for (const auto& s : song.mixer[(size_t) insert].effects)
        if (s.kind == (std::uint8_t) kind)
            return &s;
    return nullptr;
}
/** The first value of the first pattern's lane for each {parameter, value}, on the target type and
    owner (channel or insert) given. */
void expectFirstEventValues (const Song& song, std::uint8_t type, int owner, std::initializer_list<std::pair<int, float>> expected)
{
    ASSERT_FALSE (song.patterns.empty());
    const auto& lanes = song.patterns[0].events;
    for (const auto& [param, value] : expected)
    {
        const auto lane = std::find_if (lanes.begin(), lanes.end(), [&] (const auto& l)
                                        { return l.target.type == type && l.target.a == owner && l.target.c == param; });
        ASSERT_NE (lane, lanes.end()) << "parameter " << param;
        ASSERT_FALSE (lane->points.empty()) << "parameter " << param;
        EXPECT_NEAR (lane->points[0].value, value, 1.0e-4f) << "parameter " << param;
    }
}
} // namespace

TEST (DrpEffectLinksImport, EmitoraSendsAndSidechain)
{
    // Insert 4 receives routes from inserts 7 and 2, so its side-chain input 1 is insert 2 and
    // input 2 is insert 7. The song has 17 inserts (the master and 1..16).
    struct Case
    {
        const char* what;
        DrpBytes state;
        std::int32_t transient, sustain, sidechain;
    };
    const Case cases[] = {
        { "both sends valid, first input", emitoraState (3, 5, 6, 1), 5, 6, 2 },
        { "send to its own insert, second input", emitoraState (2, 4, 0, 2), 0, 0, 7 },
        { "send past the last insert", emitoraState (3, 17, 16, 3), 0, 16, -1 },
        { "send to the master", emitoraState (3, 0, -2, 0), 0, 0, -1 },
        { "no routing words", emitoraState (3, 5, 6, 1, 172), 0, 0, -1 },
        { "unknown version", emitoraState (4, 5, 6, 1), 0, 0, -1 },
        { "too short", emitoraState (3, 5, 6, 1, 171), 0, 0, -1 },
    };
    for (const auto& c : cases)
    {
        DrpFile file;
        file.inserts = { { .index = 2, .routes = { 4 } },
                         { .index = 4, .slots = { { .index = 0, .pluginName = "Emitora", .state = c.state } } },
                         { .index = 7, .routes = { 4 } } };
        FakeDisk disk;
        const auto song = importLinked (file, linkedOptions (disk));
        ASSERT_EQ (song.mixer.size(), 17u) << c.what;
        const auto* slot = firstSlotOfKind (song, 4, EffectKind::emitora);
        ASSERT_NE (slot, nullptr) << c.what;
        EXPECT_EQ (slot->sendTransient, c.transient) << c.what;
        EXPECT_EQ (slot->sendSustain, c.sustain) << c.what;
        EXPECT_EQ (slot->sidechain, c.sidechain) << c.what;
    }
}

TEST (DrpEffectLinksImport, ScratcherSampleAndTimecode)
{
    const std::string silentNote = "Rurodi Scratcher (Vinyl code C / Timecode CD timecode not decoded: the platter stays silent)";
    struct Case
    {
        const char* what;
        std::string insertName, storedPath;
        int timecode;
        std::string expectedSample, missingPlace;
        bool approximated;
    };
    const Case cases[] = {
        { "found next to the project", "Decks", "D:\\Old\\loop.wav", 1, "/songs/demo/loop.wav", "", false },
        { "folder variable expanded", "Decks", "%DoRodiveUserData%\\Scratch\\break.wav", -1, "C:\\DR\\Scratch\\break.wav", "", false },
        { "missing, named insert", "Decks", "/nowhere/gone.wav", 5, "", "Decks: Rurodi Scratcher", false },
        { "missing, unnamed insert", "", "/nowhere/gone.wav", -1, "", "Insert 3: Rurodi Scratcher", false },
        { "timecode that is not followed", "Decks", "D:\\Old\\loop.wav", 6, "/songs/demo/loop.wav", "", true },
        { "plain timecode CD", "Decks", "", 0, "", "", true },
    };
    for (const auto& c : cases)
    {
        const auto state = scratcher::encodeDrState (scratcher::defaultValues(), c.storedPath, c.timecode, false);
        DrpFile file;
        file.inserts = { { .index = 3, .name = c.insertName, .slots = { { .index = 1, .pluginName = "Rurodi Scratcher", .state = state } } } };
        FakeDisk disk;
        disk.files = { "/songs/demo/loop.wav", "C:\\DR\\Scratch\\break.wav" };
        const auto song = importLinked (file, linkedOptions (disk));
        const auto* slot = firstSlotOfKind (song, 3, EffectKind::rurodiScratcher);
        ASSERT_NE (slot, nullptr) << c.what;
        EXPECT_EQ (slot->sample, c.expectedSample) << c.what;

        const auto& r = disk.report;
        EXPECT_EQ (r.missingSamples, c.missingPlace.empty() ? 0 : 1) << c.what;
        if (! c.missingPlace.empty())
        {
            ASSERT_EQ (r.missingSampleList.size(), 1u) << c.what;
            EXPECT_EQ (r.missingSampleList[0].path, c.storedPath) << c.what;
            EXPECT_EQ (r.missingSampleList[0].users, std::vector<std::string> { c.missingPlace }) << c.what;
        }
        EXPECT_EQ (r.effectsApproximated.count (silentNote), c.approximated ? 1u : 0u) << c.what;
        EXPECT_EQ (r.converted.count ("Rurodi Scratcher"), c.approximated ? 0u : 1u) << c.what;
    }
}

TEST (DrpEffectLinksImport, FormulaControllerKeepsItsFormula)
{
    formula::FormulaState formulaState;
    formulaState.a = 0.25f;
    formulaState.b = 0.5f;
    formulaState.c = 1.0f;
    formulaState.text = "a*b+sin(c)";
    const auto state = formula::writeState (formulaState);

    DrpFile file;
    file.inserts = { { .index = 1,
                       .slots = { { .index = 0, .pluginName = "Rurodi Formula Controller", .state = state },
                                  { .index = 1, .pluginName = "Rurodi Formula Controller", .state = DrpBytes (16, 0) } } } };
    FakeDisk disk;
    const auto song = importLinked (file, linkedOptions (disk));
    const auto& effects = song.mixer.at (1).effects;
    ASSERT_GE (effects.size(), 1u);
    const auto& slot = effects[0];
    EXPECT_EQ (slot.kind, (std::uint8_t) EffectKind::formulaController);
    EXPECT_FLOAT_EQ (slot.params[0], 0.25f);
    EXPECT_FLOAT_EQ (slot.params[1], 0.5f);
    EXPECT_FLOAT_EQ (slot.params[2], 1.0f);
    EXPECT_EQ (slot.state, state);
    EXPECT_EQ (formula::formulaText (slot.state), "a*b+sin(c)");
    EXPECT_EQ (slot.row, 0);
    // An unreadable state is never taken for a formula, and a controller is not listed as left out.
    for (size_t i = 1; i < effects.size(); ++i)
        EXPECT_FALSE (formula::readState (effects[i].state).has_value());
    EXPECT_EQ (disk.report.effectsLeftOut.count ("Rurodi Formula Controller"), 0u);
}

TEST (DrpEffectLinksImport, SoundFontPlayerChannels)
{
    struct Case
    {
        const char* what;
        std::string pluginName;
        DrpBytes state;
        int kind;
        std::string font;
        int missing;
    };
    const auto found = soundFontPlayerState (2, 5, 8, 128, "%DoRodiveUserData%\\Fonts\\keys.sf2", 3);
    const auto lost = soundFontPlayerState (2, 5, 8, 128, "E:\\Fonts\\gone.sf2", 3);
    const Case cases[] = {
        { "font found", "Rurodi Soundfont Player", found, kindOf (InstrumentKind::soundfont), "C:\\DR\\Fonts\\keys.sf2", 0 },
        { "other spelling", "SoundFont Player", found, kindOf (InstrumentKind::soundfont), "C:\\DR\\Fonts\\keys.sf2", 0 },
        { "font missing", "Rurodi Soundfont Player", lost, kindOf (InstrumentKind::soundfont), "E:\\Fonts\\gone.sf2", 1 },
        { "unknown version", "Rurodi Soundfont Player", soundFontPlayerState (7, 5, 8, 128, "x.sf2", 3), kindOf (InstrumentKind::synth), "", 0 },
        { "cut short", "Rurodi Soundfont Player", DrpBytes (found.begin(), found.end() - 3), kindOf (InstrumentKind::synth), "", 0 },
    };
    for (const auto& c : cases)
    {
        DrpFile file;
        file.channels = { { .number = 0, .type = 2, .name = "Keys", .pluginName = c.pluginName, .pluginState = c.state } };
        FakeDisk disk;
        disk.files = { "C:\\DR\\Fonts\\keys.sf2" };
        const auto song = importLinked (file, linkedOptions (disk));
        ASSERT_EQ (song.channels.size(), 1u) << c.what;
        const auto& ch = song.channels[0];
        EXPECT_EQ ((int) ch.instrument, c.kind) << c.what;
        EXPECT_EQ (disk.report.missingSamples, c.missing) << c.what;
        if (c.kind != kindOf (InstrumentKind::soundfont))
        {
            EXPECT_EQ (disk.report.converted.count (c.pluginName), 0u) << c.what;
            continue;
        }
        EXPECT_EQ (ch.sample, c.font) << c.what;
        EXPECT_TRUE (ch.pluginState.empty()) << c.what;
        EXPECT_EQ (ch.drOrigin.state, c.state) << c.what;
        ASSERT_EQ (ch.modelParams.size(), (size_t) sf::numParams) << c.what;
        EXPECT_EQ (ch.modelParams[0], 8.0f) << c.what;  // bank
        EXPECT_EQ (ch.modelParams[1], 4.0f) << c.what;  // patch 5 is program 4
        EXPECT_EQ (ch.modelParams[2], 0.5f) << c.what;  // reverb level 128 of 256
        EXPECT_EQ (ch.modelParams[5], 4.0f) << c.what;  // DR's send target 3 is insert 4
        EXPECT_EQ (disk.report.converted.count (c.pluginName), 1u) << c.what;
        if (c.missing != 0)
        {
            ASSERT_EQ (disk.report.missingSampleList.size(), 1u) << c.what;
            EXPECT_EQ (disk.report.missingSampleList[0].users, std::vector<std::string> { "Keys" }) << c.what;
        }
    }
}

TEST (DrpEffectLinksImport, SoundFontPlayerEventsDriveTheChannelRows)
{
    // Pattern events on the DR player's parameters land on the SoundFont row each converts to,
    // through the player's value scale; its patch number has no row.
    DrpEvents e;
    e.version ("24.2.99");
    e.channelCount = 1;
    e.word (64, 0).byteEvent (21, 2).text (203, "Keys").text (201, "Rurodi Soundfont Player");
    e.data (213, soundFontPlayerState (2, 5, 8, 128, "", -1));
    e.word (65, 1).data (224, drNotes ({ { .position = 0, .channel = 0 } }));
    e.data (223, drControlValues ({ { 0, drChannelControl (0, 0x8002), 64 },    // reverb level 64 of 256
                                    { 24, drChannelControl (0, 0x8005), -1 },   // attack: the preset's own
                                    { 48, drChannelControl (0, 0x8004), 127 },  // mod wheel at the top
                                    { 72, drChannelControl (0, 0x8000), 10 } })); // patch

    DrpImportReport report;
    DrpImportOptions options;
    options.report = &report;
    const auto song = importDrp (drp::readProject (e.bytes(), 0), options);
    ASSERT_EQ (song.channels.size(), 1u);
    ASSERT_EQ (song.channels[0].instrument, (std::uint8_t) InstrumentKind::soundfont);

    expectFirstEventValues (song, AutomationTarget::channelParam, 0, { { 2, 0.25f }, { 10, 0.0f }, { 31, 1.0f } });
    EXPECT_EQ (song.patterns[0].events.size(), 3u);
    EXPECT_EQ (report.unsupported.count ("Pattern events: target not reproduced (Rurodi Soundfont Player)"), 1u);
}

TEST (DrpEffectLinksImport, EmitoraEventsUseItsStepScales)
{
    DrpEvents e;
    e.version ("24.2.99");
    e.channelCount = 1;
    e.word (64, 0).byteEvent (21, 0).text (203, "Beat");
    e.word (65, 1).data (224, drNotes ({ { .position = 0, .channel = 0 } }));
    e.data (223, drControlValues ({ { 0, drMixerControl (1, 0, 0x8000 + 35), 1 },      // 1 of 2 steps
                                    { 0, drMixerControl (1, 0, 0x8000 + 38), 4 },      // 4 of 5 steps
                                    { 0, drMixerControl (1, 0, 0x8000 + 3), 2500 } })); // a quarter of 10000
    e.data (236, DrpBytes (8, 0)).data (236, DrpBytes (8, 0));
    e.text (201, "Emitora").data (212, Payload (8).u32 (0, 1).u32 (4, 0)).data (213, emitoraState (3, 0, 0, 0)).word (98, 0);

    const auto song = importDrp (drp::readProject (e.bytes(), 0), {});
    ASSERT_NE (firstSlotOfKind (song, 1, EffectKind::emitora), nullptr);
    expectFirstEventValues (song, AutomationTarget::effectParam, 1, { { 35, 0.5f }, { 38, 0.8f }, { 3, 0.25f } });
}

TEST (DrpEffectLinksImport, DamagedStatesImportSoundly)
{
    formula::FormulaState formulaState;
    formulaState.text = "a+b";
    DrpFile base;
    base.channels = { { .number = 0, .type = 2, .name = "Keys", .pluginName = "Rurodi Soundfont Player",
                        .pluginState = soundFontPlayerState (6, 5, 8, 128, "%DoRodiveUserData%\\keys.sf2", 3) } };
    base.inserts = { { .index = 2, .routes = { 4 } },
                     { .index = 4,
                       .slots = { { .index = 0, .pluginName = "Emitora", .state = emitoraState (3, 5, 6, 1) },
                                  { .index = 1, .pluginName = "Rurodi Scratcher",
                                    .state = scratcher::encodeDrState (scratcher::defaultValues(), "D:\\loop.wav", 2, true) },
                                  { .index = 2, .pluginName = "Rurodi Formula Controller", .state = formula::writeState (formulaState) } } },
                     { .index = 7, .routes = { 4 } } };

    std::mt19937 rng (4242);
    for (int round = 0; round < 3000; ++round)
    {
        auto file = base;
        auto& state = round % 4 == 0 ? file.channels[0].pluginState : file.inserts[1].slots[(size_t) (round % 4 - 1)].state;
        if (round % 3 == 0)
            state.resize (rng() % (state.size() + 1));
        for (int k = 0; k < 1 + round % 8 && ! state.empty(); ++k)
            state[rng() % state.size()] = (std::uint8_t) rng();

        FakeDisk disk;
        disk.files = { "/songs/demo/loop.wav" };
        const auto song = importLinked (file, linkedOptions (disk));
        const auto inserts = (int) song.mixer.size();
        for (int i = 0; i < inserts; ++i)
            for (const auto& slot : song.mixer[(size_t) i].effects)
            {
                EXPECT_TRUE (slot.sidechain == -1 || (slot.sidechain >= 1 && slot.sidechain < inserts && slot.sidechain != i));
                for (const auto send : { slot.sendTransient, slot.sendSustain })
                    EXPECT_TRUE (send == 0 || (send >= 1 && send < inserts && send != i));
                EXPECT_TRUE (slot.sample.empty() || slot.sample == "/songs/demo/loop.wav");
            }
        for (const auto& ch : song.channels)
            EXPECT_TRUE (ch.instrument != (std::uint8_t) InstrumentKind::soundfont || ch.modelParams.size() == (size_t) sf::numParams);
        if (HasFailure())
        {
            ADD_FAILURE() << "round " << round;
            return;
        }
    }
}

namespace
{
void putPitchChunk (DrpBytes& b, std::int32_t type, const std::string& data)
{
    putLe (b, (std::uint32_t) type, 4);
    putLe (b, (std::uint32_t) data.size(), 4);
    putLe (b, 0, 4);
    b.insert (b.end(), data.begin(), data.end());
}

/** A DR pitch-editor state: version, header, one track's XML naming its file, and a source path. */
DrpBytes pitchEditState (const std::string& source, const std::string& trackFile)
{
    DrpBytes b;
    putLe (b, 1, 4);
    std::string header;
    for (const std::int32_t w : { 1, 2, 4 })
        for (int i = 0; i < 4; ++i)
            header += (char) ((std::uint32_t) w >> (8 * i));
    putPitchChunk (b, 1, header);
    const std::string xml = "<Doc><Tracks><Trk_0 Type=\"Pitch\" FilePath=\"" + trackFile
                            + "\"><AudioObject OriginalFileLength=\"4800\"></AudioObject></Trk_0></Tracks></Doc>";
    std::string xmlChunk = "xyVC2!";
    for (int i = 0; i < 4; ++i)
        xmlChunk += (char) ((std::uint32_t) xml.size() >> (8 * i));
    xmlChunk += xml;
    putPitchChunk (b, 2, xmlChunk);
    if (! source.empty())
        putPitchChunk (b, 3, source);
    return b;
}
} // namespace

TEST (DrpEffectLinksImport, PitchEditSlotsFindTheirSample)
{
    const struct
    {
        const char* what;
        std::string source, trackFile;
        std::string expected;
        bool missing;
    } cases[] = {
        { "the source path first", "D:\\Takes\\vocal.wav", "C:\\other.wav", "/songs/demo/vocal.wav", false },
        { "then the track's file", "/nowhere/gone.wav", "%DoRodiveUserData%\\Takes\\lead.wav", "C:\\DR\\Takes\\lead.wav", false },
        { "neither: reported once", "/nowhere/gone.wav", "/nowhere/either.wav", "", true },
    };
    for (const auto& c : cases)
    {
        DrpFile file;
        file.inserts = { { .index = 2, .name = "Vox", .slots = { { .index = 0, .pluginName = "Tonovo", .state = pitchEditState (c.source, c.trackFile) } } } };
        FakeDisk disk;
        disk.files = { "/songs/demo/vocal.wav", "C:\\DR\\Takes\\lead.wav" };
        const auto song = importLinked (file, linkedOptions (disk));
        const auto* slot = firstSlotOfKind (song, 2, EffectKind::tonovo);
        ASSERT_NE (slot, nullptr) << c.what;
        EXPECT_EQ (slot->sample, c.expected) << c.what;
        EXPECT_EQ (disk.report.missingSamples, c.missing ? 1 : 0) << c.what;
        if (c.missing)
        {
            ASSERT_EQ (disk.report.missingSampleList.size(), 1u) << c.what;
            EXPECT_EQ (disk.report.missingSampleList[0].path, c.source) << c.what;
            EXPECT_EQ (disk.report.missingSampleList[0].users, std::vector<std::string> { "Vox: Tonovo" }) << c.what;
        }
    }
}

TEST (DrpEffectLinksImport, PortavoSidechainFollowsTheRoutes)
{
    // A version-8 state: 22 values, the flag byte, then source, stereo, send target and side-chain
    // input at two-byte steps past the flag.
    const auto portavoState = [] (std::int32_t sidechainInput) {
        DrpBytes b;
        putLe (b, 8, 4);
        for (int i = 0; i < 22; ++i)
            putLe (b, 0, 4);
        b.push_back (1);
        b.push_back (0);
        for (const std::int32_t word : { 2, 1, 0, sidechainInput })
            putLe (b, (std::uint32_t) word, 4);
        return b;
    };
    const std::pair<std::int32_t, std::int32_t> cases[] = { { 1, 2 }, { 2, 7 }, { 3, -1 }, { 0, -1 } };
    for (const auto& [input, expected] : cases)
    {
        DrpFile file;
        file.inserts = { { .index = 2, .routes = { 4 } },
                         { .index = 4, .slots = { { .index = 0, .pluginName = "Portavo", .state = portavoState (input) } } },
                         { .index = 7, .routes = { 4 } } };
        FakeDisk disk;
        const auto song = importLinked (file, linkedOptions (disk));
        const auto* slot = firstSlotOfKind (song, 4, EffectKind::drPortavo);
        ASSERT_NE (slot, nullptr) << input;
        EXPECT_EQ (slot->sidechain, expected) << input;
    }
}
