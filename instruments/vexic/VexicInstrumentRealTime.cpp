// Audio-thread side of the synth instrument: taking settings over, notes, MIDI, pitch, slides,
// rendering and the silence report.
#include "instruments/vexic/VexicInstrument.h"

#include "instruments/RenderState.h"

#include <algorithm>
#include <cmath>

namespace kelv::vexic
{
void VexicInstrument::applyPending() noexcept
{
    if (retiredSettings.load (std::memory_order_acquire) == nullptr)
        if (auto* taken = pendingSettings.exchange (nullptr, std::memory_order_acq_rel))
        {
            retiredSettings.store (active, std::memory_order_release);
            active = taken;
            engine->configure (sampleRate, *active);
        }
    const auto write = queueWrite.load (std::memory_order_acquire);
    auto read = queueRead.load (std::memory_order_relaxed);
    while (read != write)
    {
        const auto& change = paramQueue[(size_t) read];
        engine->params[(size_t) change.index] = change.value;
        engine->setParameter (change.index, change.value);
        read = (read + 1) % queueSize;
    }
    queueRead.store (read, std::memory_order_release);
}

void VexicInstrument::noteOn (int key, float velocity)
{
    applyPending();
    const float x = std::isfinite (velocity) ? std::clamp (velocity, 0.0f, 1.0f) : 0.0f;
    const double v = (std::pow (11.0, 1.28 * x) - 1.0) / 10.0;
    const int k = std::clamp (key, 0, 127);
    keyPan[(size_t) k] = nextNotePan;
    const double notePan = std::clamp ((double) nextNotePan + pan, -1.0, 1.0);
    const float pitch = channelPitch.load (std::memory_order_relaxed);
    engine->noteOn (k, v, volume, notePan, (double) nextNotePitch + pitch);
    auto& slot = engine->keys[(size_t) k];
    slot.bendReference = pitch + pitchFine;
    slot.bendApplied = 0.0f;
    slot.glide.takePortamento();
    engine->slidesActive = engine->slidesActive || slot.glide.moving();
    nextNotePan = nextNotePitch = 0.0f;
}

void VexicInstrument::noteOff (int key)
{
    applyPending();
    if (key < 0 || key > 127)
        return;
    engine->keys[(size_t) key].released = true;
    engine->keyLevel[(size_t) key] = 0.0f;
    engine->noteOff (key);
}

void VexicInstrument::allNotesOff()
{
    for (int k = 0; k < 128; ++k)
        if (engine->keys[(size_t) k].held)
        {
            engine->keys[(size_t) k].released = true;
            engine->keyLevel[(size_t) k] = 0.0f;
            engine->noteOff (k);
        }
}

void VexicInstrument::sendMidi (const std::uint8_t* bytes, int length)
{
    if (bytes == nullptr || length <= 1)
        return;
    applyPending();
    const int status = bytes[0] & 0xF0;
    if (status == 0xB0 && length > 2)
    {
        const int n = bytes[1] & 0x7F;
        if (n == 7 || n == 10 || n == 32)
            return;
        engine->cc[(size_t) n] = (float) (bytes[2] & 0x7F) / 127.0f;
        engine->controlChange (n);
    }
    else if (status == 0xD0)
    {
        engine->aftertouch = (float) (bytes[1] & 0x7F) / 127.0f;
        engine->applyModulation();
    }
}

void VexicInstrument::setPitch (float coarseCents, float fineCents)
{
    pitchCoarse = coarseCents;
    pitchFine = fineCents;
    const float total = coarseCents + fineCents;
    for (auto& slot : engine->keys)
    {
        if (! slot.held)
            continue;
        if (std::isfinite (total) && ! std::isnan (slot.bendReference))
        {
            const float d = total - slot.bendReference;
            if (d != slot.bendApplied)
            {
                slot.glide.pendingBend += d - slot.bendApplied;
                slot.bendApplied = d;
            }
        }
        slot.glide.applyBend();
    }
}

void VexicInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    applyPending();
    engine->tempo = tempo.load (std::memory_order_relaxed);
    const auto level = voiceLevelOfGains (leftGain, rightGain);
    if (level.volume != volume || level.pan != pan)
    {
        volume = level.volume;
        pan = level.pan;
        for (int k = 0; k < 128; ++k)
        {
            auto& slot = engine->keys[(size_t) k];
            if (! slot.held)
                continue;
            slot.level = volume;
            slot.pan = std::clamp ((double) keyPan[(size_t) k] + pan, -1.0, 1.0);
        }
    }
    if (numSamples > 0)
        engine->render (left, right, numSamples);
}

void VexicInstrument::setParameter (int index, float value)
{
    applyPending();
    if (! std::isfinite (value) || index < 0 || index >= paramCount || index == 294 || (index >= 306 && index <= 315))
        return;
    const auto& specs = paramSpecs();
    const auto found = std::lower_bound (specs.begin(), specs.end(), index, [] (const auto& s, int n) { return s.number < n; });
    if (found == specs.end() || found->number != index)
        return;
    float mapped = found->minimum + std::clamp (value, 0.0f, 1.0f) * (found->maximum - found->minimum);
    if (found->integer)
        mapped = std::round (mapped);
    engine->params[(size_t) index] = mapped;
    engine->setParameter (index, mapped);
}

void VexicInstrument::slideTo (int key, float cents, float lengthSamples)
{
    applyPending();
    const float target = cents + channelPitch.load (std::memory_order_relaxed) + 100.0f * (float) (std::clamp (key, 0, 127) - 60);
    for (int i = 0; i < 128; ++i)
    {
        auto& slot = engine->keys[(size_t) i];
        if (! slot.held || slot.released)
            continue;
        slot.glide.slideTo (target - (float) (100.0 * (i - 60) + slot.pitch), lengthSamples);
        engine->slidesActive = true;
    }
}

void VexicInstrument::setNextNote (float notePan, float pitchCents, bool)
{
    nextNotePan = notePan;
    nextNotePitch = pitchCents;
}

bool VexicInstrument::isSilent()
{
    const auto& e = *engine;
    if (e.hasVoices() || e.effects.isRinging() || pendingSettings.load (std::memory_order_acquire) != nullptr)
        return false;
    bool lfoHasTarget = e.filterLfoAmount > 1.0e-7 || e.lfo2ToPitch != 0.0;
    for (const auto& o : e.osc)
        lfoHasTarget = lfoHasTarget || o.lfo1Amount != 0.0f || o.lfo2Amount != 0.0f;
    for (int s = 0; s < 8; ++s)
        lfoHasTarget = lfoHasTarget || e.modSource[(size_t) s] == 2 || e.modSource[(size_t) s] == 3;
    if (lfoHasTarget && (e.lfoFree[0] || e.lfoFree[1]))
        return false;
    for (const auto& slot : e.keys)
        if (slot.held)
            return false;
    return true;
}
} // namespace kelv::vexic
