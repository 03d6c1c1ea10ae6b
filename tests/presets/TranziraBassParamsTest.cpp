// The Darazadevo Zide parameters are read and written in the channel's state blob.
#include "model/ChannelDef.h"
#include "presets/natives/NativeParams.h"
#include "tests/instruments/TranziraBassFixtures.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
TEST (TranziraBassParams, RegistryReadsAndWritesTheStateBlob)
{
    ChannelDef c;
    c.instrument = (std::uint8_t) InstrumentKind::tranzirabass;
    c.pluginState = tranzirabasstest::makeBlob ({});
    ASSERT_NE (natives::findParamSpecByName (InstrumentKind::tranzirabass, "Step 16 accent"), nullptr);
    EXPECT_EQ (natives::findParamSpecByName (InstrumentKind::tranzirabass, "Cutoff")->number, 2);
    EXPECT_FLOAT_EQ (*natives::readParam (c, 2), 0.6f);
    ASSERT_TRUE (natives::writeParam (c, 2, 0.25f));
    EXPECT_FLOAT_EQ (*natives::readParam (c, 2), 0.25f);
    ASSERT_TRUE (natives::writeParam (c, 100, 8.0f));
    EXPECT_FLOAT_EQ (*natives::readParam (c, 100), 8.0f);
    c.pluginState = { 1, 2, 3 };
    EXPECT_FALSE (natives::readParam (c, 2).has_value());
    EXPECT_FALSE (natives::writeParam (c, 2, 0.5f));
}
} // namespace
} // namespace kelv
