#include "instruments/verowave/VeroWaveInstrument.h"

#include "model/ChannelDef.h"

namespace kelv::dw
{
VeroWaveInstrument::VeroWaveInstrument (std::vector<std::shared_ptr<const ZoneSamples>> samples) : zoneSamples (std::move (samples))
{
    notes.reserve (1024);
}

VeroWaveInstrument::~VeroWaveInstrument() = default;

void VeroWaveInstrument::prepare (double rate)
{
    sampleRate = rate;
    handle.engine->setSampleRate (rate);
}

void VeroWaveInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    tempo.exchange (tempoBpm);
    pitchCents.exchange (channel.samplerSettings.pitch * 100.0f);
    if (configured.exchange (true))
        return;
    const auto state = parseState (channel.pluginState);
    const auto* program = state ? state->firstProgramWithZones() : nullptr;
    if (program == nullptr)
        return;
    const std::array<std::uint8_t, 3> flags { 0, (std::uint8_t) ((state->optionBits >> 1) & 1u), (std::uint8_t) (state->optionBits & 1u) };
    handle.engine->loadProgram (*program, zoneSamples, flags);
    ready.store (true, std::memory_order_release);
}

std::unique_ptr<Instrument> createVeroWaveInstrument (std::vector<std::shared_ptr<const ZoneSamples>> samples)
{
    return std::make_unique<VeroWaveInstrument> (std::move (samples));
}
} // namespace kelv::dw
