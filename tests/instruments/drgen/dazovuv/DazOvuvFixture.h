#pragma once

#include "instruments/drgen/dazovuv/DazOvuvInstrument.h"
#include "instruments/drgen/dazovuv/DazOvuvState.h"
#include "model/ChannelDef.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace kelv::test
{
/** The default DazOvuv state with some parameters stored over it. */
inline std::vector<std::uint8_t> dazOvuvState (std::initializer_list<std::pair<int, float>> values = {})
{
    auto blob = dazOvuvDefaultState();
    for (auto [index, value] : values)
        std::memcpy (blob.data() + 12 + 4 * index, &value, 4);
    return blob;
}

inline ChannelDef dazOvuvChannel (std::vector<std::uint8_t> state = dazOvuvState())
{
    ChannelDef c;
    c.instrument = (std::uint8_t) InstrumentKind::dazovuv;
    c.pluginState = std::move (state);
    return c;
}

/** A prepared and configured instrument. */
inline std::unique_ptr<DazOvuvInstrument> makeDazOvuv (const ChannelDef& channel, double rate = 44100.0, double tempo = 120.0)
{
    auto inst = std::make_unique<DazOvuvInstrument>();
    inst->prepare (rate);
    inst->configure (channel, tempo);
    return inst;
}
} // namespace kelv::test
