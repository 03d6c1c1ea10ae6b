// The DizaVuzu channel: engine builds from the data folder, hand-over, parameter queue, notes,
// pitch, slides and chunked rendering.
#include "instruments/drgen/dizavuzu/DizaVuzuInstrument.h"

#include "instruments/GeneratorCreators.h"
#include "instruments/drgen/common/DrGenParamChange.h"
#include "instruments/RenderState.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv
{
void DizaVuzuInstrument::buildEngine()
{
    auto holder = std::make_unique<DizaVuzuHolder>();
    holder->sampleRate = sampleRate.load();
    DizaVuzuStateRecord record;
    if (readDizaVuzuState (storedState, record) && ! storedFolder.empty())
    {
        auto table = dizaVuzuLoadWavePath (dizaVuzuJoinPath (storedFolder, "sounddata"));
        std::shared_ptr<const Wave> noise;
        if (! record.noiseSample.empty())
            noise = dizaVuzuLoadWavePath (dizaVuzuJoinPath (dizaVuzuJoinPath (storedFolder, "Noise Samples"), record.noiseSample));
        auto engine = std::make_unique<DizaVuzuEngine>();
        if (engine->install (record, std::move (table), std::move (noise), holder->sampleRate))
            holder->engine = std::move (engine);
    }
    loaded = holder->engine != nullptr;
    handOver.publish (std::move (holder));
}

void DizaVuzuInstrument::syncEngine() noexcept
{
    const bool taken = takePublishedEngine (handOver, queue, [this] (DizaVuzuHolder& h) {
        live = h.engine.get();
        applyChannelLevel();
    });
    if (! taken)
        return;
    if (live == nullptr)
        return;
    DrGenParamChange change;
    while (queue.pop (change))
        if (change.index >= 0 && change.index < dizaVuzuParamCount)
            live->params[(size_t) change.index] = change.value;
}

void DizaVuzuInstrument::applyChannelLevel() noexcept
{
    if (live == nullptr)
        return;
    for (int k = 0; k < 128; ++k)
        if (auto& key = live->keys[(size_t) k]; key.active)
        {
            key.gain = channelGain;
            key.pan = std::clamp ((double) notePan[(size_t) k] + channelPan, -1.0, 1.0);
        }
}

void DizaVuzuInstrument::prepare (double rate)
{
    handOver.drainRetired();
    sampleRate.store (rate > 0.0 ? rate : 44100.0);
    buildEngine();
    syncEngine();
}

void DizaVuzuInstrument::configure (const ChannelDef& channel, double)
{
    handOver.drainRetired();
    channelPitch.store (drGenFinite (channel.samplerSettings.pitch * 100.0f));
    const auto& next = channel.pluginState;
    if (next == storedState && channel.sample == storedFolder)
        return;
    constexpr size_t params = dizaVuzuParamOffset0, paramsEnd = dizaVuzuMinStateSize;
    if (channel.sample == storedFolder && loaded && ! handOver.hasPending() && next.size() == storedState.size() && next.size() >= paramsEnd
        && std::equal (next.begin(), next.begin() + params, storedState.begin())
        && std::equal (next.begin() + paramsEnd, next.end(), storedState.begin() + paramsEnd) && 1024 - queue.size() >= (size_t) dizaVuzuParamCount)
    {
        for (int i = 0; i < dizaVuzuParamCount; ++i)
        {
            const size_t at = params + 4 * (size_t) i;
            if (std::memcmp (next.data() + at, storedState.data() + at, 4) == 0)
                continue;
            DrGenParamChange change { i, 0.0f };
            std::memcpy (&change.value, next.data() + at, 4);
            queue.push (change);
        }
        storedState = next;
        return;
    }
    storedState = next;
    storedFolder = channel.sample;
    buildEngine();
}

void DizaVuzuInstrument::noteOn (int key, float velocity)
{
    syncEngine();
    if (live == nullptr)
        return;
    const int k = std::clamp (key, 0, 127);
    notePan[(size_t) k] = nextPan;
    const float pitch = channelPitch.load (std::memory_order_relaxed);
    live->noteOn (k, noteVelocityLevel (std::clamp (velocity, 0.0f, 1.0f)), channelGain, std::clamp ((double) nextPan + channelPan, -1.0, 1.0),
                  nextPitch + pitch);
    auto& record = live->keys[(size_t) k];
    record.reference = pitch + finePitch;
    record.applied = 0.0f;
    record.glide.takePortamento();
    nextPan = nextPitch = 0.0f;
}

void DizaVuzuInstrument::noteOff (int key)
{
    syncEngine();
    if (live != nullptr)
        live->releaseKey (key);
}

void DizaVuzuInstrument::allNotesOff()
{
    syncEngine();
    if (live != nullptr)
        live->releaseAll();
}

void DizaVuzuInstrument::setPitch (float coarse, float fine)
{
    coarsePitch = coarse;
    finePitch = fine;
    if (live != nullptr)
        live->applyPitch (coarse, fine);
}

void DizaVuzuInstrument::setParameter (int index, float value)
{
    syncEngine();
    if (live != nullptr && index >= 0 && index < dizaVuzuParamCount && std::isfinite (value))
        live->params[(size_t) index] = std::clamp (value, 0.0f, 1.0f);
}

void DizaVuzuInstrument::slideTo (int key, float cents, float lengthSamples)
{
    if (! std::isfinite (cents) || ! std::isfinite (lengthSamples))
        return;
    syncEngine();
    if (live != nullptr)
        live->slideHeld (key, cents, lengthSamples, channelPitch.load (std::memory_order_relaxed));
}

void DizaVuzuInstrument::setNextNote (float pan, float pitchCents, bool)
{
    nextPan = drGenFinite (pan);
    nextPitch = drGenFinite (pitchCents);
}

void DizaVuzuInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    syncEngine();
    if (numSamples < 1 || live == nullptr)
        return;
    const auto level = voiceLevelOfGains (leftGain, rightGain);
    if (level.volume != channelGain || level.pan != channelPan)
    {
        channelGain = level.volume;
        channelPan = level.pan;
        applyChannelLevel();
    }
    for (int done = 0; done < numSamples; done += DizaVuzuEngine::maxFrames)
        live->render (left + done, right + done, std::min (DizaVuzuEngine::maxFrames, numSamples - done));
}

std::unique_ptr<Instrument> createDizaVuzuInstrument() { return std::make_unique<DizaVuzuInstrument>(); }
} // namespace kelv
