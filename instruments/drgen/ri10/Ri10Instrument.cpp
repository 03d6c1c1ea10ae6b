// The RI10 channel: settings hand-over, notes with their glides and channel pitch, and the
// tick-bound sub-block render.
#include "instruments/drgen/ri10/Ri10Instrument.h"

#include "instruments/GeneratorCreators.h"
#include "instruments/drgen/common/DrGenParamChange.h"
#include "instruments/TickChunkRender.h"
#include "instruments/drgen/ri10/Ri10State.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cstring>

namespace kelv
{
Ri10Instrument::Ri10Instrument() : bufferL (512, 0.0f), bufferR (512, 0.0f)
{
    defaultRi10Envelopes (settings.envelopes.data());
    engine.configure (settings.params.data(), 44100.0, settings.envelopes.data(), settings.ticksPerBeat, settings.tempo);
}

void Ri10Instrument::takeSettings() noexcept
{
    handOver.adopt ([this] (const Ri10Settings& s) {
        settings = s;
        engine.params = s.params;
        engine.envelopeRecord = s.envelopes;
        engine.configureEnvelopes (s.ticksPerBeat, s.tempo);
        engine.updateParams();
    });
}

void Ri10Instrument::prepare (double rate)
{
    takeSettings();
    sampleRate = rate > 0.0 ? rate : 44100.0;
    engine.configure (settings.params.data(), sampleRate, settings.envelopes.data(), settings.ticksPerBeat, settings.tempo);
    engine.reset();
    tickPosition = 0.0;
    lastTicks = -1.0;
}

void Ri10Instrument::configure (const ChannelDef& channel, double tempoBpm)
{
    handOver.drainRetired();
    configuredPitch.store (drGenFinite (channel.samplerSettings.pitch * 100.0f));
    mono.store (channel.maxPolyphony == 1);
    std::int32_t ticksPerBeat = 96;
    if (! channel.modelParams.empty())
    {
        const double first = channel.modelParams[0];
        ticksPerBeat = std::isfinite (first) && first >= -2147483648.0 && first < 2147483648.0 ? std::clamp ((std::int32_t) first, 1, 65536) : 1;
    }
    const double tempo = tempoBpm > 0.0 ? tempoBpm : 140.0;
    if (channel.pluginState == stateCopy && ticksPerBeat == storedTicksPerBeat && tempo == storedTempo)
        return;
    stateCopy = channel.pluginState;
    storedTicksPerBeat = ticksPerBeat;
    storedTempo = tempo;
    if (! isRi10State (stateCopy))
        return; // the settings in use stay
    auto next = std::make_unique<Ri10Settings>();
    for (unsigned i = 0; i < 22; ++i)
        next->params[i] = *ri10Param (stateCopy, i);
    if (stateCopy.size() >= ri10FullStateSize)
        std::memcpy (next->envelopes.data(), stateCopy.data() + ri10EnvelopeOffset, 364);
    else
        defaultRi10Envelopes (next->envelopes.data());
    next->ticksPerBeat = ticksPerBeat;
    next->tempo = tempo;
    handOver.publish (std::move (next));
}

void Ri10Instrument::noteOn (int key, float velocity)
{
    takeSettings();
    const auto d = (float) noteVelocityLevel (std::clamp (velocity, 0.0f, 1.0f));
    const int k = std::clamp (key, 0, 127);
    const float pitch = configuredPitch.load (std::memory_order_relaxed);
    engine.polyphonyLimit = mono.load (std::memory_order_relaxed) ? 1 : 0;
    const int index = engine.startVoice (k, d, nextNotePitch + pitch + (float) ((k - 60) * 100), (float) (d * channelLevel),
                                         (float) std::clamp ((double) nextNotePan + channelPan, -1.0, 1.0));
    attachNotePitch (engine.voices[(size_t) index], pitch + finePitch);
    voiceVelocity[(size_t) index] = d;
    voicePan[(size_t) index] = nextNotePan;
    nextNotePan = nextNotePitch = 0.0f;
}

void Ri10Instrument::noteOff (int key)
{
    for (int i = 0; i < engine.activeCount; ++i)
        if (auto& v = engine.voices[(size_t) engine.active[(size_t) i]]; v.key == key)
            engine.releaseVoice (v);
}

void Ri10Instrument::allNotesOff()
{
    for (int i = 0; i < engine.activeCount; ++i)
        engine.releaseVoice (engine.voices[(size_t) engine.active[(size_t) i]]);
}

void Ri10Instrument::setPitch (float coarse, float fine)
{
    finePitch = fine;
    applyChannelPitch (engine, coarse, fine);
}

void Ri10Instrument::setParameter (int index, float value)
{
    takeSettings();
    if (index < 0 || index >= 22 || ! std::isfinite (value))
        return;
    const float v = std::clamp (value, 0.0f, 1.0f);
    engine.params[(size_t) index] = (std::int32_t) std::round (index == 21 ? 6.0f * v - 3.0f : 65536.0f * v);
    engine.updateParams();
}

void Ri10Instrument::slideTo (int key, float cents, float lengthSamples)
{
    if (! std::isfinite (cents) || ! std::isfinite (lengthSamples))
        return;
    slideVoices (engine, cents + configuredPitch.load (std::memory_order_relaxed) + (float) ((std::clamp (key, 0, 127) - 60) * 100), lengthSamples);
}

void Ri10Instrument::setNextNote (float pan, float pitchCents, bool)
{
    nextNotePan = drGenFinite (pan);
    nextNotePitch = drGenFinite (pitchCents);
}

void Ri10Instrument::setTransportPosition (double ticks)
{
    followTransport (tickPosition, lastTicks, settings.ticksPerBeat, ticks);
}

void Ri10Instrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    takeSettings();
    engine.polyphonyLimit = mono.load (std::memory_order_relaxed) ? 1 : 0;
    applyChannelLevel (engine, leftGain, rightGain, channelLevel, channelPan, voiceVelocity, voicePan);
    if (numSamples <= 0)
        return;
    renderInTickChunks (engine, tickPosition, settings.ticksPerBeat * settings.tempo / (sampleRate * 60.0), bufferL.data(), bufferR.data(),
                        left, right, numSamples);
}

std::unique_ptr<Instrument> createRi10Instrument() { return std::make_unique<Ri10Instrument>(); }
} // namespace kelv
