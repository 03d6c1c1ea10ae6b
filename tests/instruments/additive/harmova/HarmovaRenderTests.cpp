#include "instruments/additive/harmova/HarmovaInstrument.h"
#include "instruments/InstrumentKind.h"
#include "model/ChannelDef.h"
#include "tests/instruments/TestSignals.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
using namespace test;

TEST (HarmovaSmoke, Key69)
{
    HarmovaInstrument inst;
    inst.prepare (44100.0);
    ChannelDef c;
    c.instrument = (std::uint8_t) InstrumentKind::harmova;
    c.modelParams = harmovaDefaultParams();
    c.modelParams[104] = 0;
    c.modelParams[54] = 3000;
    inst.configure (c, 120.0);
    inst.afterConfigure();
    inst.noteOn (69, 0.78125f);
    const auto out = renderBlocks (inst, 22050);
    printf ("hz %g rms %g peak %g\n", zeroCrossingHz (out.left, 44100.0, 4410), rms (out.left, 4410), peak (out.left));
    inst.noteOff (69);
    const auto tail = renderBlocks (inst, 22050);
    printf ("silent from %zu silent %d\n", silentFrom (tail.left), (int) inst.isSilent());
}
} // namespace
} // namespace kelv
