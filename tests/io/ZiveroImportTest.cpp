// DR Zivero and Dareri Zor channels become built-in channels when the installation's engine file
// of their model gives the tables.
#include "instruments/InstrumentKind.h"
#include "io/drp/DrpImport.h"
#include "tests/instruments/ZiveroFixtures.h"
#include "tests/io/DrpFakeDisk.h"
#include "tests/support/DrpFixture.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
using namespace test;

TEST (ZiveroImport, ChannelsOfEitherModelNeedTheirEngineFile)
{
    const auto& files = ZiveroEngineFiles::get();
    struct Case
    {
        const char* what;
        const char* plugin;
        std::vector<std::uint8_t> state;
        bool installed;
        InstrumentKind kind;
    };
    const Case cases[] = {
        { "classic", "Zivero", ziveroClassicState(), true, InstrumentKind::zivero },
        { "extended", "Dareri Zor", ziveroOxuState(), true, InstrumentKind::ziverooxu },
        { "extended state under the classic name", "Zivero", ziveroOxuState(), true, InstrumentKind::synth },
        { "classic state under the extended name", "Dareri Zor", ziveroClassicState(), true, InstrumentKind::synth },
        { "unreadable state", "Zivero", { 1, 2, 3 }, true, InstrumentKind::synth },
        { "no installation", "Zivero", ziveroClassicState(), false, InstrumentKind::synth },
    };
    for (const auto& c : cases)
    {
        DrpFile file;
        file.channels.push_back ({ .number = 0, .type = 2, .name = "Lead", .pluginName = c.plugin, .pluginState = c.state });
        FakeDisk disk;
        auto options = disk.options();
        if (c.installed)
        {
            options.installFolder = files.folder.getFullPathName().toStdString();
            options.fileExists = [] (const std::string& p) { return juce::File (p).existsAsFile(); };
        }
        const auto song = importDrp (drp::readProject (drpBytes (file), 0), options);
        ASSERT_EQ (song.channels.size(), 1u) << c.what;
        const auto& channel = song.channels[0];
        EXPECT_EQ (channel.instrument, (std::uint8_t) c.kind) << c.what;
        if (c.kind != InstrumentKind::synth)
        {
            EXPECT_EQ (channel.pluginState, c.state) << c.what;
            EXPECT_EQ (channel.sample, c.kind == InstrumentKind::ziverooxu ? files.oxu : files.zivero) << c.what;
            EXPECT_EQ (disk.report.converted.at (c.plugin), 1) << c.what;
        }
    }
}
} // namespace
} // namespace kelv
