// Instrument and slot-effect creation for the rack build (message thread).
#include "engine/rack/ChannelInstruments.h"

#include "engine/rack/LoadTracker.h"
#include "instruments/patcher/PatcherDevices.h"
#include "engine/rack/SamplePrecompute.h"
#include "engine/samples/SampleData.h"
#include "fx/EffectFactory.h"
#include "fx/pitch/PitchEditEngine.h"
#include "fx/scratcher/ScratcherEffect.h"
#include "instruments/GeneratorCreators.h"
#include "instruments/InstrumentFactory.h"
#include "instruments/RoReveIndex.h"
#include "instruments/RoReveInstrument.h"
#include "instruments/RoReveTable.h"
#include "instruments/SilentInstrument.h"
#include "instruments/soundfont/SoundFontInstrument.h"
#include "instruments/verowave/VeroWaveState.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

namespace kelv
{
namespace
{
void setUp (Instrument& inst, const ChannelDef& channel, double sampleRate, double tempo)
{
    inst.prepare (sampleRate);
    inst.configure (channel, tempo);
}

/** The RO Reve table of a channel: shared by every channel with the same zones and index while
    any instrument holds it; null when the index or a zone's sample is unusable. */
std::shared_ptr<const drkeys::Wavetable> roReveTable (const ChannelDef& channel, const RackState::Factories& factories)
{
    const auto index = drkeys::decodeIndex (channel.modelParams);
    if (! index || ! factories.loadSample || index->files.size() != channel.zones.size())
        return nullptr;

    std::string key;
    for (const auto& z : channel.zones)
        key += z.sample + "\n";
    char number[64];
    for (float v : channel.modelParams)
    {
        std::snprintf (number, sizeof (number), "%.6f ", (double) v);
        key += number;
    }

    static std::mutex cacheLock;
    static std::map<std::string, std::weak_ptr<const drkeys::Wavetable>> cache;
    {
        std::lock_guard<std::mutex> lock (cacheLock);
        if (auto it = cache.find (key); it != cache.end())
            if (auto alive = it->second.lock())
                return alive;
    }

    // Samples load outside the lock: two builds may make the same table, the later one is kept.
    std::vector<drkeys::Pcm16> converted;
    for (size_t i = 0; i < channel.zones.size(); ++i)
    {
        const auto sample = factories.loadSample (channel.zones[i].sample);
        if (sample == nullptr || sample->frames() < 1)
            return nullptr;
        converted.push_back (drkeys::toPcm16 (*sample, index->files[i].scale));
    }
    auto table = drkeys::buildWavetable (*index, converted);
    if (table != nullptr)
    {
        std::lock_guard<std::mutex> lock (cacheLock);
        cache[key] = table;
    }
    return table;
}
} // namespace

std::shared_ptr<Instrument> makeChannelInstrument (const ChannelDef& channel, double sampleRate, double tempo,
                                                   const RackState::Factories& factories, std::vector<Instrument*>* keyShiftList,
                                                   const Instrument* previous)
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

    if (kind == 41)
    {
        std::shared_ptr<Instrument> inst (patcher::makePatcherInstrument (channel, sampleRate, patcherFactories (sampleRate, tempo, factories), previous));
        inst->configure (channel, tempo);
        return inst;
    }

    // A layer only hands its notes to its children.
    if (kind == 43)
        return std::make_shared<SilentInstrument>();

    if (kind == (int) InstrumentKind::drkeys)
    {
        std::shared_ptr<Instrument> inst (drkeys::createInstrument (roReveTable (channel, factories)));
        setUp (*inst, channel, sampleRate, tempo);
        return inst;
    }

    if (kind == 39)
    {
        // VeroWave plays one sample per zone; a zone that cannot be loaded keeps its place empty.
        const auto asInt16 = dw::decodeZoneFormats (channel.modelParams);
        std::vector<std::shared_ptr<const dw::ZoneSamples>> samples;
        for (size_t i = 0; i < channel.zones.size(); ++i)
        {
            const auto& path = channel.zones[i].sample;
            const auto data = factories.loadSample && ! path.empty() ? factories.loadSample (path) : nullptr;
            samples.push_back (data != nullptr ? dw::makeZoneSamples (*data, i < asInt16.size() && asInt16[i]) : nullptr);
        }
        std::shared_ptr<Instrument> inst (dw::createVeroWaveInstrument (std::move (samples)));
        if (inst == nullptr)
            inst = std::make_shared<SilentInstrument>();
        setUp (*inst, channel, sampleRate, tempo);
        return inst;
    }

    if (kind == (int) InstrumentKind::soundfont)
    {
        // The font loads on its own thread; the instrument starts playing once it is published.
        std::shared_ptr<sf::FontHandle> font;
        if (! channel.sample.empty())
        {
            try
            {
                font = sf::acquireFont (sf::FontCache::instance(), channel.sample);
            }
            catch (const std::exception&)
            {
            }
        }
        std::shared_ptr<Instrument> inst (sf::createSoundFontInstrument (std::move (font)));
        setUp (*inst, channel, sampleRate, tempo);
        return inst;
    }

    std::shared_ptr<const SampleData> sample;
    if (kind == 5 || kind == 6 || kind == 35 || kind == 49)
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

namespace
{
// The turntable plays the slot's sample; a rack with a decodable timecode type is published only
// once that type's position table exists.
std::shared_ptr<Effect> makeScratcherEffect (const EffectSlot& slot, double sampleRate, const RackState::Factories& factories)
{
    std::shared_ptr<const scratcher::Turntable> table;
    if (! slot.sample.empty() && factories.loadSample)
        if (const auto sample = factories.loadSample (slot.sample); sample != nullptr && sample->frames() >= 2)
            table = scratcher::makeTurntable (sample->channelData (0), sample->isStereo() ? sample->channelData (1) : nullptr,
                                              (std::uint64_t) sample->frames(), sample->sampleRate);
    std::shared_ptr<Effect> fx (scratcher::createScratcherEffect (std::move (table)));
    fx->prepare (sampleRate);
    scratcher::ensureTimecodeTable (scratcher::timecodeTypeOf (slot.params[14]), true);
    return fx;
}
} // namespace

std::shared_ptr<Effect> makeSlotEffect (const EffectSlot& slot, double sampleRate, const RackState::Factories& factories,
                                        const Effect* previous)
{
    if (slot.kind == 4)
    {
        if (factories.makePluginEffect && ! slot.plugin.id.empty())
            if (auto fx = factories.makePluginEffect (slot.plugin, sampleRate))
                return fx;
        return std::make_shared<BypassEffect>();
    }
    LoadTracker::ScopedPhase phase ("rack_builtin_fx");
    if (slot.kind == (int) EffectKind::rurodiScratcher)
        return makeScratcherEffect (slot, sampleRate, factories);
    if (slot.kind == (int) EffectKind::tonovo || slot.kind == (int) EffectKind::zizidar)
    {
        // The edit is rendered here, during the build, never on the audio thread.
        std::shared_ptr<Effect> fx (tonovofx::createEngineForSlot (
            ! slot.sample.empty() && factories.loadSample ? factories.loadSample (slot.sample) : nullptr, slot.state));
        fx->prepare (sampleRate);
        return fx;
    }
    if (slot.kind == 91)
    {
        std::shared_ptr<Effect> fx (patcher::makePatcherEffect (slot, sampleRate, patcherFactories (sampleRate, 140.0, factories), previous));
        fx->prepare (sampleRate);
        return fx;
    }
    std::shared_ptr<Effect> fx (createEffectForSlot (slot));
    if (fx == nullptr)
        fx = std::make_shared<BypassEffect>();
    fx->prepare (sampleRate);
    return fx;
}
patcher::NodeFactories patcherFactories (double sampleRate, double tempo, const RackState::Factories& factories)
{
    patcher::NodeFactories nodes;
    // Inner patchers come through the same creators, so they get the rack's makers too.
    nodes.makeEffect = [sampleRate, factories] (const EffectSlot& slot) { return makeSlotEffect (slot, sampleRate, factories); };
    nodes.makeInstrument = [sampleRate, tempo, factories] (const ChannelDef& channel)
    { return makeChannelInstrument (channel, sampleRate, tempo, factories, nullptr); };
    return nodes;
}
} // namespace kelv
