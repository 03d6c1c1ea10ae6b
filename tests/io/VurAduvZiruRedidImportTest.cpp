// DR VurAduv and ZiruRedid Live channels become channels of the built-in engines when their
// states read; VurAduv also needs the installation's engine file, ZiruRedid Live keeps its path
// only when the file loads.
#include "instruments/InstrumentKind.h"
#include "io/drp/DrpImport.h"
#include "tests/instruments/vuraduv/VurAduvFixtures.h"
#include "tests/instruments/ziruredid/ZiruRedidFixtures.h"
#include "tests/io/DrpFakeDisk.h"
#include "tests/support/DrpFixture.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
using namespace test;

ChannelDef importedVurAduvOrZiruRedid (const char* plugin, const std::vector<std::uint8_t>& state, const std::string& installFolder)
{
    DrpFile file;
    file.channels.push_back ({ .number = 0, .type = 2, .name = "Bass", .pluginName = plugin, .pluginState = state });
    FakeDisk disk;
    auto options = disk.options();
    if (! installFolder.empty())
    {
        options.installFolder = installFolder;
        options.fileExists = [] (const std::string& p) { return juce::File (p).existsAsFile(); };
    }
    const auto song = importDrp (drp::readProject (drpBytes (file), 0), options);
    EXPECT_EQ (song.channels.size(), 1u);
    return song.channels.empty() ? ChannelDef {} : song.channels[0];
}

std::vector<std::uint8_t> vurAduvState (std::vector<std::int32_t> words)
{
    std::vector<std::uint8_t> b (4 * words.size());
    std::memcpy (b.data(), words.data(), b.size());
    return b;
}

TEST (VurAduvImport, ChannelsNeedTheStateAndALoadingEngineFile)
{
    const auto& engine = VurAduvEngineFiles::get();
    const struct
    {
        const char* what;
        const char* plugin;
        std::vector<std::uint8_t> state;
        bool installed;
        bool vuraduv;
    } cases[] = {
        { "version 1", "VurAduv", vurAduvState ({ 1, 100, 90000, -4 }), true, true },
        { "any letter case", "VURADUV", vurAduvState ({ 1, 5, 6, 7 }), true, true },
        { "version 2", "VurAduv", vurAduvState ({ 2, 5, 6, 7 }), true, false },
        { "short", "VurAduv", vurAduvState ({ 1, 5, 6 }), true, false },
        { "no installation", "VurAduv", vurAduvState ({ 1, 5, 6, 7 }), false, false },
    };
    for (const auto& c : cases)
    {
        const auto channel = importedVurAduvOrZiruRedid (c.plugin, c.state, c.installed ? engine.installFolder() : std::string());
        EXPECT_EQ (channel.instrument == (std::uint8_t) InstrumentKind::vuraduv, c.vuraduv) << c.what;
        if (c.vuraduv)
        {
            EXPECT_EQ (channel.sample, engine.path) << c.what;
            EXPECT_EQ (channel.modelParams.size(), 3u) << c.what;
        }
    }
    const auto clamped = importedVurAduvOrZiruRedid ("VurAduv", vurAduvState ({ 1, 100, 90000, -4 }), engine.installFolder());
    EXPECT_EQ (clamped.modelParams, (std::vector<float> { 100.0f, 65535.0f, 0.0f }));
}

TEST (ZiruRedidImport, StatesBecomeThePatchesAndTheFileIsKeptWhenItLoads)
{
    const auto& engine = ZiruRedidEngineFile::get();
    std::vector<std::int32_t> values ((size_t) ziruRedidBlockSize, 3);
    const auto state = ziruRedidState (3, values, 64);
    const auto installed = importedVurAduvOrZiruRedid ("Rurodi ZiruRedid Live", state, engine.installFolder());
    EXPECT_EQ (installed.instrument, (std::uint8_t) InstrumentKind::ziruredid);
    EXPECT_EQ (installed.sample, engine.path);
    ASSERT_EQ (installed.modelParams.size(), 4562u);
    EXPECT_EQ (installed.modelParams[4560], 64.0f);

    const auto bare = importedVurAduvOrZiruRedid ("Rurodi ZiruRedid Live", state, "");
    EXPECT_EQ (bare.instrument, (std::uint8_t) InstrumentKind::ziruredid);
    EXPECT_EQ (bare.sample, "") << "the patches play without waveforms";

    auto broken = state;
    broken.resize (broken.size() - 4);
    EXPECT_NE (importedVurAduvOrZiruRedid ("Rurodi ZiruRedid Live", broken, engine.installFolder()).instrument, (std::uint8_t) InstrumentKind::ziruredid);
}
} // namespace
} // namespace kelv
