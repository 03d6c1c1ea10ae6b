// The instrument's audio-thread slots: they adopt a published patch without waiting and drive
// the engine; nothing here allocates, frees a patch or blocks.
#include "instruments/vozude/VozudeInstrument.h"

#include <algorithm>

namespace kelv::vozude
{
void VozudeInstrument::adoptPendingPatch() noexcept
{
    if (! patchPending.load())
        return;
    std::unique_lock<std::mutex> lock (patchMutex, std::try_to_lock);
    if (! lock.owns_lock() || retired != nullptr)
        return;
    if (pending != nullptr && pending->sampleRate != preparedRate)
        return;
    patchPending.store (false);
    retired = std::move (current);
    current = std::move (pending);
    pending = nullptr;
    engine.setPatch (current.get());
}

void VozudeInstrument::noteOn (int key, float velocity)
{
    adoptPendingPatch();
    const double v = std::clamp ((double) velocity, 0.0, 1.0);
    engine.pitchOffset = channelPitch.load() + finePitch;
    const double pitch = (double) nextNotePitch + ((double) channelPitch.load() + (key * 100.0 - 6000.0));
    engine.startNote (key, std::isfinite (v) ? v : 0.0, volume, pan + nextNotePan, pitch, nextNotePan);
    nextNotePan = nextNotePitch = 0.0f;
}

void VozudeInstrument::releaseOne (int index) noexcept
{
    auto& n = engine.notes[(size_t) index];
    n.held = false;
    engine.notesChanged = true;
    engine.releaseNote (index);
    if (n.active && ! n.held && n.voiceCount <= 0)
        engine.freeNote (index);
}

void VozudeInstrument::noteOff (int key)
{
    adoptPendingPatch();
    int best = -1;
    for (int i = 0; i < 128; ++i)
    {
        const auto& n = engine.notes[(size_t) i];
        if (n.active && n.held && n.key == key && (best < 0 || n.serial > engine.notes[(size_t) best].serial))
            best = i;
    }
    if (best >= 0)
        releaseOne (best);
}

void VozudeInstrument::allNotesOff()
{
    for (int i = 0; i < 128; ++i)
        if (engine.notes[(size_t) i].active && engine.notes[(size_t) i].held)
            releaseOne (i);
}

void VozudeInstrument::setPitch (float coarse, float fine)
{
    coarsePitch = coarse;
    finePitch = fine;
    const float s = coarse + fine;
    if (! std::isfinite (s))
        return;
    for (auto& v : engine.voices)
    {
        if (! v.active || std::isnan (v.bendBase))
            continue;
        const float x = s - v.bendBase;
        if (x != v.lastBend)
        {
            v.pendingBend += x - v.lastBend;
            v.lastBend = x;
        }
    }
}

void VozudeInstrument::slideTo (int key, float cents, float time)
{
    adoptPendingPatch();
    const double k = key < 0 ? -6000.0 : std::min (key, 127) * 100.0 - 6000.0;
    const double e = cents + ((double) channelPitch.load() + k);
    const float T = std::max (time, 1.0f);
    for (auto& v : engine.voices)
    {
        if (! v.active || v.released || v.tailCounter >= 0)
            continue;
        v.slideTarget = (float) (v.slideValue - v.notePitch + e) - v.pendingBend;
        v.slideFramesLeft = T;
        v.slideStep = (v.slideTarget - v.slideValue) / T;
    }
}

void VozudeInstrument::setNextNote (float notePan, float pitchCents, bool)
{
    nextNotePan = notePan;
    nextNotePitch = pitchCents;
}

bool VozudeInstrument::isSilent() { return ! engine.hasActiveVoices() && ! engine.effectTailSounds(); }

void VozudeInstrument::render (float* left, float* right, int n, float gainLeft, float gainRight)
{
    adoptPendingPatch();
    const auto level = voiceLevelOfGains (gainLeft, gainRight);
    const double vol = level.volume, p = level.pan;
    if (vol != volume || p != pan)
    {
        volume = vol;
        pan = p;
        for (auto& note : engine.notes)
            if (note.active)
            {
                note.volume = vol;
                note.pan = note.notePan + p;
            }
        for (auto& v : engine.voices)
            if (v.active && v.note >= 0)
            {
                v.volume = engine.notes[(size_t) v.note].volume;
                v.pan = engine.notes[(size_t) v.note].pan;
            }
    }
    for (int offset = 0; offset < n;)
    {
        const int t = std::min (VozudeEngine::maxFrames, n - offset);
        if (engine.hasActiveVoices() || engine.effectTailSounds())
            engine.blockRender (left + offset, right + offset, t);
        else if (engine.currentPatch() != nullptr)
            engine.idleAdvance (t);
        offset += t;
    }
}
} // namespace kelv::vozude
