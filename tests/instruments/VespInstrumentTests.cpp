// Vida channels: silent whatever they are sent, and their stored state stays as imported.
#include "instruments/InstrumentFactory.h"
#include "instruments/InstrumentKind.h"
#include "instruments/VespInstrument.h"
#include "model/ChannelDef.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
TEST (VespInstrument, SilentWhateverItReceivesAndLeavesTheStateAlone)
{
    auto inst = createInstrument (InstrumentKind::vesp, nullptr);
    ASSERT_NE (dynamic_cast<VespInstrument*> (inst.get()), nullptr);
    ChannelDef c;
    c.instrument = (std::uint8_t) InstrumentKind::vesp;
    c.pluginState = { 1, 2, 3, 250, 0, 7 };
    const auto kept = c.pluginState;
    inst->prepare (48000.0);
    inst->configure (c, 120.0);
    EXPECT_TRUE (inst->isSilent());
    std::vector<float> left (512, 0.25f), right (512, -0.5f);
    for (int key : { 0, 60, 127 })
        inst->noteOn (key, 1.0f);
    inst->setParameter (0, 1.0f);
    inst->render (left.data(), right.data(), 512, 1.0f, 1.0f);
    inst->allNotesOff();
    EXPECT_EQ (left, std::vector<float> (512, 0.25f));
    EXPECT_EQ (right, std::vector<float> (512, -0.5f));
    EXPECT_EQ (c.pluginState, kept);
}
} // namespace
} // namespace kelv
