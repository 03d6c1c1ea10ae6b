// Audio-thread side of the RedIzivo instrument: notes, glides, bends and rendering.
#include "instruments/redizivo/RedIzivoInstrument.h"

#include "instruments/RenderState.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
int roundAway (double x) noexcept { return (int) std::lround (x); }
} // namespace

void RedIzivoInstrument::enterAudio() noexcept
{
    if (retired.load (std::memory_order_acquire) == nullptr)
        if (auto* taken = pending.exchange (nullptr, std::memory_order_acq_rel))
        {
            retired.store (current.release(), std::memory_order_release);
            current.reset (taken);
            voiceOfKey.fill (-1);
        }
    const auto w = writeIndex.load (std::memory_order_acquire);
    auto r = readIndex.load (std::memory_order_relaxed);
    if (pending.load (std::memory_order_acquire) == nullptr)
        for (; r != w; ++r)
        {
            const auto& change = queue[r % queue.size()];
            current->setRow (change.row, change.value);
        }
    readIndex.store (w, std::memory_order_release);
}

int RedIzivoInstrument::notePan (float s) noexcept { return s < -1.0f ? -64 : roundAway (std::min (s, 1.0f) * 64.0); }

void RedIzivoInstrument::noteOn (int key, float)
{
    enterAudio();
    key = std::clamp (key, 0, 127);
    auto& engine = *current;
    if (const int v = voiceOfKey[(size_t) key]; v >= 0)
        engine.releaseVoice (v);
    panOfKey[(size_t) key] = nextPan;
    const int notePanValue = notePan (nextPan + (float) pan);
    const int pitch = roundAway ((key - 60) * 100.0 + mainPitch.load (std::memory_order_relaxed) + nextPitch);
    const int voice = engine.noteStart (key, notePanValue, (float) volume, pitch, 0.0f, 0.0f);
    for (auto& v : voiceOfKey)
        if (v == voice)
            v = -1;
    voiceOfKey[(size_t) key] = voice;
    auto& slot = engine.slots[(size_t) voice];
    slot.bendReference = mainPitch.load (std::memory_order_relaxed) + pitchB;
    slot.bendApplied = 0.0f;
    slot.glide.takePortamento();
    nextPan = nextPitch = 0.0f;
}

void RedIzivoInstrument::noteOff (int key)
{
    enterAudio();
    if (key < 0 || key > 127)
        return;
    const int v = voiceOfKey[(size_t) key];
    if (v < 0)
        return;
    current->releaseVoice (v);
    voiceOfKey[(size_t) key] = -1;
}

void RedIzivoInstrument::allNotesOff()
{
    for (int key = 0; key < 128; ++key)
        noteOff (key);
}

void RedIzivoInstrument::setPitch (float a, float b)
{
    pitchA = a;
    pitchB = b;
    const float total = a + b;
    for (auto& slot : current->slots)
    {
        if (! slot.active)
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
        if (slot.glide.pendingBend != 0.0f)
        {
            slot.glide.applyBend();
            slot.pitch = slot.basePitch + roundAway (slot.glide.current);
        }
    }
}

void RedIzivoInstrument::slideTo (int key, float cents, float lengthSamples)
{
    enterAudio();
    key = std::clamp (key, 0, 127);
    const float target = (float) ((key - 60) * 100) + mainPitch.load (std::memory_order_relaxed) + cents;
    auto& engine = *current;
    for (const int v : voiceOfKey)
    {
        if (v < 0 || ! engine.slots[(size_t) v].active)
            continue;
        auto& slot = engine.slots[(size_t) v];
        slot.glide.slideTo (target - (float) slot.basePitch, lengthSamples);
    }
}

void RedIzivoInstrument::setNextNote (float panIn, float pitchCents, bool)
{
    nextPan = panIn;
    nextPitch = pitchCents;
}

bool RedIzivoInstrument::isSilent()
{
    return pending.load (std::memory_order_acquire) == nullptr && ! current->hasActiveSlot() && ! current->chorusTail();
}

void RedIzivoInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    enterAudio();
    auto& engine = *current;
    const auto level = voiceLevelOfGains (leftGain, rightGain);
    if (level.volume != volume || level.pan != pan)
    {
        volume = level.volume;
        pan = level.pan;
        for (auto& slot : engine.slots)
            if (slot.active && slot.key < 128)
            {
                slot.level = (float) volume;
                slot.pan = notePan (panOfKey[(size_t) std::clamp (slot.key, 0, 127)] + (float) pan);
            }
    }
    for (int offset = 0; offset < numSamples;)
    {
        const int m = std::min (redizivo::Engine::maxBlock, numSamples - offset);
        finished.clear();
        engine.render (left + offset, right + offset, m, &finished);
        for (auto& slot : engine.slots)
        {
            if (! slot.active)
                continue;
            slot.glide.advance (m);
            slot.pitch = slot.basePitch + roundAway (slot.glide.current);
        }
        for (const int v : finished)
        {
            for (auto& k : voiceOfKey)
                if (k == v)
                    k = -1;
            auto& slot = engine.slots[(size_t) v];
            if (slot.active)
            {
                engine.voices[(size_t) v].amp.stage = engine.voices[(size_t) v].filterEnv.stage = 4;
                slot.active = 0;
            }
        }
        offset += m;
    }
}

void RedIzivoInstrument::setParameter (int index, float value)
{
    enterAudio();
    if (index < 0 || index >= redizivo::numRows || ! std::isfinite (value))
        return;
    const double x = std::clamp ((double) value, 0.0, 1.0);
    const auto& spec = redizivo::rowTable()[(size_t) index];
    int integer;
    if (spec.kind == redizivo::RowSpec::switchRow)
        integer = x >= 0.5 ? 1 : 0;
    else if (index >= 54 && index <= 56)
        integer = roundAway (x * 4.0);
    else if (index == 57)
        integer = roundAway (x * 3.0);
    else if (spec.scale == 20160)
        integer = roundAway (x * 48.0) * 420;
    else
        integer = roundAway (x * 65535.0);
    current->setRow (index, integer);
}
} // namespace kelv
