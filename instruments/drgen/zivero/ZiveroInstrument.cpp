// The Zivero instrument on the configuring thread: engines are built here and handed over.
#include "instruments/drgen/zivero/ZiveroInstrument.h"

#include "instruments/GeneratorCreators.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cstring>

namespace kelv
{
std::unique_ptr<Instrument> createZiveroInstrument() { return std::make_unique<ZiveroInstrument>(); }

ZiveroInstrument::ZiveroInstrument()
{
    for (auto& g : glide)
        g = Glide {};
}

ZiveroInstrument::~ZiveroInstrument()
{
    publish (nullptr);
    delete retired.exchange (nullptr);
    delete engine;
}

ZiveroEngine* ZiveroInstrument::noEngine() noexcept
{
    // A pending value that is neither an engine nor "nothing pending": install no engine.
    static char marker;
    return reinterpret_cast<ZiveroEngine*> (&marker);
}

void ZiveroInstrument::publish (ZiveroEngine* built)
{
    auto* replaced = pending.exchange (built);
    if (replaced != noEngine())
        delete replaced;
}

void ZiveroInstrument::destroyRetired() { delete retired.exchange (nullptr); }

ZiveroEngine* ZiveroInstrument::buildEngine() const
{
    if (! preset.valid || tables == nullptr || preset.extended != tables->oxu)
        return nullptr;
    auto e = std::make_unique<ZiveroEngine>();
    applyZiveroPreset (*e, preset, tables, sampleRate);
    return e.release();
}

void ZiveroInstrument::prepare (double rate)
{
    destroyRetired();
    syncEngine();
    if (rate == sampleRate && engine != nullptr)
        return;
    sampleRate = rate;
    auto* built = buildEngine();
    publish (built != nullptr ? built : noEngine());
    syncEngine();
}

void ZiveroInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    destroyRetired();
    tempo.store (tempoBpm > 0.0 ? (float) tempoBpm : 140.0f);
    channelPitch.store (channel.samplerSettings.pitch * 100.0f);
    const auto& newState = channel.pluginState;
    if (newState == state && channel.sample == enginePath)
        return;
    if (channel.sample == enginePath && newState.size() == state.size() && engineInstalled.load() && preset.valid)
    {
        const int o = ziveroParamOffset (state, 0);
        if (o >= 0 && o == ziveroParamOffset (newState, 0))
        {
            int n = 0;
            while (ziveroParamOffset (newState, n) >= 0)
                ++n;
            const size_t end = (size_t) o + 4 * (size_t) n;
            if (std::equal (state.begin(), state.begin() + o, newState.begin())
                && std::equal (state.begin() + (long) end, state.end(), newState.begin() + (long) end))
            {
                std::vector<Change> changes;
                for (int i = 0; i < n; ++i)
                {
                    const size_t at = (size_t) o + 4 * (size_t) i;
                    if (std::memcmp (state.data() + at, newState.data() + at, 4) != 0)
                    {
                        float v;
                        std::memcpy (&v, newState.data() + at, 4);
                        changes.push_back ({ i, v });
                    }
                }
                const auto w = writeIndex.load (std::memory_order_relaxed);
                const auto r = readIndex.load (std::memory_order_acquire);
                const auto freeSpace = (r - w - 1) & 1023;
                if (changes.size() <= freeSpace)
                {
                    auto at = w;
                    for (const auto& c : changes)
                    {
                        ring[at] = c;
                        at = (at + 1) & 1023;
                        writeIndex.store (at, std::memory_order_release);
                    }
                    state = newState;
                    preset = readZiveroState (state);
                    return;
                }
            }
        }
    }
    state = newState;
    enginePath = channel.sample;
    preset = readZiveroState (state);
    tables = loadZiveroTables (enginePath);
    auto* built = buildEngine();
    publish (built != nullptr ? built : noEngine());
}
} // namespace kelv
