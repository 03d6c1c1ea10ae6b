// Instrument and slot-effect creation for the rack build (message thread).
#include "engine/rack/ChannelInstruments.h"

#include "engine/rack/LoadTracker.h"
#include "engine/rack/SamplePrecompute.h"
#include "engine/samples/SampleData.h"
#include "fx/EffectFactory.h"
#include "instruments/GeneratorCreators.h"
#include "instruments/InstrumentFactory.h"
#include "instruments/SilentInstrument.h"

#include <algorithm>

namespace kelv
{
namespace
{
void setUp (Instrument& inst, const ChannelDef& channel, double sampleRate, double tempo)
{
    inst.prepare (sampleRate);
    inst.configure (channel, tempo);
}
} // namespace

std::shared_ptr<Instrument> makeChannelInstrument (const ChannelDef& channel, double sampleRate, double tempo,
                                                   const RackState::Factories& factories, std::vector<Instrument*>* keyShiftList)
{
    const int kind = channel.instrument;

    if (kind == 7)
    {
        if (factories.makePluginInstrument && ! channel.plugin.id.empty())
            if (auto inst = factories.makePluginInstrument (channel.plugin, sampleRate))
                return inst;
        return std::make_shared<SilentInstrument>();
    }

    if (kind == 5 && ! channel.zones.empty())
    {
        LoadTracker::ScopedPhase phase ("rack_zoned");
        std::vector<SamplerLayer> layers;
        for (const auto& z : channel.zones)
        {
            SamplerLayer layer;
            layer.sample = z.sample;
            layer.rootKey = z.rootKey;
            layer.lowKey = z.lowKey;
            layer.highKey = z.highKey;
            layer.lowVelocity = z.lowVelocity;
            layer.highVelocity = z.highVelocity;
            layer.tuning = z.tune;
            layer.gain = z.gain;
            layer.loopStart = z.start;
            layer.loopEnd = z.end;
            layer.loopMode = z.loop;
            if (factories.loadSample && ! z.sample.empty())
                layer.data = factories.loadSample (z.sample);
            layers.push_back (std::move (layer));
        }
        std::shared_ptr<Instrument> inst (createSamplerInstrument (std::move (layers)));
        if (inst == nullptr)
            inst = std::make_shared<SilentInstrument>();
        setUp (*inst, channel, sampleRate, tempo);
        return inst;
    }

    // A layer only hands its notes to its children. The patcher and RO Reve engines are not part
    // of this build: such channels stay silent.
    if (kind == 43 || kind == 41 || kind == 34)
        return std::make_shared<SilentInstrument>();

    if (kind == 39)
    {
        // VeroWave plays one sample per zone; a zone that cannot be loaded keeps its place empty.
        std::vector<std::shared_ptr<const SampleData>> program;
        for (const auto& z : channel.zones)
            program.push_back (factories.loadSample && ! z.sample.empty() ? factories.loadSample (z.sample) : nullptr);
        std::shared_ptr<Instrument> inst (dw::createVeroWaveInstrument (std::move (program)));
        if (inst == nullptr)
            inst = std::make_shared<SilentInstrument>();
        setUp (*inst, channel, sampleRate, tempo);
        return inst;
    }

    std::shared_ptr<const SampleData> sample;
    if (kind == 5 || kind == 6 || kind == 35 || kind == 49 || kind == 42)
    {
        if (factories.loadSample && ! channel.sample.empty())
            sample = factories.loadSample (channel.sample);
        const auto& ss = channel.samplerSettings;
        if ((kind == 5 || kind == 6) && ss.keepPitch && ss.stretchBeats > 0.0f && factories.stretchSample && sample != nullptr
            && sample->frames() >= 1)
        {
            const double rate = sample->sampleRate > 0.0 ? sample->sampleRate : 44100.0;
            const double wanted = (double) ss.stretchBeats * 60.0 / std::max (tempo, 1.0);
            const double ratio = wanted / ((double) sample->frames() / rate);
            if (auto stretched = factories.stretchSample (channel.sample, ratio, ss.stretchMethod))
                sample = std::move (stretched);
        }
        if (kind == 5 && sample != nullptr && samplerNeedsProcessing (ss))
        {
            if (auto processed = processSample (*sample, ss))
                sample = std::move (processed);
        }
        const auto& p = ss.precomputed;
        if (kind == 6 && sample != nullptr
            && (p.removeDc || p.normalize || p.reversePolarity || p.fadeStereo || p.swapStereo || p.pingPong || p.fadeIn > 0
                || p.fadeOut > 0 || p.crossfade > 0 || p.trim > 0 || precomputedEffectsModified (p)))
        {
            // An audio-clip channel never cuts its region into the sample: the clip plays its part.
            auto whole = ss;
            whole.regionStart = 0.0f;
            whole.regionEnd = 1.0f;
            if (auto processed = processSample (*sample, whole))
                sample = std::move (processed);
        }
    }

    std::shared_ptr<Instrument> inst;
    {
        LoadTracker::ScopedPhase phase ("rack_instruments");
        inst = std::shared_ptr<Instrument> (createInstrument ((InstrumentKind) kind, std::move (sample)));
        if (inst == nullptr)
            inst = std::make_shared<SilentInstrument>();
        setUp (*inst, channel, sampleRate, tempo);
        inst->afterConfigure();
    }
    if ((kind == 5 || kind == 6) && channel.samplerSettings.keepPitch)
    {
        if (keyShiftList != nullptr)
            keyShiftList->push_back (inst.get());
        else
            inst->prepareKeyShift (sampleRate);
    }
    return inst;
}

std::shared_ptr<Effect> makeSlotEffect (const EffectSlot& slot, double sampleRate, const RackState::Factories& factories)
{
    if (slot.kind == 4)
    {
        if (factories.makePluginEffect && ! slot.plugin.id.empty())
            if (auto fx = factories.makePluginEffect (slot.plugin, sampleRate))
                return fx;
        return std::make_shared<BypassEffect>();
    }
    LoadTracker::ScopedPhase phase ("rack_builtin_fx");
    std::shared_ptr<Effect> fx (createEffectForSlot (slot));
    if (fx == nullptr)
        fx = std::make_shared<BypassEffect>();
    fx->prepare (sampleRate);
    return fx;
}
patcher::NodeFactories patcherFactories (double sampleRate, double tempo, const RackState::Factories& factories)
{
    patcher::NodeFactories nodes;
    // Inner patchers are made by the patcher runtime; without it they become pass-through and
    // silent nodes through the same creators.
    nodes.makeEffect = [sampleRate, factories] (const EffectSlot& slot) { return makeSlotEffect (slot, sampleRate, factories); };
    nodes.makeInstrument = [sampleRate, tempo, factories] (const ChannelDef& channel)
    { return makeChannelInstrument (channel, sampleRate, tempo, factories, nullptr); };
    return nodes;
}
} // namespace kelv
