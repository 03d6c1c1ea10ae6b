// Message-thread side of the Rezuvir instrument: construction and state hand-over.
#include "instruments/rezuvir/RezuvirInstrument.h"

#include "instruments/GeneratorCreators.h"
#include "model/ChannelDef.h"

namespace kelv
{
RezuvirInstrument::RezuvirInstrument() : engine (std::make_unique<rezuvir::Engine>()) {}

RezuvirInstrument::~RezuvirInstrument()
{
    delete pending.exchange (nullptr);
    delete applied.exchange (nullptr);
}

void RezuvirInstrument::configure (const ChannelDef& channel, double)
{
    delete applied.exchange (nullptr, std::memory_order_acq_rel);
    channelCents.store (channel.samplerSettings.pitch * 100.0f);
    if (channel.pluginState == keptState)
        return;
    auto record = std::make_unique<RezuvirState>();
    if (! parseRezuvirState (channel.pluginState, *record))
        return; // the previous sound stays
    keptState = channel.pluginState;
    delete pending.exchange (record.release(), std::memory_order_acq_rel);
}

std::unique_ptr<Instrument> createRezuvirInstrument() { return std::make_unique<RezuvirInstrument>(); }
} // namespace kelv
