// DR DO Vidori channels become Vayler channels when their state reads and the installation's
// engine file gives the tables.
#include "instruments/InstrumentKind.h"
#include "io/drp/DrpImport.h"
#include "tests/instruments/vayler/VaylerFixtures.h"
#include "tests/io/DrpFakeDisk.h"
#include "tests/support/DrpFixture.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
using namespace test;

TEST (VaylerImport, ChannelsNeedAValidStateAndTheEngineFile)
{
    const auto& engine = VaylerEngineFile::get();
    const struct
    {
        const char* what;
        const char* plugin;
        std::vector<std::uint8_t> state;
        bool installed;
        bool vayler;
    } cases[] = {
        { "version 1", "DO Vidori", vaylerState(), true, true },
        { "version 0, any letter case", "do VIDORI", vaylerState ({}, 0), true, true },
        { "one byte short", "DO Vidori", [] { auto b = vaylerState(); b.pop_back(); return b; }(), true, false },
        { "no installation", "DO Vidori", vaylerState(), false, false },
        { "another generator", "DO Vidorix", vaylerState(), true, false },
    };
    for (const auto& c : cases)
    {
        DrpFile file;
        file.channels.push_back ({ .number = 0, .type = 2, .name = "Guitar", .pluginName = c.plugin, .pluginState = c.state });
        FakeDisk disk;
        auto options = disk.options();
        if (c.installed)
        {
            options.installFolder = engine.scratch.folder.getFullPathName().toStdString();
            options.fileExists = [] (const std::string& p) { return juce::File (p).existsAsFile(); };
        }
        const auto song = importDrp (drp::readProject (drpBytes (file), 0), options);
        ASSERT_EQ (song.channels.size(), 1u) << c.what;
        const auto& channel = song.channels[0];
        EXPECT_EQ (channel.instrument == (std::uint8_t) InstrumentKind::vayler, c.vayler) << c.what;
        if (c.vayler)
        {
            EXPECT_EQ (channel.pluginState, c.state) << c.what;
            EXPECT_EQ (channel.sample, engine.path) << c.what;
            EXPECT_EQ (channel.modelParams, std::vector<float> { 0.0f }) << c.what;
        }
    }
}
} // namespace
} // namespace kelv
