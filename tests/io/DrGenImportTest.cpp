// DR channels of Zevev Avez, RI10, VivuRirer and DizaVuzu become channels of the built-in twins.
#include "instruments/InstrumentKind.h"
#include "instruments/drgen/dizavuzu/DizaVuzuState.h"
#include "instruments/drgen/ri10/Ri10State.h"
#include "instruments/drgen/vivurirer/VivuRirerState.h"
#include "instruments/drgen/zurikick/ZuriKickState.h"
#include "io/drp/DrpImport.h"
#include "tests/instruments/drgen/DizaVuzuFixture.h"
#include "tests/instruments/drgen/VivuRirerFixture.h"
#include "tests/instruments/morvane/MorvaneFixture.h"
#include "tests/io/DrpFakeDisk.h"
#include "tests/instruments/vexic/VexicFixtures.h"
#include "instruments/vendorfile/VendorFile.h"
#include "io/drp/DrPaths.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
using namespace drgentest;

drp::Channel drGenerator (const std::string& plugin, std::vector<std::uint8_t> state, int number)
{
    drp::Channel c;
    c.number = number;
    c.type = 2;
    c.name = plugin;
    c.pluginName = plugin;
    c.pluginState = std::move (state);
    return c;
}

std::vector<std::uint8_t> drRi10State (std::int32_t attack)
{
    std::vector<std::uint8_t> s (92, 0);
    s[0] = 1;
    setRi10Param (s, 0, attack);
    return s;
}

TEST (DrGenImport, GeneratorChannelsKeepTheirStatesAndFindTheirData)
{
    test::FakeDisk disk;
    disk.files = { "/dr/Plugins/Rurodi/Generators/DizaVuzu/sounddata", "/dr/Plugins/Rurodi/Generators/Vivurirer/oscdata.dat" };
    auto options = disk.options();
    options.installFolder = "/dr";

    drp::Project project;
    std::vector<std::uint8_t> kick (28, 0);
    setZuriKickParam (kick, 0, 600);
    auto kickChannel = drGenerator ("Zevev Avez", kick, 0);
    for (auto& e : kickChannel.envelopes)
    {
        e.rawLength = 68;
        e.raw.fill (0);
        e.raw[8] = 99;
    }
    kickChannel.filterModX = 200;
    project.channels.push_back (kickChannel);
    auto fm = drGenerator ("Rurodi RI10", drRi10State (1234), 1);
    fm.filterModY = 40;
    project.channels.push_back (fm);
    project.channels.push_back (drGenerator ("VivuRirer", vivuRirerTestState ({ { 5, 0.5f } }), 2));
    project.channels.push_back (drGenerator ("DizaVuzu", dizaVuzuTestState (dizaVuzuTone(), "C:\\x\\Noise Samples\\gone.wav"), 3));
    project.channels.push_back (drGenerator ("DizaVuzu", std::vector<std::uint8_t> (100, 0), 4));
    project.channels.push_back (drGenerator ("Zevev Avez", std::vector<std::uint8_t> (20, 0), 5));
    const auto song = importDrp (project, options);
    ASSERT_EQ (song.channels.size(), 6u);

    const auto& k = song.channels[0];
    EXPECT_EQ (k.instrument, (std::uint8_t) InstrumentKind::zurikick);
    ASSERT_EQ (k.pluginState.size(), 400u);
    EXPECT_EQ (zuriKickParam (k.pluginState, 0), 600);
    EXPECT_EQ (zuriKickEnvelopeBlock (k.pluginState)[8], 99);
    EXPECT_EQ (zuriKickEnvelopeBlock (k.pluginState)[348], 200);

    const auto& r = song.channels[1];
    EXPECT_EQ (r.instrument, (std::uint8_t) InstrumentKind::ri10);
    ASSERT_EQ (r.pluginState.size(), 460u);
    EXPECT_EQ (ri10Param (r.pluginState, 0), 1234);
    EXPECT_EQ (r.pluginState[96 + 352], 40);
    EXPECT_EQ (r.pluginState[96 + 68], 4); // the default volume record where none was saved

    const auto& v = song.channels[2];
    EXPECT_EQ (v.instrument, (std::uint8_t) InstrumentKind::vivurirer);
    EXPECT_EQ (v.sample, "/dr/Plugins/Rurodi/Generators/Vivurirer/oscdata.dat");
    EXPECT_EQ (parseVivuRirerState (v.pluginState).params[5], 0.5f);

    const auto& d = song.channels[3];
    EXPECT_EQ (d.instrument, (std::uint8_t) InstrumentKind::dizavuzu);
    EXPECT_EQ (d.sample, "/dr/Plugins/Rurodi/Generators/DizaVuzu");
    EXPECT_EQ (disk.report.unsupported.at ("DizaVuzu noise sample (not found)"), 1);

    EXPECT_NE (song.channels[4].instrument, (std::uint8_t) InstrumentKind::dizavuzu);
    EXPECT_NE (song.channels[5].instrument, (std::uint8_t) InstrumentKind::zurikick);
    for (const char* name : { "Zevev Avez", "Rurodi RI10", "VivuRirer" })
        EXPECT_EQ (disk.report.converted.at (name), 1) << name;
    EXPECT_EQ (disk.report.converted.at ("DizaVuzu"), 1);
}

TEST (DrGenImport, DizizEdazevaveStatesPlayWithTheSpectraTheyNeed)
{
    const auto install = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vexic-install-" + juce::Uuid().toString());
    test::FakeDisk disk;
    auto options = disk.options();
    options.installFolder = install.getFullPathName().toStdString();
    const auto path = expandDrPathVariables (vexic::engineFileDrPath(), options);
    auto slashed = path;
    std::replace (slashed.begin(), slashed.end(), '\\', '/');
    vexictest::SpectraFile engineFile ({ { 0, 1, 0, 0 } }, 8192, 0, juce::File (slashed));
    ASSERT_TRUE (vexic::loadBuiltinSpectra (path, engineFile.layout)->loaded);

    const auto builtIn = vexictest::stateWith ({ { 306, 5.0f } });
    const auto plain = vexic::defaultDrState();
    drp::Project project;
    project.channels.push_back (drGenerator ("Diziz Edazevave", builtIn, 0));
    project.channels.push_back (drGenerator ("Diziz Edazevave", plain, 1));
    project.channels.push_back (drGenerator ("Diziz Edazevave", std::vector<std::uint8_t> (9627, 0), 2));

    struct Case
    {
        bool installed;
        std::array<bool, 3> vexic;
    };
    for (const auto& c : { Case { true, { true, true, false } }, Case { false, { false, true, false } } })
    {
        disk.files.clear();
        if (c.installed)
            disk.files.insert (path);
        auto o = disk.options();
        o.installFolder = options.installFolder;
        const auto song = importDrp (project, o);
        ASSERT_EQ (song.channels.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
        {
            const auto& ch = song.channels[i];
            EXPECT_EQ (ch.instrument == (std::uint8_t) InstrumentKind::vexic, c.vexic[i]) << i << c.installed;
            if (c.vexic[i])
            {
                EXPECT_EQ (ch.pluginState, project.channels[i].pluginState);
                EXPECT_EQ (ch.sample, c.installed ? path : std::string()) << i;
            }
        }
    }
    install.deleteRecursively();
}

TEST (DrGenImport, WithoutAnInstallationTheDataBoundGeneratorsStayUnconverted)
{
    test::FakeDisk disk;
    drp::Project project;
    project.channels.push_back (drGenerator ("VivuRirer", vivuRirerTestState ({}), 0));
    project.channels.push_back (drGenerator ("DizaVuzu", dizaVuzuTestState (dizaVuzuTone()), 1));
    const auto song = importDrp (project, disk.options());
    ASSERT_EQ (song.channels.size(), 2u);
    EXPECT_NE (song.channels[0].instrument, (std::uint8_t) InstrumentKind::vivurirer);
    EXPECT_NE (song.channels[1].instrument, (std::uint8_t) InstrumentKind::dizavuzu);
}
TEST (DrGenImport, DivuriruStatesPlayAsTheyAreAndFindTheirNoiseSample)
{
    test::FakeDisk disk;
    disk.files = { "/dr/Plugins/Rurodi/Generators/Divuriru/Noise Samples/Breath.wav" };
    auto options = disk.options();
    options.installFolder = "/dr";
    const auto withNoise = [] (const std::string& name) {
        auto patch = morvanetest::plainPatch();
        patch.noiseSampleName = name;
        return morvanetest::writeState (patch);
    };
    drp::Project project;
    project.channels.push_back (drGenerator ("Divuriru", withNoise ("Breath.wav"), 0));
    project.channels.push_back (drGenerator ("Divuriru", withNoise ("Gone.wav"), 1));
    project.channels.push_back (drGenerator ("Divuriru", withNoise ("..\\..\\Breath.wav"), 2));
    project.channels.push_back (drGenerator ("Divuriru", withNoise (""), 3));
    project.channels.push_back (drGenerator ("Divuriru", std::vector<std::uint8_t> (64, 1), 4));
    const auto song = importDrp (project, options);
    ASSERT_EQ (song.channels.size(), 5u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (song.channels[i].instrument, (std::uint8_t) InstrumentKind::morvane) << i;
        EXPECT_EQ (song.channels[i].pluginState, project.channels[i].pluginState) << i;
    }
    EXPECT_EQ (song.channels[0].sample, "/dr/Plugins/Rurodi/Generators/Divuriru/Noise Samples/Breath.wav");
    EXPECT_EQ (song.channels[1].sample, "");
    EXPECT_EQ (song.channels[2].sample, "") << "a name that climbs out of the folder is not followed";
    EXPECT_EQ (song.channels[3].sample, "");
    EXPECT_EQ (disk.report.unsupported.at ("Divuriru noise sample (not found)"), 2);
    EXPECT_NE (song.channels[4].instrument, (std::uint8_t) InstrumentKind::morvane) << "an unreadable state takes the fallback";
}

} // namespace
} // namespace kelv
