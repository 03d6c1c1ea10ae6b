// The drum controls of the Zevev Avez and DizaVuzu channels read and write their stored states.
#include "instruments/InstrumentKind.h"
#include "instruments/drgen/dizavuzu/DizaVuzuState.h"
#include "instruments/drgen/zurikick/ZuriKickState.h"
#include "model/ChannelDef.h"
#include "presets/banks/DrumControls.h"
#include "tests/instruments/drgen/DizaVuzuFixture.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
TEST (DrGenDrumControls, KickAndDrumValuesLiveInTheirStates)
{
    ChannelDef kick;
    kick.instrument = (std::uint8_t) InstrumentKind::zurikick;
    kick.pluginState.assign (28, 0);
    const auto& kickControls = drumcontrols::controlsFor (InstrumentKind::zurikick);
    ASSERT_EQ (kickControls.size(), 6u);
    EXPECT_TRUE (drumcontrols::writeControl (kick, kickControls[0], 4000.0f, 0)); // held to 3600
    EXPECT_EQ (zuriKickParam (kick.pluginState, 0), 3600);
    EXPECT_EQ (drumcontrols::readControl (kick, kickControls[0], 0), 3600.0f);
    kick.pluginState.resize (27);
    EXPECT_FALSE (drumcontrols::readControl (kick, kickControls[0], 0).has_value());

    // The parameter registry hands over floats: the kick stores them rounded half away from zero.
    kick.pluginState.assign (28, 0);
    const auto registry = drumcontrols::nativeParams (InstrumentKind::zurikick);
    const auto& specs = *registry.specs;
    ASSERT_EQ (specs.size(), 6u);
    for (auto [value, stored] : { std::pair { 2.5f, 3 }, std::pair { -2.5f, -3 }, std::pair { 2.49f, 2 }, std::pair { -0.6f, -1 },
                                  std::pair { 1.0e12f, 2147483647 } })
    {
        ASSERT_TRUE (registry.write (kick, specs[1], value));
        EXPECT_EQ (zuriKickParam (kick.pluginState, 1u), stored) << value;
    }

    ChannelDef drum;
    drum.instrument = (std::uint8_t) InstrumentKind::dizavuzu;
    drum.pluginState = drgentest::dizaVuzuTestState (drgentest::dizaVuzuTone());
    const auto& drumControls = drumcontrols::controlsFor (InstrumentKind::dizavuzu);
    ASSERT_EQ (drumControls.size(), 23u);
    EXPECT_EQ (drumcontrols::readControl (drum, drumControls[6], 0), 0.5f);
    EXPECT_TRUE (drumcontrols::writeControl (drum, drumControls[22], 0.25f, 0));
    DizaVuzuStateRecord record;
    ASSERT_TRUE (readDizaVuzuState (drum.pluginState, record));
    EXPECT_EQ (record.params[22], 0.25f);
    drgentest::storeFloat (drum.pluginState, 1292, std::nanf (""));
    EXPECT_FALSE (drumcontrols::readControl (drum, drumControls[0], 0).has_value());
}
} // namespace
} // namespace kelv
