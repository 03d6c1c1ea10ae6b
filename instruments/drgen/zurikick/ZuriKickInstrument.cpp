// The Zevev Avez channel: engine builds and hand-over, parameter queue, notes and the tick-bound
// sub-block render.
#include "instruments/drgen/zurikick/ZuriKickInstrument.h"

#include "instruments/GeneratorCreators.h"
#include "instruments/drgen/common/DrGenParamChange.h"
#include "instruments/drgen/zurikick/ZuriKickState.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
ZuriKickInstrument::ZuriKickInstrument() : bufferL (512, 0.0f), bufferR (512, 0.0f) {}

void ZuriKickInstrument::buildEngine()
{
    auto engine = std::make_unique<ZuriKickEngine>();
    engine->load (storedState, sampleRate.load(), tempo.load(), 96); // an unusable state stays unloaded: silent
    handOver.publish (std::move (engine));
}

void ZuriKickInstrument::syncEngine() noexcept
{
    if (! takePublishedEngine (handOver, queue, [this] (ZuriKickEngine& e) { live = e.loaded ? &e : nullptr; }))
        return;
    if (live == nullptr)
        return;
    DrGenParamChange change;
    while (queue.pop (change))
    {
        if (change.index < 0 || change.index > 5)
            continue;
        const auto [low, high] = zuriKickParamRanges()[(size_t) change.index];
        const auto v = (std::int32_t) std::clamp (change.value, (float) low, (float) high);
        if (v != live->params[(size_t) change.index])
        {
            live->params[(size_t) change.index] = v;
            live->updateCoefficients();
        }
    }
}

void ZuriKickInstrument::prepare (double rate)
{
    handOver.drainRetired();
    sampleRate.store (rate > 0.0 ? rate : 44100.0);
    buildEngine();
    syncEngine();
}

void ZuriKickInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    handOver.drainRetired();
    channelPitch.store (drGenFinite (channel.samplerSettings.pitch * 100.0f));
    mono.store (channel.maxPolyphony == 1);
    const double t = tempoBpm > 0.0 ? tempoBpm : 120.0;
    const auto& next = channel.pluginState;
    const bool sameTempo = t == tempo.load();
    if (next == storedState && sameTempo)
        return;
    if (sameTempo && ! handOver.hasPending() && isZuriKickState (next) && isZuriKickState (storedState) && next.size() == storedState.size()
        && std::equal (next.begin(), next.begin() + 4, storedState.begin()) && std::equal (next.begin() + 28, next.end(), storedState.begin() + 28))
    {
        std::vector<DrGenParamChange> changes;
        for (int i = 0; i < 6; ++i)
            if (zuriKickParam (next, i) != zuriKickParam (storedState, i))
                changes.push_back ({ i, (float) zuriKickParam (next, i) });
        if (1024 - queue.size() >= changes.size())
        {
            for (const auto& c : changes)
                queue.push (c);
            storedState = next;
            return;
        }
    }
    storedState = next;
    tempo.store (t);
    buildEngine();
}

void ZuriKickInstrument::noteOn (int key, float velocity)
{
    syncEngine();
    if (live == nullptr)
        return;
    live->polyphonyLimit = mono.load (std::memory_order_relaxed) ? 1 : 0;
    const double velocityGain = noteVelocityLevel (std::clamp (velocity, 0.0f, 1.0f));
    const int index = live->startVoice (std::clamp (key, 0, 127), velocityGain, (float) (channelVolume * velocityGain),
                                        (float) (nextPan + channelPan), nextPitch + channelPitch.load (std::memory_order_relaxed));
    live->voices[(size_t) index].notePan = nextPan;
    nextPan = nextPitch = 0.0f;
}

void ZuriKickInstrument::noteOff (int key)
{
    syncEngine();
    if (live == nullptr)
        return;
    for (int i = 0; i < live->activeCount; ++i)
    {
        auto& v = live->voices[(size_t) live->active[(size_t) i]];
        if (v.key == key)
            live->releaseVoice (v);
    }
}

void ZuriKickInstrument::allNotesOff()
{
    syncEngine();
    if (live == nullptr)
        return;
    for (int i = 0; i < live->activeCount; ++i)
        live->releaseVoice (live->voices[(size_t) live->active[(size_t) i]]);
}

void ZuriKickInstrument::setParameter (int index, float value)
{
    syncEngine();
    if (live == nullptr || ! std::isfinite (value) || index < 0 || index >= 6)
        return;
    const auto [low, high] = zuriKickParamRanges()[(size_t) index];
    const auto v = (std::int32_t) std::round ((float) low + (float) (high - low) * std::clamp (value, 0.0f, 1.0f));
    if (v == live->params[(size_t) index])
        return;
    live->params[(size_t) index] = v;
    live->updateCoefficients();
}

void ZuriKickInstrument::setNextNote (float pan, float pitchCents, bool)
{
    nextPan = drGenFinite (pan);
    nextPitch = drGenFinite (pitchCents);
}

bool ZuriKickInstrument::isSilent()
{
    return live == nullptr || live->activeCount == 0;
}

void ZuriKickInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    syncEngine();
    if (numSamples <= 0 || live == nullptr)
        return;
    auto& e = *live;
    const auto level = voiceLevelOfGains (leftGain, rightGain);
    if (level.volume != channelVolume || level.pan != channelPan)
    {
        channelVolume = level.volume;
        channelPan = level.pan;
        for (int i = 0; i < e.activeCount; ++i)
        {
            auto& v = e.voices[(size_t) e.active[(size_t) i]];
            v.volume = (float) (channelVolume * v.velocityGain);
            v.pan = (float) (channelPan + v.notePan);
        }
    }
    const double tickLength = 60.0 * e.sampleRate / (96.0 * tempo.load (std::memory_order_relaxed));
    for (int offset = 0; offset < numSamples;)
    {
        if (tickCountdown <= 0.0)
        {
            e.tickBoundary = true;
            e.envelopes.advanceTick();
            tickCountdown += tickLength;
        }
        const int most = std::min (numSamples - offset, 512);
        int u = (int) std::ceil (tickCountdown);
        if (u < 1 || u > most)
            u = most;
        if (e.activeCount > 0)
        {
            e.render (bufferL.data(), bufferR.data(), u);
            for (int i = 0; i < u; ++i)
            {
                left[offset + i] += bufferL[(size_t) i];
                right[offset + i] += bufferR[(size_t) i];
            }
        }
        tickCountdown -= u;
        offset += u;
    }
}

std::unique_ptr<Instrument> createZuriKickInstrument() { return std::make_unique<ZuriKickInstrument>(); }
} // namespace kelv
