// Hosted plugin control: editors reach live instruments and effects through the shadow rack, and
// the engine captures plugin states, switches render modes and warms plugins up on them.
#include "engine/AudioEngine.h"
#include "instruments/MidiOutState.h"
#include "instruments/MidiSyncIo.h"

#include "engine/ChannelDeckProcessor.h"
#include "plugins/PluginEffect.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginInstrument.h"
#include "script/NoteFxMode.h"

#include <thread>
#include <typeinfo>

namespace kelv
{
namespace
{
// Exactly the hosted classes: a subclass may wrap something that is no plain plugin.
PluginInstrument* hostedInstrument (const std::shared_ptr<Instrument>& inst)
{
    return inst != nullptr && typeid (*inst) == typeid (PluginInstrument) ? static_cast<PluginInstrument*> (inst.get()) : nullptr;
}

PluginEffect* hostedEffect (const std::shared_ptr<Effect>& fx)
{
    return fx != nullptr && typeid (*fx) == typeid (PluginEffect) ? static_cast<PluginEffect*> (fx.get()) : nullptr;
}
} // namespace

PluginHost& AudioEngine::getPluginHost() noexcept { return *pluginHost; }

namespace
{
/** A hosted plugin's value for a parameter index: a MIDI control as its stored value, or before
    anything was sent, as a plugin fresh from its defaults would take it; else the plugin's own
    parameter, empty when the plugin has no such parameter or has crashed. */
template <typename Hosted>
std::optional<float> heldValue (Hosted& plugin, int index)
{
    const int control = index - HostedPlugin::firstControl;
    if (control >= 0 && control < HostedPlugin::controlCount)
    {
        const bool bend = control >= 144;
        if (const int v = plugin.controlValue (index); v >= 0)
            return (float) v / (bend ? 16383.0f : 127.0f);
        if (bend)
            return 0.5f;
        switch (control)
        {
            case 7: return 100.0f / 127.0f; // main volume
            case 8:                         // balance
            case 10: return 64.0f / 127.0f; // pan
            case 11: return 1.0f;           // expression
            default: return 0.0f;
        }
    }
    const float v = plugin.getParameter (index);
    return v >= 0.0f ? std::optional<float> (v) : std::nullopt;
}
} // namespace

std::optional<float> AudioEngine::hostedValueOf (const AutomationTarget& target) const
{
    if (target.type == AutomationTarget::channelParam)
    {
        const auto inst = channelInstrument (target.a);
        if (auto* p = hostedInstrument (inst))
            return heldValue (*p, target.c);
    }
    else if (target.type == AutomationTarget::effectParam)
    {
        const auto fx = slotEffect (target.a, target.b);
        if (auto* p = hostedEffect (fx))
            return heldValue (*p, target.c);
    }
    return std::nullopt;
}

void AudioEngine::sendToHostedPlugins (const std::vector<std::pair<AutomationTarget, float>>& values)
{
    for (const auto& [target, value] : values)
    {
        if (target.type == AutomationTarget::effectParam)
        {
            const auto fx = slotEffect (target.a, target.b);
            if (auto* p = hostedEffect (fx))
                p->setControlValue (target.c, value);
            continue;
        }
        if (target.type != AutomationTarget::channelParam)
            continue;

        const auto inst = channelInstrument (target.a);
        if (auto* p = hostedInstrument (inst))
            p->setControlValue (target.c, value);

        // A MIDI Out channel plays the hosted plugins on its port, so its controls move theirs.
        if (target.a < 0 || target.a >= (int) song.channels.size() || song.channels[(size_t) target.a].instrument != 40)
            continue;
        const int port = midiout::readRouting (song.channels[(size_t) target.a].pluginState).port;
        for (int j = 0; j < (int) song.channels.size(); ++j)
        {
            const auto& ch = song.channels[(size_t) j];
            if (ch.instrument != 7 || ch.plugin.midiInPort != port)
                continue;
            const auto listener = channelInstrument (j);
            if (auto* p = hostedInstrument (listener))
                p->setControlValue (target.c, value);
        }
    }
}

std::optional<AutomationTarget> AudioEngine::targetForPluginParameter (const juce::AudioPluginInstance* plugin,
                                                                       int parameterIndex) const
{
    if (plugin == nullptr || shadowRack == nullptr)
        return std::nullopt;
    const auto& instruments = shadowRack->instruments;
    for (size_t i = 0; i < instruments.size(); ++i)
        if (auto* p = hostedInstrument (instruments[i]); p != nullptr && &p->instance() == plugin)
            return AutomationTarget { AutomationTarget::channelParam, (std::int32_t) i, 0, parameterIndex };
    const auto& effects = shadowRack->effects;
    for (size_t i = 0; i < effects.size(); ++i)
        for (size_t j = 0; j < effects[i].size(); ++j)
            if (auto* p = hostedEffect (effects[i][j]); p != nullptr && &p->instance() == plugin)
                return AutomationTarget { AutomationTarget::effectParam, (std::int32_t) i, (std::int32_t) j, parameterIndex };
    return std::nullopt;
}

std::shared_ptr<Instrument> AudioEngine::channelInstrument (int channel) const
{
    if (shadowRack == nullptr || channel < 0 || channel >= (int) shadowRack->instruments.size())
        return {};
    return shadowRack->instruments[(size_t) channel];
}

std::shared_ptr<Effect> AudioEngine::slotEffect (int insert, int slot) const
{
    if (shadowRack == nullptr || insert < 0 || slot < 0 || insert >= (int) shadowRack->effects.size()
        || slot >= (int) shadowRack->effects[(size_t) insert].size())
        return {};
    return shadowRack->effects[(size_t) insert][(size_t) slot];
}

void AudioEngine::capturePluginStates()
{
    accumulateWorkTime();
    if (shadowRack == nullptr)
        return;

    // A dead plugin, or one that faults while its state is read, keeps the state stored before.
    const auto& instruments = shadowRack->instruments;
    for (size_t i = 0; i < song.channels.size() && i < instruments.size(); ++i)
        if (auto* p = hostedInstrument (instruments[i]))
            if (auto state = p->captureState())
                song.channels[i].plugin.state = std::move (*state);

    const auto& effects = shadowRack->effects;
    for (size_t i = 0; i < song.mixer.size() && i < effects.size(); ++i)
        for (size_t j = 0; j < song.mixer[i].effects.size() && j < effects[i].size(); ++j)
            if (auto* p = hostedEffect (effects[i][j]))
                if (auto state = p->captureState())
                    song.mixer[i].effects[j].plugin.state = std::move (*state);

    // Patcher channels and slots run no graph of their own in this build, so no plugin lives
    // inside them to be read.

    auto* shadow = const_cast<RackState*> (shadowRack.get());
    shadow->song.channels = song.channels;
    shadow->song.mixer = song.mixer;
}

void AudioEngine::forEachHostedPlugin (const std::function<void (juce::AudioPluginInstance&, bool)>& visit)
{
    if (shadowRack == nullptr || ! visit)
        return;
    for (const auto& inst : shadowRack->instruments)
        if (auto* p = hostedInstrument (inst); p != nullptr && ! p->isCrashed())
            visit (p->instance(), p->midiOptions().notifyRender);
    for (const auto& slots : shadowRack->effects)
        for (const auto& fx : slots)
            if (auto* p = hostedEffect (fx); p != nullptr && ! p->isCrashed())
                visit (p->instance(), p->midiOptions().notifyRender);
}

void AudioEngine::setPluginsRenderMode (bool offline)
{
    // Scripts may take longer offline; outside gear may hold notes the render left sounding.
    nfx::setRealtimeMode (! offline);
    if (! offline)
        midiSync->releaseNotes();
    if (shadowRack == nullptr)
        return;
    // The rack's own song copy: its channels and slots line up with the live lists.
    const auto& built = shadowRack->song;
    const auto& instruments = shadowRack->instruments;
    for (size_t i = 0; i < built.channels.size() && i < instruments.size(); ++i)
        if (auto* p = hostedInstrument (instruments[i]))
        {
            if (built.channels[i].plugin.notifyRender)
                p->setRenderMode (offline);
            if (offline)
                p->flushReset();
        }

    const auto& effects = shadowRack->effects;
    for (size_t i = 0; i < built.mixer.size() && i < effects.size(); ++i)
        for (size_t j = 0; j < built.mixer[i].effects.size() && j < effects[i].size(); ++j)
            if (auto* p = hostedEffect (effects[i][j]))
            {
                if (built.mixer[i].effects[j].plugin.notifyRender)
                    p->setRenderMode (offline);
                if (offline)
                    p->flushReset();
            }
}

namespace
{
/** A hash of every plugin's latency and parameter values: it changes while a plugin settles. */
std::uint64_t pluginSignature (const std::vector<juce::AudioPluginInstance*>& plugins)
{
    std::uint64_t h = 0x14650fb0739d0383ull;
    auto take = [&h] (std::int64_t value)
    {
        for (int b = 0; b < 8; ++b)
            h = (h ^ (std::uint64_t) (((std::uint64_t) value >> (8 * b)) & 0xffu)) * 0x100000001b3ull;
    };
    for (auto* p : plugins)
    {
        take ((std::int64_t) p->getLatencySamples());
        for (auto* param : p->getParameters())
            take ((std::int64_t) (param->getValue() * 100000.0f));
    }
    return h;
}

double clockSeconds() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }
} // namespace

int AudioEngine::republishForLatency()
{
    if (shadowRack != nullptr && RackState::instrumentLatencies (*shadowRack) != shadowRack->latencies)
    {
        ++latencyRepublishCount;
        publishSong();
    }
    return totalDelayCompensation();
}

warmup::Result AudioEngine::warmUpPlugins (const warmup::Settings& settings, double sampleRate, int blockSize,
                                           const std::function<bool (double)>& progress, int& pdc)
{
    std::vector<juce::AudioPluginInstance*> plugins;
    forEachHostedPlugin ([&plugins] (juce::AudioPluginInstance& p, bool) { plugins.push_back (&p); });
    if (plugins.empty())
        return {};

    // Nothing dies while the warm-up renders, whatever a publication does meanwhile.
    std::vector<std::shared_ptr<Instrument>> heldInstruments (shadowRack->instruments);
    std::vector<std::vector<std::shared_ptr<Effect>>> heldEffects (shadowRack->effects);

    const int step = std::max (blockSize, 1);
    juce::AudioBuffer<float> buffer (2, step);
    juce::MidiBuffer midi;
    const double rate = sampleRate > 1.0 ? sampleRate : 1.0;

    warmup::Result result;
    const double t0 = clockSeconds();
    auto signature = pluginSignature (plugins);
    double now = clockSeconds(), elapsed = now - t0, audio = 0.0, lastChange = t0;
    std::int64_t samples = 0;
    int polls = 0;

    if (elapsed >= settings.maxWallSeconds)
        result.timedOut = true;
    else
        for (;;)
        {
            const auto next = pluginSignature (plugins);
            if (next != signature)
            {
                lastChange = now;
                ++result.changes;
            }
            bool render = true;
            if (audio >= settings.minAudioSeconds)
            {
                if (elapsed >= settings.minWallSeconds && now - lastChange >= settings.stableSeconds)
                    break;
                if (audio > elapsed + 0.02) // far enough ahead of the clock: let the plugins' own threads catch up
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (10));
                    render = false;
                }
            }
            if (render)
            {
                if (progress && (++polls % 32) == 0 && ! progress (0.0))
                {
                    result.cancelled = true;
                    break;
                }
                buffer.clear();
                midi.clear();
                graph.processBlock (buffer, midi);
                ++result.blocks;
                samples += step;
            }
            now = clockSeconds();
            elapsed = now - t0;
            audio = (double) samples / rate;
            signature = next;
            if (elapsed >= settings.maxWallSeconds)
            {
                result.timedOut = true;
                break;
            }
        }
    result.audioSeconds = audio;
    result.wallSeconds = elapsed;

    // A plugin that reports a new latency needs a new delay plan, made on the message thread.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
    {
        pdc = republishForLatency();
    }
    else
    {
        struct Reply
        {
            juce::WaitableEvent done;
            std::atomic<int> pdc { 0 };
        };
        auto reply = std::make_shared<Reply>();
        reply->pdc.store (totalDelayCompensation());
        juce::MessageManager::callAsync ([this, reply]
                                         {
                                             reply->pdc.store (republishForLatency());
                                             reply->done.signal();
                                         });
        reply->done.wait (3000);
        pdc = reply->pdc.load();
    }

    if (rackProcessor != nullptr)
        rackProcessor->prepareToPlay (sampleRate, blockSize);
    return result;
}
} // namespace kelv
