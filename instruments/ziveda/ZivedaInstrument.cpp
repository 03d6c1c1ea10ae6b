// Configuring side of the FM instrument: parsing the channel's state and building engines.
#include "instruments/ziveda/ZivedaInstrument.h"

#include "instruments/GeneratorCreators.h"
#include "instruments/RenderState.h"
#include "instruments/ziveda/ZivedaState.h"
#include "model/ChannelDef.h"

namespace kelv
{
namespace
{
constexpr int engineBlock = 512;
}

ZivedaInstrument::~ZivedaInstrument()
{
    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
    patch.reset();
    delete current.exchange (nullptr);
}

void ZivedaInstrument::prepare (double rate)
{
    takeOver();
    sampleRate.store (rate > 0.0 ? rate : 44100.0);
    highQuality.store (highQualityRendering());
    if (auto* synth = current.load())
    {
        synth->prepare (sampleRate.load(), highQuality.load(), engineBlock);
        synth->setTempo (tempo.load());
    }
}

void ZivedaInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    delete retired.exchange (nullptr, std::memory_order_acq_rel);
    tempo.store (tempoBpm > 0.0 ? tempoBpm : 120.0);
    channelPitch.store (channel.samplerSettings.pitch * 100.0f);
    mono.store (channel.maxPolyphony == 1);
    const bool quality = highQualityRendering();
    const double rate = sampleRate.load();
    const bool sameState = stateSeen && channel.pluginState == stateCopy;
    if (sameState && builtRate == rate && builtQuality == quality)
        return;
    if (! sameState)
    {
        patch = ziveda::parsePatch (channel.pluginState);
        stateCopy = channel.pluginState;
        stateSeen = true;
    }
    builtRate = rate;
    builtQuality = quality;

    auto synth = std::make_unique<ziveda::Synth>();
    synth->setTempo (tempo.load());
    synth->engine->sampleRate = rate;
    synth->engine->highQuality = quality;
    synth->engine->maxBlock = engineBlock;
    synth->engine->prepare();
    if (patch != nullptr)
        synth->setPatch (patch);
    delete pending.exchange (synth.release(), std::memory_order_acq_rel);
}

std::unique_ptr<Instrument> createZivedaInstrument() { return std::make_unique<ZivedaInstrument>(); }
} // namespace kelv
