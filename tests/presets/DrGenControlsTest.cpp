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
