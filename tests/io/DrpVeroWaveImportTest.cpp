// DR projects with VeroWave channels open as VeroWave channels.
#include "DrpFakeDisk.h"
#include "instruments/InstrumentKind.h"
#include "io/drp/DrpImport.h"
#include "tests/instruments/verowave/VeroWaveFixtures.h"
#include "tests/support/DrpFixture.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
using namespace test;

/** A VeroWave state of one zone holding 10 embedded 16-bit frames, and one naming a file. */
std::vector<std::uint8_t> embeddedState()
{
    auto zone = vwtest::playingZone (10);
    for (int i = 0; i < 10 + 512; ++i)
        vwtest::putU (zone.embeddedData, (std::uint16_t) (i >= 256 && i < 266 ? 1000 * (i - 255) : 0), 2);
    return vwtest::stateBytes ({ vwtest::programOf ({ zone }) });
}

TEST (DrpVeroWaveImport, ChannelsKeepTheirStateAndPlayTheirSamples)
{
    FakeDisk disk;
    disk.files.insert ("/songs/demo/piano.wav");
    auto named = vwtest::playingZone (100);
    named.samplePath = "C:\\Old\\piano.wav";

    DrpFile file;
    file.channels.push_back ({ .number = 0, .type = 2, .name = "Pad", .pluginName = "VeroWave", .pluginState = embeddedState() });
    file.channels.push_back ({ .number = 1, .type = 2, .name = "Keys", .pluginName = "VeroWave",
                               .pluginState = vwtest::stateBytes ({ vwtest::programOf ({ named }) }) });
    file.channels.push_back ({ .number = 2, .type = 2, .name = "Bad", .pluginName = "VeroWave", .pluginState = { 35, 0, 0, 0 } });
    file.channels.push_back ({ .number = 3, .type = 2, .name = "Other", .pluginName = "verowave", .pluginState = embeddedState() });

    auto options = disk.options();
    std::vector<std::pair<std::string, std::size_t>> written;
    options.writeEmbeddedSample = [&written] (const std::vector<std::uint8_t>& wav, const std::string& name) {
        written.emplace_back (name, wav.size());
        return "/data/drp-embedded/" + name + "-1.wav";
    };
    options.readFile = [] (const std::string&) { return std::vector<std::uint8_t> {}; };
    const auto song = importDrp (drp::readProject (drpBytes (file), 0), options);
    ASSERT_EQ (song.channels.size(), 4u);

    const auto& pad = song.channels[0];
    EXPECT_EQ (pad.instrument, (int) InstrumentKind::verowave);
    EXPECT_EQ (pad.pluginState, embeddedState());
    ASSERT_EQ (pad.zones.size(), 1u);
    EXPECT_EQ (pad.zones[0].sample, "/data/drp-embedded/Pad 1-1.wav");
    ASSERT_EQ (written.size(), 1u);
    EXPECT_EQ (written[0].second, 44u + 20u);

    const auto& keys = song.channels[1];
    EXPECT_EQ (keys.instrument, (int) InstrumentKind::verowave);
    ASSERT_EQ (keys.zones.size(), 1u);
    EXPECT_EQ (keys.zones[0].sample, "/songs/demo/piano.wav");

    // A state that does not read, or another plugin name, is left to the other conversions.
    EXPECT_NE (song.channels[2].instrument, (int) InstrumentKind::verowave);
    EXPECT_NE (song.channels[3].instrument, (int) InstrumentKind::verowave);
    EXPECT_EQ (disk.report.converted.count ("VeroWave"), 1u);
}
} // namespace
} // namespace kelv
