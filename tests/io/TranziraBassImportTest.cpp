// DR Darazadevo Zide channels become built-in channels when the installation's engine file gives
// the waves.
#include "instruments/InstrumentKind.h"
#include "io/drp/DrpImport.h"
#include "tests/instruments/TranziraBassFixtures.h"
#include "tests/io/DrpFakeDisk.h"
#include "tests/support/DrpFixture.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
using namespace test;

TEST (TranziraBassImport, ChannelsNeedAReadableStateAndTheEngineFile)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("darazadevo-install", "");
    const auto dll = folder.getChildFile ("Plugins/Rurodi/Generators/Darazadevo Zide/engine_x64.dll");
    dll.getParentDirectory().createDirectory();
    const auto bytes = tranzirabasstest::engineFileBytes();
    dll.replaceWithData (bytes.data(), bytes.size());
    const auto good = tranzirabasstest::makeBlob ({});
    struct Case
    {
        const char* what;
        const char* plugin;
        std::vector<std::uint8_t> state;
        bool installed;
        InstrumentKind kind;
    };
    const Case cases[] = {
        { "installed", "Darazadevo Zide", good, true, InstrumentKind::tranzirabass },
        { "name in other case", "DARAZADEVO ZIDE", good, true, InstrumentKind::tranzirabass },
        { "unreadable state", "Darazadevo Zide", { 1, 0, 0, 0, 2 }, true, InstrumentKind::synth },
        { "no installation", "Darazadevo Zide", good, false, InstrumentKind::synth },
    };
    for (const auto& c : cases)
    {
        DrpFile file;
        file.channels.push_back ({ .number = 0, .type = 2, .name = "Bass", .pluginName = c.plugin, .pluginState = c.state });
        FakeDisk disk;
        auto options = disk.options();
        if (c.installed)
            options.installFolder = folder.getFullPathName().toStdString();
        const auto song = importDrp (drp::readProject (drpBytes (file), 0), options);
        ASSERT_EQ (song.channels.size(), 1u) << c.what;
        const auto& channel = song.channels[0];
        EXPECT_EQ (channel.instrument, (std::uint8_t) c.kind) << c.what;
        if (c.kind == InstrumentKind::tranzirabass)
        {
            EXPECT_EQ (channel.pluginState, c.state) << c.what;
            EXPECT_EQ (channel.sample, dll.getFullPathName().toStdString()) << c.what;
            EXPECT_EQ (disk.report.converted.at (c.plugin), 1) << c.what;
        }
    }
    folder.deleteRecursively();
}
} // namespace
} // namespace kelv
