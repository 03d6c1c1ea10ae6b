// DR channels of the spectral generator and its Magic Dust variant become channels of the
// built-in engine: Zare states upgraded to the current layout, the variant's data file found.
#include "instruments/InstrumentKind.h"
#include "instruments/zare/ZareState.h"
#include "io/drp/DrpImport.h"
#include "tests/instruments/zare/ZareFixtures.h"
#include "tests/io/DrpFakeDisk.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
using namespace zaretest;

drp::Channel zareDrChannel (const std::string& plugin, std::vector<std::uint8_t> state, int number)
{
    drp::Channel c;
    c.number = number;
    c.type = 2;
    c.name = plugin;
    c.pluginName = plugin;
    c.pluginState = std::move (state);
    return c;
}

std::vector<std::uint8_t> oldZareState()
{
    auto spec = plainSpec();
    spec.versionWord = 10;
    auto body = writeBody (spec);
    body.erase (body.begin() + 248, body.begin() + 256); // the version 10 block is 248 bytes
    return storeBody (10, body);
}

TEST (ZareDrImport, StatesBecomeZareAndDodararChannels)
{
    test::FakeDisk disk;
    disk.files = { "/dr/Plugins/Rurodi/Generators/Dodarar/Data/VDZ.dat" };
    auto options = disk.options();
    options.installFolder = "/dr";

    auto variant = plainSpec();
    variant.dodarar = true;
    variant.params[63] = 500;
    drp::Project project;
    project.channels.push_back (zareDrChannel ("Zare", oldZareState(), 0));
    project.channels.push_back (zareDrChannel ("Dodarar", writeState (variant), 1));
    project.channels.push_back (zareDrChannel ("Zare", std::vector<std::uint8_t> (40, 7), 2));
    const auto song = importDrp (project, options);
    ASSERT_EQ (song.channels.size(), 3u);

    const auto& z = song.channels[0];
    EXPECT_EQ (z.instrument, (std::uint8_t) InstrumentKind::zare);
    ASSERT_GE (z.pluginState.size(), 8u);
    EXPECT_EQ (z.pluginState[0], 14); // upgraded on import
    EXPECT_EQ (zareParam (z.pluginState, 63), 430u);
    EXPECT_EQ (zareParam (z.pluginState, 0), 128u);

    const auto& d = song.channels[1];
    EXPECT_EQ (d.instrument, (std::uint8_t) InstrumentKind::dodarar);
    EXPECT_EQ (d.pluginState, writeState (variant)); // kept as saved
    EXPECT_EQ (d.sample, "/dr/Plugins/Rurodi/Generators/Dodarar/Data/VDZ.dat");
    EXPECT_EQ (disk.report.unsupported.count ("Dodarar: Magic Dust (VDZ.dat not found)"), 0u);

    EXPECT_NE (song.channels[2].instrument, (std::uint8_t) InstrumentKind::zare);
}

TEST (ZareDrImport, AMissingMagicDustFileIsReportedOnlyWhenTheStateUsesIt)
{
    for (int amount : { 0, 1 })
    {
        test::FakeDisk disk;
        auto options = disk.options();
        options.installFolder = "/dr";
        auto variant = plainSpec();
        variant.dodarar = true;
        variant.params[63] = amount;
        drp::Project project;
        project.channels.push_back (zareDrChannel ("Dodarar", writeState (variant), 0));
        const auto song = importDrp (project, options);
        ASSERT_EQ (song.channels.size(), 1u);
        EXPECT_EQ (song.channels[0].instrument, (std::uint8_t) InstrumentKind::dodarar);
        EXPECT_TRUE (song.channels[0].sample.empty());
        EXPECT_EQ (disk.report.unsupported.count ("Dodarar: Magic Dust (VDZ.dat not found)"), (size_t) amount);
    }
}
} // namespace
} // namespace kelv
