// Audio-thread side of the spectral generator: taking engines over, notes, pitch, slides,
// automation and rendering.
#include "instruments/zare/ZareInstrument.h"

#include "presets/banks/ZareParamTable.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
void ZareInstrument::syncEngine() noexcept
{
    // A replaced engine is parked for the configuring thread to free; while one still waits there
    // the next hand-over waits too (unless there is nothing to park), so the audio thread never
    // frees an engine.
    const auto canPark = [this] { return engine == nullptr || retiredEngine.load (std::memory_order_acquire) == nullptr; };
    if (dropGeneration.load (std::memory_order_acquire) != 0 && canPark())
        if (const auto dropped = dropGeneration.exchange (0, std::memory_order_acq_rel); dropped != 0)
        {
            if (engine != nullptr)
                retiredEngine.store (engine.release(), std::memory_order_release);
            appliedGeneration = dropped;
        }
    if (canPark())
        if (auto* taken = pendingEngine.exchange (nullptr, std::memory_order_acq_rel))
        {
            if (engine != nullptr)
                retiredEngine.store (engine.release(), std::memory_order_release);
            engine.reset (taken);
            appliedGeneration = taken->generation;
            for (int i = 0; i < 64; ++i)
                if (pendingParams[(size_t) i] != noValue)
                    engine->setParameter (i, pendingParams[(size_t) i]);
        }
    // Changes for an engine not taken over yet wait in the ring; those for a replaced one go.
    const auto write = queueWrite.load (std::memory_order_acquire);
    auto read = queueRead.load (std::memory_order_relaxed);
    while (read != write)
    {
        const auto& change = paramQueue[(size_t) read];
        if (change.generation > appliedGeneration)
            break;
        if (change.generation == appliedGeneration && change.index >= 0 && change.index < 64)
        {
            pendingParams[(size_t) change.index] = noValue;
            if (engine != nullptr)
                engine->setParameter (change.index, (int) change.value);
        }
        read = (read + 1) % ringSize;
    }
    queueRead.store (read, std::memory_order_release);
}

void ZareInstrument::noteOn (int key, float velocity)
{
    syncEngine();
    if (engine == nullptr)
        return;
    engine->polyphonyLimit = mono.load (std::memory_order_relaxed) ? 1 : 0;
    const float cp = channelPitch.load (std::memory_order_relaxed);
    engine->pitchOffset = cp + pitchFine;
    const double v = std::isfinite (velocity) ? std::clamp ((double) velocity, 0.0, 1.0) : 0.0;
    engine->noteOn (key, v, volume, pan + nextNotePan, (double) nextNotePitch + cp, 0.0, 0.0, 0.5, key, nextNotePan);
    nextNotePan = nextNotePitch = 0.0f;
}

void ZareInstrument::noteOff (int key)
{
    syncEngine();
    if (engine == nullptr)
        return;
    for (auto* v : engine->activeVoices())
        if (v->noteKey == key && ! v->released)
        {
            v->released = true;
            engine->release (*v);
            return;
        }
}

void ZareInstrument::allNotesOff()
{
    syncEngine();
    if (engine == nullptr)
        return;
    for (auto* v : engine->activeVoices())
        if (v->stage <= 8)
            engine->cut (*v);
}

void ZareInstrument::setPitch (float coarseCents, float fineCents)
{
    pitchCoarse = coarseCents;
    pitchFine = fineCents;
    const float total = coarseCents + fineCents;
    if (engine == nullptr || ! std::isfinite (total))
        return;
    for (auto* v : engine->activeVoices())
    {
        if (v->removed || std::isnan (v->startPitchOffset))
            continue;
        const float d = total - v->startPitchOffset;
        if (d != v->bendApplied)
        {
            v->pendingOffset += d - v->bendApplied;
            v->bendApplied = d;
        }
    }
}

void ZareInstrument::slideTo (int key, float cents, float lengthSamples)
{
    syncEngine();
    if (engine == nullptr)
        return;
    const float keyCents = key < 0 ? -6000.0f : (float) (100 * std::min (key, 127) - 6000);
    const float target = cents + channelPitch.load (std::memory_order_relaxed) + keyCents;
    const float length = std::max (lengthSamples, 1.0f);
    for (auto* v : engine->activeVoices())
    {
        if (v->released || v->removed)
            continue;
        v->glideTarget = (float) (v->glideCurrent - v->notePitch + target) - v->pendingOffset;
        v->glideRemaining = length;
        v->glideStep = (v->glideTarget - v->glideCurrent) / length;
    }
}

void ZareInstrument::setNextNote (float panIn, float pitchCents, bool)
{
    nextNotePan = panIn;
    nextNotePitch = pitchCents;
}

bool ZareInstrument::isSilent()
{
    if (engine == nullptr)
        return pendingEngine.load (std::memory_order_acquire) == nullptr;
    return pendingEngine.load (std::memory_order_acquire) == nullptr && engine->finished();
}

void ZareInstrument::setParameter (int index, float value01)
{
    syncEngine();
    const auto& table = mode == 1 ? banks::dodararParamTable() : banks::zareParamTable();
    const auto* record = banks::findZareParam (table, index);
    if (record == nullptr || ! std::isfinite (value01) || (index >= 49 && ! (index == 63 && mode == 1)))
        return;
    const int value = (int) std::trunc (record->minimum)
                      + (int) std::nearbyint ((record->maximum - record->minimum) * std::clamp ((double) value01, 0.0, 1.0));
    pendingParams[(size_t) index] = value;
    if (engine != nullptr)
        engine->setParameter (index, value);
}

void ZareInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    syncEngine();
    if (engine == nullptr || numSamples <= 0)
        return;
    const auto gains = voiceLevelOfGains (leftGain, rightGain);
    const double level = gains.volume, newPan = gains.pan;
    if (level != volume || newPan != pan)
    {
        volume = level;
        pan = newPan;
        for (auto* v : engine->activeVoices())
        {
            v->level = level;
            v->pan = v->notePan + newPan;
        }
    }
    for (int done = 0; done < numSamples;)
    {
        const int chunk = std::min (512, numSamples - done);
        if (! engine->finished())
            engine->render (left + done, right + done, chunk);
        else
            engine->idle (chunk);
        done += chunk;
    }
}
} // namespace kelv
