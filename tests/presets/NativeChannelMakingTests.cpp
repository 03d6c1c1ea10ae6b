#include "instruments/redizivo/RedIzivoState.h"
#include "presets/natives/FactoryBanks.h"
#include "presets/natives/NativeChannels.h"
#include "tests/instruments/vuraduv/VurAduvFixtures.h"
#include "tests/presets/NativeFakeAccess.h"
#include "tests/support/DrpFixture.h"

#include "instruments/MidiOutState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace kelv
{
namespace
{
using IK = InstrumentKind;

const std::string generators = "/dr/Data/Patches/Plugin presets/Generators/";

std::vector<std::uint8_t> presetOf (const std::string& plugin, std::vector<std::uint8_t> state, int insert = -1)
{
    test::DrpFile file;
    file.channels.push_back ({ .number = 0, .type = 2, .name = "Preset", .pluginName = plugin, .pluginState = std::move (state), .insert = insert });
    return test::drpBytes (file);
}

TEST (NativeChannelMaking, WithoutAnInstallation)
{
    const auto access = test::noInstallation();
    const auto osc = natives::makeChannel (IK::threeosc, access);
    ASSERT_TRUE (osc.has_value());
    EXPECT_EQ (osc->name, "3d Oda");
    EXPECT_EQ (osc->instrument, (std::uint8_t) IK::threeosc);
    EXPECT_EQ (osc->mixer, 0);

    for (auto kind : { IK::ziveda, IK::vuraduv, IK::zare, IK::synth, IK::midiOut, IK::dodarar })
        EXPECT_FALSE (natives::makeChannel (kind, access).has_value()) << (int) kind;
    for (const auto& row : natives::instruments())
    {
        const auto made = natives::makeChannel (row.kind, access);
        EXPECT_EQ (made.has_value(), row.isAvailable (access)) << row.displayName;
        if (made)
        {
            EXPECT_EQ (made->instrument, (std::uint8_t) row.kind);
            EXPECT_EQ (made->name, row.displayName);
        }
    }
    EXPECT_FALSE (natives::dodararChannel (access).has_value());
}

TEST (NativeChannelMaking, DefaultPresetGivesTheSound)
{
    test::FakeDrInstallation dr;
    const auto state = redizivo::defaultState();
    dr.files[generators + "RedIzivo/Default.drst"] = presetOf ("RedIzivo", state, 7);
    const auto made = natives::makeChannel (IK::redizivo, dr.access());
    ASSERT_TRUE (made.has_value());
    EXPECT_EQ (made->instrument, (std::uint8_t) IK::redizivo);
    EXPECT_EQ (made->name, "RedIzivo");
    EXPECT_EQ (made->mixer, 0); // DO Rodive's insert is not taken over
    EXPECT_EQ (made->pluginState, state);
}

TEST (NativeChannelMaking, PresetsOfAnotherPluginFallBack)
{
    test::FakeDrInstallation dr;
    dr.files[generators + "Rurodi RI10/Other.drst"] = presetOf ("RedIzivo", redizivo::defaultState());
    dr.files[generators + "Zare/Other.drst"] = presetOf ("RedIzivo", redizivo::defaultState());
    const auto ri10 = natives::makeChannel (IK::ri10, dr.access());
    ASSERT_TRUE (ri10.has_value());
    EXPECT_EQ (ri10->instrument, (std::uint8_t) IK::ri10);
    ChannelDef initFm; // no usable DR preset: the first preset of the factory bank
    banks::factoryBank (IK::ri10).front().apply (initFm);
    EXPECT_EQ (ri10->pluginState, initFm.pluginState);
    EXPECT_FALSE (natives::makeChannel (IK::zare, dr.access()).has_value());
}

TEST (NativeChannelMaking, TriesAtMostSixtyPresets)
{
    test::FakeDrInstallation dr;
    for (int i = 1; i <= 61; ++i)
    {
        char name[32];
        std::snprintf (name, sizeof (name), "p%03d.drst", i);
        dr.files[generators + "Ziveda/" + name] = { 'x' };
    }
    EXPECT_FALSE (natives::makeChannel (IK::ziveda, dr.access()).has_value());
    EXPECT_EQ (dr.reads.size(), 60u);
    EXPECT_EQ (std::count (dr.reads.begin(), dr.reads.end(), generators + "Ziveda/p061.drst"), 0);
}

TEST (NativeChannelMaking, VurAduvTakesItsEngineFile)
{
    test::FakeDrInstallation dr;
    dr.files["/dr/Plugins/Rurodi/Generators/VurAduv/VurAduv_Eng_x64.dll"] = { 1, 2 };
    EXPECT_FALSE (natives::makeChannel (IK::vuraduv, dr.access()).has_value()) << "a file that does not load";

    const auto& engine = test::VurAduvEngineFiles::get();
    auto access = dr.access();
    access.installFolder = engine.installFolder();
    access.fileExists = [] (const std::string& path) { return juce::File (path).existsAsFile(); };
    const auto made = natives::makeChannel (IK::vuraduv, access);
    ASSERT_TRUE (made.has_value());
    EXPECT_EQ (made->sample, engine.path);
    EXPECT_EQ (made->modelParams, (std::vector<float> { 32767.0f, 32767.0f, 32767.0f }));
    EXPECT_TRUE (dr.reads.empty()); // no preset is read for it
}

TEST (NativeChannelMaking, ApplyingAPresetKeepsTheChannel)
{
    test::FakeDrInstallation dr;
    auto state = redizivo::defaultState();
    ASSERT_TRUE (redizivo::setStateRow (state, 0, 1234));
    const std::string path = "/presets/Bright.drst";
    dr.files[path] = presetOf ("RedIzivo", state);
    dr.files["/presets/Other.drst"] = presetOf ("Rezuvir", { 1, 2, 3 });

    ChannelDef mine;
    mine.instrument = (std::uint8_t) IK::redizivo;
    mine.name = "Mine";
    mine.mixer = 4;
    mine.volume = 0.5f;
    mine.pluginState = redizivo::defaultState();
    const auto kept = natives::applyDrPreset (mine, path, "", dr.access());
    ASSERT_TRUE (kept.has_value());
    EXPECT_EQ (kept->name, "Mine");
    EXPECT_EQ (kept->mixer, 4);
    EXPECT_EQ (kept->volume, 0.5f);
    EXPECT_EQ (kept->instanceId, mine.instanceId);
    EXPECT_EQ (kept->pluginState, state);
    EXPECT_EQ (natives::applyDrPreset (mine, path, "Bright", dr.access())->name, "Bright");

    for (const std::string bad : { "/presets/Other.drst", "/presets/missing.drst", "" })
        EXPECT_FALSE (natives::applyDrPreset (mine, bad, "x", dr.access()).has_value()) << bad;
    ChannelDef plain;
    EXPECT_FALSE (natives::applyDrPreset (plain, path, "", dr.access()).has_value());
}

TEST (NativeChannelMaking, MidiOutPresetsKeepTheChannelsRouting)
{
    test::FakeDrInstallation dr;
    auto preset = midiout::defaultState();
    preset.channel = 9;
    preset.port = 200;
    preset.patch = 42;
    dr.files["/presets/Synth.drst"] = midiout::writeDrst (preset);
    dr.files["/presets/Bad.drst"] = { 'x' };

    auto own = midiout::defaultState();
    own.channel = 3;
    own.port = 7;
    ChannelDef mine;
    mine.instrument = (std::uint8_t) IK::midiOut;
    mine.name = "Out";
    mine.pluginState = midiout::encodeState (own);
    const auto applied = natives::applyDrPreset (mine, "/presets/Synth.drst", "", dr.access());
    ASSERT_TRUE (applied.has_value());
    const auto state = midiout::decodeState (applied->pluginState);
    EXPECT_EQ (state.channel, 3);
    EXPECT_EQ (state.port, 7);
    EXPECT_EQ (state.patch, 42);
    EXPECT_EQ (applied->name, "Out");
    EXPECT_FALSE (natives::applyDrPreset (mine, "/presets/Bad.drst", "x", dr.access()).has_value());
    EXPECT_FALSE (natives::applyDrPreset (mine, "", "x", dr.access()).has_value());
}

TEST (NativeChannelMaking, DamagedPresetFilesGiveNothing)
{
    test::FakeDrInstallation dr;
    const auto good = presetOf ("RedIzivo", redizivo::defaultState());
    const std::string path = generators + "RedIzivo/x.drst";
    std::mt19937 rng (103);
    for (int round = 0; round < 300; ++round)
    {
        auto bytes = good;
        if (round % 3 == 0)
            bytes.resize (rng() % bytes.size());
        else if (round % 3 == 1)
            for (int k = 0; k < 6; ++k)
                bytes[rng() % bytes.size()] = (std::uint8_t) rng();
        else
            for (auto& b : bytes)
                b = (std::uint8_t) rng();
        dr.files[path] = bytes;
        const auto channel = natives::channelFromPreset (IK::redizivo, path, dr.access());
        if (channel)
            EXPECT_EQ (channel->instrument, (std::uint8_t) IK::redizivo);
    }
}

TEST (NativeChannelMaking, RenderTestProjectWithoutDodarar)
{
    test::FakeDrInstallation dr;
    dr.files["/dr/Data/System/Render tests/Dodarar.drp"] = presetOf ("RedIzivo", redizivo::defaultState());
    EXPECT_FALSE (natives::dodararChannel (dr.access()).has_value());
}
} // namespace
} // namespace kelv
