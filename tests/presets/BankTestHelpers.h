#pragma once

// Applying a bank preset by name and playing one note of the channel it leaves.

#include "instruments/InstrumentFactory.h"
#include "presets/natives/FactoryBanks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv::banktest
{
/** A fresh channel of the kind with the named preset applied. */
inline ChannelDef applied (InstrumentKind kind, const std::string& name)
{
    ChannelDef channel;
    channel.instrument = (std::uint8_t) kind;
    for (const auto& preset : banks::factoryBank (kind))
        if (preset.name == name)
        {
            preset.apply (channel);
            return channel;
        }
    ADD_FAILURE() << name;
    return channel;
}

/** The RMS level of half a second of one note, both sides; NaN when a sample is not finite. */
inline double noteLevel (const ChannelDef& channel, int key, double rate, int block, std::shared_ptr<const SampleData> sample = nullptr)
{
    auto instrument = createInstrument ((InstrumentKind) channel.instrument, std::move (sample));
    if (instrument == nullptr)
        return 0.0;
    instrument->prepare (rate);
    instrument->configure (channel, 120.0);
    instrument->noteOn (key, 0.9f);
    const int length = (int) rate / 2;
    std::vector<float> l ((size_t) length), r ((size_t) length);
    for (int pos = 0; pos < length; pos += block)
        instrument->render (l.data() + pos, r.data() + pos, std::min (block, length - pos), 1.0f, 1.0f);
    double energy = 0.0;
    for (size_t i = 0; i < l.size(); ++i)
    {
        if (! std::isfinite (l[i]) || ! std::isfinite (r[i]))
            return std::nan ("");
        energy += (double) l[i] * l[i] + (double) r[i] * r[i];
    }
    return std::sqrt (energy / (2.0 * length));
}
} // namespace kelv::banktest
