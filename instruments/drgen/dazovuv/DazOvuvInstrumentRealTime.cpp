// Audio-thread side of the DazOvuv instrument: engine hand-over, notes, pitch and rendering.
#include "instruments/drgen/dazovuv/DazOvuvInstrument.h"

#include "instruments/RenderState.h"
#include "instruments/drgen/dazovuv/DazOvuvState.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
void DazOvuvInstrument::applyPending() noexcept
{
    // An engine given up waits in the retired slot for the configuring thread to free it; while
    // that slot is taken, the hand-over waits for the next call.
    if (retiredEngine.load (std::memory_order_acquire) != nullptr)
        return;
    if (dropEngine.exchange (false))
    {
        retiredEngine.store (engine.release(), std::memory_order_release);
        return; // an engine published since waits for the slot to be freed
    }
    if (auto* next = pendingEngine.exchange (nullptr, std::memory_order_acq_rel))
    {
        retiredEngine.store (engine.release(), std::memory_order_release);
        engine.reset (next);
        readIndex.store (writeIndex.load (std::memory_order_acquire), std::memory_order_release);
        engine->setParameter (dazOvuvModWheelParam, modWheel.load());
        engine->setParameter (dazOvuvPitchBendParam, pitchBend.load());
    }
    if (engine == nullptr)
        return;
    auto r = readIndex.load (std::memory_order_relaxed);
    const auto w = writeIndex.load (std::memory_order_acquire);
    for (; r != w; ++r)
    {
        const auto& c = changes[(size_t) (r % 1024)];
        engine->setParameter (c.index, c.value);
    }
    readIndex.store (r, std::memory_order_release);
}

void DazOvuvInstrument::noteOn (int key, float velocity)
{
    applyPending();
    if (engine == nullptr)
        return;
    const double b = std::pow (11.0, 1.28 * std::clamp (velocity, 0.0f, 1.0f));
    key = std::clamp (key, 0, 127);
    keyPan[(size_t) key] = nextPan;
    const float transpose = transposeCents.load();
    engine->noteOn (key, (b - 1.0) / 10.0, volume, std::clamp ((double) nextPan + pan, -1.0, 1.0), nextPitch + transpose);
    auto& slot = engine->slot (key);
    slot.pitchBase = transpose + finePitch;
    slot.appliedChange = 0.0f;
    auto& context = threadRenderContext();
    if (context.glideSamples > 0.0f)
    {
        const float offset = context.glideCents;
        slot.pendingChange = 0.0f;
        slot.slideCurrent = 0.0f;
        slot.slideTarget = -offset;
        slot.slideRemaining = std::max (context.glideSamples, 1.0f);
        slot.slideStep = -offset / slot.slideRemaining;
        context.glideTaken = 1;
    }
    if (slot.pendingChange != 0.0f || slot.slideRemaining > 0.0f)
        engine->setSlidesActive();
    nextPan = nextPitch = 0.0f;
}

void DazOvuvInstrument::endSlot (int key) noexcept
{
    auto& slot = engine->slot (key);
    if (! slot.active)
        return;
    slot.released = true;
    engine->releaseKey (key);
}

void DazOvuvInstrument::noteOff (int key)
{
    applyPending();
    if (key < 0 || key > 127 || engine == nullptr)
        return;
    endSlot (key);
}

void DazOvuvInstrument::allNotesOff()
{
    applyPending();
    if (engine == nullptr)
        return;
    for (int key = 0; key < 128; ++key)
        endSlot (key);
}

void DazOvuvInstrument::setPitch (float coarse, float fine)
{
    coarsePitch = coarse;
    finePitch = fine;
    if (engine == nullptr)
        return;
    const float total = coarse + fine;
    for (int key = 0; key < 128; ++key)
    {
        auto& slot = engine->slot (key);
        if (! slot.active)
            continue;
        if (std::isfinite (total) && ! std::isnan (slot.pitchBase))
        {
            const float d = total - slot.pitchBase;
            if (d != slot.appliedChange)
            {
                slot.pendingChange += d - slot.appliedChange;
                slot.appliedChange = d;
            }
        }
        if (slot.pendingChange != 0.0f)
        {
            slot.slideCurrent += slot.pendingChange;
            slot.slideTarget += slot.pendingChange;
            slot.pendingChange = 0.0f;
        }
    }
}

void DazOvuvInstrument::render (float* left, float* right, int n, float gainL, float gainR)
{
    applyPending();
    if (engine == nullptr)
        return;
    engine->setTempo (tempo.load());
    const auto level = voiceLevelOfGains (gainL, gainR);
    if (level.volume != volume || level.pan != pan)
    {
        volume = level.volume;
        pan = level.pan;
        for (int key = 0; key < 128; ++key)
        {
            auto& slot = engine->slot (key);
            if (! slot.active)
                continue;
            slot.volume = volume;
            slot.pan = std::clamp ((double) keyPan[(size_t) key] + pan, -1.0, 1.0);
        }
    }
    if (n > 0)
        engine->render (left, right, n, positionMoving ? positionBeats : -1.0);
}

void DazOvuvInstrument::setParameter (int index, float value)
{
    applyPending();
    const auto& specs = dazOvuvParamSpecs();
    const auto it = std::lower_bound (specs.begin(), specs.end(), index, [] (const natives::ParamSpec& s, int i) { return s.number < i; });
    if (it == specs.end() || it->number != index || ! std::isfinite (value) || engine == nullptr)
        return;
    float v = it->minimum + (it->maximum - it->minimum) * std::clamp (value, 0.0f, 1.0f);
    if (it->integer)
        v = std::round (v);
    engine->setParameter (index, v);
}

void DazOvuvInstrument::slideTo (int key, float pitchCents, float duration)
{
    applyPending();
    if (engine == nullptr)
        return;
    const int clamped = key < 0 ? 0 : (key > 126 ? 127 : key);
    const float target = pitchCents + transposeCents.load() + (float) (clamped - 60) * 100.0f;
    for (int k = 0; k < 128; ++k)
    {
        auto& slot = engine->slot (k);
        if (! slot.active || slot.released)
            continue;
        const float offset = target - (float) (100 * (k - 60) + slot.pitch) - slot.pendingChange;
        slot.slideTarget = offset;
        slot.slideRemaining = std::max (duration, 1.0f);
        slot.slideStep = (offset - slot.slideCurrent) / slot.slideRemaining;
        engine->setSlidesActive();
    }
}

void DazOvuvInstrument::setNextNote (float panOffset, float pitchOffset, bool)
{
    nextPan = panOffset;
    nextPitch = pitchOffset;
}

void DazOvuvInstrument::setTransportPosition (double ticks)
{
    positionMoving = lastPosition >= 0.0 && lastPosition != ticks;
    lastPosition = ticks;
    positionBeats = ticks / 960.0;
}

bool DazOvuvInstrument::isSilent()
{
    if (engine == nullptr)
        return pendingEngine.load (std::memory_order_acquire) == nullptr;
    return ! (engine->anyVoiceSounding() || engine->arpeggiatorBusy() || engine->effectTailRunning() || engine->anySlotActive());
}
} // namespace kelv
