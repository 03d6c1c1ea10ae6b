// The grain instrument: settings from the channel's state handed to the audio thread, notes,
// channel pitch, slides and rendering in envelope-tick chunks.
#include "instruments/zizuzuroza/ZizuzurozaInstrument.h"

#include "engine/samples/SampleData.h"
#include "instruments/GeneratorCreators.h"
#include "instruments/RenderState.h"
#include "instruments/TickChunkRender.h"
#include "model/ChannelDef.h"
#include "model/edit/TransientDetector.h"

#include <algorithm>
#include <climits>

namespace kelv
{
ZizuzurozaInstrument::ZizuzurozaInstrument (std::shared_ptr<const SampleData> sampleIn)
    : sample (std::move (sampleIn)), engine (std::make_unique<zizuzuroza::Engine>()), mixLeft (512, 0.0f), mixRight (512, 0.0f)
{
    const auto state = zizuzuroza::defaultState();
    current.envelope.assign (state.begin() + zizuzuroza::envelopeOffset, state.end());
    current.settings.tempoLock = 2;
    engine->setSample (sample.get());
    install();
}

void ZizuzurozaInstrument::useTransients() noexcept
{
    const std::vector<std::int64_t>* list = nullptr;
    if (current.settings.transientsSource == 1)
        list = &markers;
    else if (current.settings.transientsSource == 2)
        list = &detected;
    engine->transients = list != nullptr && ! list->empty() ? list->data() : nullptr;
    engine->transientCount = list != nullptr ? (std::int32_t) std::min<size_t> (list->size(), INT_MAX) : 0;
}

void ZizuzurozaInstrument::install() noexcept
{
    auto& e = *engine;
    e.settings = current.settings;
    e.tempo = current.tempo;
    e.beats = current.beats;
    e.sampleRate = (std::int32_t) std::lround (sampleRate);
    useTransients();
    reconfigureEnvelopes (e.envelopes, current.envelope.data(), current.envelope.size(), current.ticksPerQuarter, current.tempo,
                          (double) e.sampleRate);
    e.updateDerived();
}

void ZizuzurozaInstrument::applyPending() noexcept
{
    handOver.adopt ([this] (const zizuzuroza::PendingSettings& p) {
        current.settings = p.settings;
        std::copy (p.envelope.begin(), p.envelope.begin() + (long) std::min (p.envelope.size(), current.envelope.size()), current.envelope.begin());
        current.ticksPerQuarter = p.ticksPerQuarter;
        current.tempo = p.tempo;
        current.beats = p.beats;
        install();
    });
}

void ZizuzurozaInstrument::prepare (double rate)
{
    applyPending();
    sampleRate = rate > 0.0 ? rate : 44100.0;
    engine->interpolationWidth = highQualityRendering() ? 16 : 12;
    install();
    engine->dropVoices();
    engine->envelopes.tickIndex = 0;
    tickPosition = 0.0;
    lastTransport = -1.0;
}

void ZizuzurozaInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    handOver.drainRetired();
    channelPitch.store (channel.samplerSettings.pitch * 100.0f);
    monoFlag.store (channel.maxPolyphony == 1 ? 1 : 0);
    const std::int32_t tpq = channel.modelParams.empty() ? 96 : (std::int32_t) std::clamp ((double) channel.modelParams[0], 1.0, 65536.0);
    const double tempo = tempoBpm > 0.0 ? tempoBpm : 140.0;
    const float beats = sample != nullptr && sample->beats > 0.0f ? sample->beats : std::max (0.0f, channel.samplerSettings.stretchBeats);
    if (channel.pluginState == lastState && tpq == lastTicksPerQuarter && tempo == lastTempo && beats == lastBeats)
        return;
    const auto settings = zizuzuroza::decodeState (channel.pluginState);
    if (! settings)
        return;
    if (sample != nullptr && sample->frames() > 0)
    {
        if (settings->transientsSource == 1 && ! markersTaken)
        {
            markers = sample->markers;
            markersTaken = true;
        }
        if (settings->transientsSource == 2 && ! detectedDone)
        {
            const float* right = sample->mappedLeft != nullptr ? sample->mappedRight : (sample->right.empty() ? nullptr : sample->right.data());
            detected = detectTransients (sample->channelData (0), right, sample->frames(), sample->sampleRate);
            detectedDone = true;
        }
    }
    auto next = std::make_unique<zizuzuroza::PendingSettings>();
    next->settings = *settings;
    next->envelope.assign (channel.pluginState.begin() + zizuzuroza::envelopeOffset, channel.pluginState.end());
    next->ticksPerQuarter = tpq;
    next->tempo = tempo;
    next->beats = beats;
    lastState = channel.pluginState;
    lastTicksPerQuarter = tpq;
    lastTempo = tempo;
    lastBeats = beats;
    handOver.publish (std::move (next));
}

void ZizuzurozaInstrument::noteOn (int key, float velocity)
{
    applyPending();
    key = std::clamp (key, 0, 127);
    const double g = velocity < 0.0f ? 0.0 : noteVelocityLevel (std::min (velocity, 1.0f));
    const float cp = channelPitch.load (std::memory_order_relaxed);
    const float pitch = nextPitch + cp + (float) ((key - 60) * 100);
    engine->polyphonyLimit = monoFlag.load (std::memory_order_relaxed) ? 1 : 0;
    const int index = engine->startVoice (key, (float) (key * 100), pitch, (float) (g * channelVolume),
                                          (float) std::clamp (nextPan + channelPan, -1.0, 1.0));
    if (index >= 0)
    {
        attachNotePitch (engine->voices[(size_t) index], cp + lastFine); // no reference before the first setPitch
        noteVolume[(size_t) index] = (float) g;
        notePan[(size_t) index] = nextPan;
    }
    nextPan = nextPitch = 0.0f;
}

void ZizuzurozaInstrument::noteOff (int key)
{
    releaseVoices (*engine, [key] (const zizuzuroza::Engine::Voice& v) { return v.key == key; });
}

void ZizuzurozaInstrument::allNotesOff()
{
    releaseVoices (*engine, [] (const zizuzuroza::Engine::Voice&) { return true; });
}

void ZizuzurozaInstrument::setPitch (float coarse, float fine)
{
    lastFine = fine;
    applyChannelPitch (*engine, coarse, fine);
}

void ZizuzurozaInstrument::setParameter (int index, float x)
{
    applyPending();
    if (! std::isfinite (x) || index < 0 || index > 13 || index == 12)
        return;
    const auto& spec = zizuzuroza::paramSpecs()[(size_t) index];
    const float value = spec.minimum + (spec.maximum - spec.minimum) * std::clamp (x, 0.0f, 1.0f);
    const auto v = (std::int32_t) std::lround (std::round (value));
    if (index == 13)
        current.settings.keyTo = v;
    else
        current.settings.params[(size_t) index] = v;
    engine->settings.keyTo = current.settings.keyTo;
    engine->settings.params = current.settings.params;
    engine->updateDerived();
}

void ZizuzurozaInstrument::slideTo (int key, float cents, float lengthSamples)
{
    key = std::clamp (key, 0, 127);
    slideVoices (*engine, cents + channelPitch.load (std::memory_order_relaxed) + (float) ((key - 60) * 100), lengthSamples);
}

void ZizuzurozaInstrument::setNextNote (float pan, float pitchCents, bool)
{
    nextPan = pan;
    nextPitch = pitchCents;
}

void ZizuzurozaInstrument::setTransportPosition (double ticks)
{
    followTransport (tickPosition, lastTransport, current.ticksPerQuarter, ticks);
}

void ZizuzurozaInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    applyPending();
    engine->polyphonyLimit = monoFlag.load (std::memory_order_relaxed) ? 1 : 0;
    applyChannelLevel (*engine, leftGain, rightGain, channelVolume, channelPan, noteVolume, notePan);
    renderInTickChunks (*engine, tickPosition, current.ticksPerQuarter * current.tempo / (sampleRate * 60.0), mixLeft.data(),
                        mixRight.data(), left, right, numSamples);
}

std::unique_ptr<Instrument> createZizuzurozaInstrument (std::shared_ptr<const SampleData> sample)
{
    return std::make_unique<ZizuzurozaInstrument> (std::move (sample));
}
} // namespace kelv
