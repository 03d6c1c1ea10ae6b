// The spectral generator's values reached through the native parameter registry.
#include "instruments/zare/ZareState.h"
#include "model/ChannelDef.h"
#include "presets/natives/NativeParams.h"
#include "tests/instruments/zare/ZareFixtures.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
TEST (ZareNativeParams, ReadAndWriteStoredValuesInTheChannelState)
{
    auto c = zaretest::zareChannel (zaretest::plainSpec());
    EXPECT_EQ (natives::readParam (c, 0), 128.0f);
    EXPECT_TRUE (natives::writeParam (c, 1, -30.0f)); // held to -24..24
    EXPECT_EQ (natives::readParam (c, 1), -24.0f);
    EXPECT_EQ ((std::int32_t) *zareParam (c.pluginState, 1), -24);
    EXPECT_TRUE (natives::writeParamNormalized (c, 65, 1.0f));
    EXPECT_EQ (natives::readParam (c, 65), 1.0f);
    EXPECT_EQ (natives::findParamSpec (InstrumentKind::zare, 63), nullptr);

    auto d = zaretest::zareChannel (zaretest::plainSpec(), InstrumentKind::dodarar);
    ASSERT_NE (natives::findParamSpec (InstrumentKind::dodarar, 63), nullptr);
    EXPECT_TRUE (natives::writeParam (d, 63, 250.0f));
    EXPECT_EQ (natives::readParam (d, 63), 250.0f);

    ChannelDef broken;
    broken.instrument = (std::uint8_t) InstrumentKind::zare;
    broken.pluginState = { 1, 2, 3 };
    EXPECT_FALSE (natives::readParam (broken, 0).has_value());
    EXPECT_FALSE (natives::writeParam (broken, 0, 1.0f));
}
} // namespace
} // namespace kelv
