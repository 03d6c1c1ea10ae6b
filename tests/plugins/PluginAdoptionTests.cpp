#include "instruments/Instrument.h"
#include "plugins/PluginHost.h"
#include "tests/support/TestPlugins.h"

#include "app/platform/Utf8Text.h"
#include "io/drp/DrpImport.h"
#include "tests/support/DrpFixture.h"

#include "model/PatchNode.h"
#include "model/Song.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv;
using testplugins::TestPluginFormat;

namespace
{
ForeignPlugin foreign (std::uint8_t format, const std::string& name, std::vector<std::uint8_t> state = {})
{
    ForeignPlugin f;
    f.format = format;
    f.name = name;
    f.state = std::move (state);
    return f;
}

EffectSlot pluginSlot (const ForeignPlugin& f)
{
    EffectSlot s;
    s.kind = 4;
    s.plugin.foreign = f;
    return s;
}

std::vector<std::string> lines (const juce::StringArray& a)
{
    std::vector<std::string> out;
    for (const auto& s : a)
        out.push_back (s.toStdString());
    return out;
}

struct AdoptionFixture : ::testing::Test
{
    AdoptionFixture()
    {
        host.formats.addFormat (new TestPluginFormat());
        host.knownPlugins.addType (TestPluginFormat::describe ("Test Sine"));
        host.knownPlugins.addType (TestPluginFormat::describe ("Test Gain"));
    }

    int adopt (Song& song)
    {
        return host.adoptDrPlugins (song, &missing, &found, &otherFormat, &builtIn);
    }

    PluginHost host { false };
    juce::StringArray missing, found, otherFormat, builtIn;
};
} // namespace

TEST_F (AdoptionFixture, ResolvesChannelsSlotsAndPatchersByName)
{
    Song song;
    song.mixer = makeMixerInserts (2);
    ChannelDef a, b, c, patcher;
    a.plugin.foreign = foreign (2, "TEST-SINE");
    b.plugin.foreign = foreign (1, "Missing Synth");
    c.plugin.foreign = foreign (2, "Test Sine", { 1, 2, 3 }); // a VST3 state the test format cannot take
    patcher.instrument = 41;
    PatchNode synthNode, fxNode;
    synthNode.kind = PatchNode::channelNode;
    synthNode.channel.plugin.foreign = foreign (2, "test sine");
    fxNode.effect = pluginSlot (foreign (2, "Gone Inside"));
    patcher.patcher.nodes = { synthNode, fxNode };
    song.channels = { a, b, c, patcher };
    const int bInstrument = song.channels[1].instrument;
    song.mixer[1].effects = { pluginSlot (foreign (2, "Gone FX")), pluginSlot (foreign (2, "test gain")),
                              pluginSlot (foreign (2, "Gone FX 2")) };

    EXPECT_EQ (adopt (song), 4);

    const auto sineId = TestPluginFormat::describe ("Test Sine").createIdentifierString().toStdString();
    EXPECT_EQ (song.channels[0].instrument, 7);
    EXPECT_EQ (song.channels[0].plugin.id, sineId);
    EXPECT_EQ (song.channels[0].plugin.name, "Test Sine");
    EXPECT_EQ (song.channels[1].instrument, bInstrument);
    EXPECT_EQ (song.channels[2].plugin.state, "");

    // The missing mixer slots are left out; the found one stays.
    ASSERT_EQ (song.mixer[1].effects.size(), 1u);
    EXPECT_EQ (song.mixer[1].effects[0].plugin.name, "Test Gain");

    // Inside the patcher the missing slot keeps its place.
    const auto& nodes = song.channels[3].patcher.nodes;
    EXPECT_EQ (nodes[0].channel.instrument, 7);
    EXPECT_EQ (nodes[0].channel.plugin.id, sineId);
    EXPECT_EQ (nodes[1].effect.kind, 4);

    // No reference visited still carries the stored record.
    for (const auto& ch : song.channels)
        EXPECT_EQ (ch.plugin.foreign.format, 0);
    EXPECT_EQ (nodes[1].effect.plugin.foreign.format, 0);

    EXPECT_EQ (lines (missing), (std::vector<std::string> { "Missing Synth", "Gone FX 2", "Gone FX", "Gone Inside" }));
    EXPECT_EQ (lines (found), (std::vector<std::string> { "TEST-SINE -> Test Sine (same name, other format)",
                                                          "Test Sine -> Test Sine (same name, other format)",
                                                          "test gain -> Test Gain (same name, other format)",
                                                          "test sine -> Test Sine (same name, other format)" }));
    EXPECT_EQ (lines (otherFormat), (std::vector<std::string> { "Test Sine" }));
    EXPECT_TRUE (builtIn.isEmpty());
}

TEST_F (AdoptionFixture, KindsDoNotCrossAndUnrecordedSongsStayAsTheyAre)
{
    Song song;
    song.mixer = makeMixerInserts (1);
    ChannelDef ch;
    ch.plugin.foreign = foreign (2, "Test Gain"); // an effect asked for as an instrument
    song.channels = { ch };
    const Song plain = [] {
        Song s;
        s.mixer = makeMixerInserts (1);
        s.channels.push_back (ChannelDef());
        return s;
    }();
    auto untouched = plain;

    EXPECT_EQ (adopt (song), 0);
    EXPECT_EQ (lines (missing), (std::vector<std::string> { "Test Gain" }));
    EXPECT_EQ (adopt (untouched), 0);
    EXPECT_EQ (untouched.channels, plain.channels);
    EXPECT_EQ (found.size(), 0);
}

TEST (PluginAdoption, StateSavedForTheSameFormatIsKept)
{
    // A format named like the stored one: a CLAP state drops its 4-byte header.
    PluginHost host (false);
    host.formats.addFormat (new TestPluginFormat ("CLAP"));
    host.knownPlugins.addType (TestPluginFormat::describe ("Test Sine", "CLAP"));

    std::vector<std::uint8_t> state { 9, 9, 9, 9 };
    const float level = 0.25f;
    state.resize (8);
    std::memcpy (state.data() + 4, &level, 4);

    Song song;
    ChannelDef ch;
    ch.plugin.foreign = foreign (3, "Test Sine", state);
    song.channels = { ch };
    juce::StringArray missing, found, otherFormat;
    EXPECT_EQ (host.adoptDrPlugins (song, &missing, &found, &otherFormat, nullptr), 1);
    EXPECT_EQ (lines (found), (std::vector<std::string> { "Test Sine -> Test Sine (same name)" }));
    EXPECT_TRUE (otherFormat.isEmpty());

    auto inst = host.makeInstrument (song.channels[0].plugin, 44100.0, nullptr);
    ASSERT_NE (inst, nullptr);
    EXPECT_FLOAT_EQ (inst->getParameter (0), 0.25f);

    // A state too short to hold anything after the header is dropped and reported.
    Song shortState;
    ch.plugin.foreign = foreign (3, "Test Sine", { 1, 2, 3, 4 });
    shortState.channels = { ch };
    otherFormat.clear();
    host.adoptDrPlugins (shortState, nullptr, nullptr, &otherFormat, nullptr);
    EXPECT_EQ (shortState.channels[0].plugin.state, "");
    EXPECT_EQ (lines (otherFormat), (std::vector<std::string> { "Test Sine" }));
}

TEST (PluginAdoption, MatchesByStoredFileBeforeName)
{
    PluginHost host (false);
    auto byFile = TestPluginFormat::describe ("Test Gain");
    byFile.name = "Another Name";
    byFile.fileOrIdentifier = "test:fx-module";
    host.knownPlugins.addType (byFile);

    auto stored = foreign (2, "Old Name");
    stored.file = "test:fx-module";
    juce::String reason;
    const auto match = host.findMatch (stored, false, &reason);
    ASSERT_TRUE (match.has_value());
    EXPECT_EQ (match->name, "Another Name");
    EXPECT_EQ (reason, "same file as in the project");

    EXPECT_FALSE (host.findMatch (foreign (2, ""), false, &reason).has_value());
    EXPECT_EQ (reason, "same file as in the project"); // untouched without a result
}

TEST (PluginAdoption, RandomAndTruncatedStoredStatesNeverBreakAdoption)
{
    juce::Random random (1234);
    for (const auto& [format, formatName] : { std::pair { 1, "VST" }, { 2, "VST3" }, { 3, "CLAP" } })
    {
        PluginHost host (false);
        host.formats.addFormat (new TestPluginFormat (formatName));
        host.knownPlugins.addType (TestPluginFormat::describe ("Test Sine", formatName));
        for (int round = 0; round < 200; ++round)
        {
            std::vector<std::uint8_t> bytes ((size_t) random.nextInt (300));
            for (auto& b : bytes)
                b = (std::uint8_t) random.nextInt (256);
            Song song;
            ChannelDef ch;
            ch.plugin.foreign = foreign ((std::uint8_t) format, "Test Sine", bytes);
            song.channels = { ch };
            juce::StringArray otherFormat;
            ASSERT_EQ (host.adoptDrPlugins (song, nullptr, nullptr, &otherFormat, nullptr), 1);

            // Whatever the bytes, the reference either carries a state the host can decode or
            // none, and then it is reported.
            const auto& state = song.channels[0].plugin.state;
            juce::MemoryBlock decoded;
            if (state.empty())
                EXPECT_EQ (otherFormat.size(), bytes.empty() ? 0 : 1);
            else
                EXPECT_TRUE (decoded.fromBase64Encoding (state));
            EXPECT_NE (host.makeInstrument (song.channels[0].plugin, 44100.0, nullptr), nullptr);
        }
    }
}

TEST (PluginAdoption, HostedPluginNameWithInvalidUtf8FromADrpFile)
{
    // A DRP file whose hosted plugin is named with a lone 0xFF: the name reaches JUCE's case
    // mapping when adoption normalises it, which once read past the end of its buffer.
    test::DrpFile file;
    file.channels.push_back ({ .number = 0, .type = 2, .name = "Lead", .pluginName = "Rurodi Wrapper",
                               .pluginState = test::drWrapperState ({ .name = "Test\xFFSine", .format = 2 }) });
    file.inserts.push_back ({ .index = 1, .slots = { { .index = 0, .pluginName = "Rurodi Wrapper",
                                                        .state = test::drWrapperState ({ .name = "Gain\xFF", .format = 2 }) } } });
    const auto bytes = test::drpBytes (file);
    const auto project = drp::readProject (bytes, 0);
    auto song = importDrp (project, {});
    ASSERT_EQ (song.channels.size(), 1u);
    EXPECT_EQ (song.channels[0].plugin.name, "Test\xEF\xBF\xBDSine");
    EXPECT_TRUE (isValidUtf8 (song.channels[0].plugin.foreign.name));
    ASSERT_GE (song.mixer.size(), 2u);
    ASSERT_EQ (song.mixer[1].effects.size(), 1u);
    EXPECT_TRUE (isValidUtf8 (song.mixer[1].effects[0].plugin.foreign.name));

    PluginHost host (false);
    host.formats.addFormat (new TestPluginFormat ("VST3"));
    host.knownPlugins.addType (TestPluginFormat::describe ("Test Sine", "VST3"));
    // Normalising keeps letters and digits only, so the damaged name still finds "Test Sine".
    juce::StringArray missing;
    EXPECT_EQ (host.adoptDrPlugins (song, &missing, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ (lines (missing).size(), 1u);
}
