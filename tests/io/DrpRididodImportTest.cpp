// A DR Rididod channel with readable parameters becomes the built-in drum with its 38 values;
// a state that does not read leaves the channel to the other conversions.
#include "instruments/InstrumentKind.h"
#include "io/drp/DrpImport.h"
#include "tests/io/DrpFakeDisk.h"
#include "tests/support/DrpFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kelv
{
TEST (DrpRididodImport, ReadableStatesPlayOnTheBuiltInDrum)
{
    std::vector<float> params (38);
    for (size_t i = 0; i < params.size(); ++i)
        params[i] = 0.025f * (float) i;
    std::vector<std::uint8_t> state (292, 0);
    const std::uint32_t tags[2] = { 0x44525353u, 0x444D5033u };
    std::memcpy (state.data(), &tags[0], 4);
    std::memcpy (state.data() + 8, &tags[1], 4);
    std::memcpy (state.data() + 140, params.data(), 38 * 4);
    auto cut = state;
    cut.resize (291);

    test::DrpFile file;
    file.channels.push_back ({ .number = 0, .type = 2, .name = "Tom", .pluginName = "Rididod", .pluginState = state });
    file.channels.push_back ({ .number = 1, .type = 2, .name = "Cut", .pluginName = "Rididod", .pluginState = cut });
    test::FakeDisk disk;
    const auto song = importDrp (drp::readProject (test::drpBytes (file), 0), disk.options());
    ASSERT_EQ (song.channels.size(), 2u);
    EXPECT_EQ (song.channels[0].instrument, (std::uint8_t) InstrumentKind::rididod);
    EXPECT_EQ (song.channels[0].modelParams, params);
    EXPECT_EQ (disk.report.converted.at ("Rididod"), 1);
    EXPECT_NE (song.channels[1].instrument, (std::uint8_t) InstrumentKind::rididod);
}
} // namespace kelv
