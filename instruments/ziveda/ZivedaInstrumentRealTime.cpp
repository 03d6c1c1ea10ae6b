// Audio-thread side of the FM instrument: taking engines over, notes, pitch, slides, rendering.
#include "instruments/ziveda/ZivedaInstrument.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
void ZivedaInstrument::takeOver() noexcept
{
    // The replaced engine is parked for the configuring thread to free; while one still waits
    // there, the new engine waits too.
    if (retired.load (std::memory_order_acquire) != nullptr)
        return;
    auto* taken = pending.exchange (nullptr, std::memory_order_acq_rel);
    if (taken == nullptr)
        return;
    retired.store (current.exchange (taken, std::memory_order_acq_rel), std::memory_order_release);
    silentSamples = std::int64_t { 1 } << 30;
}

void ZivedaInstrument::noteOn (int key, float velocity)
{
    takeOver();
    auto* synth = current.load (std::memory_order_relaxed);
    if (synth == nullptr)
        return;
    ziveda::NoteEvent event;
    event.key = (float) key;
    event.pitch = channelPitch.load (std::memory_order_relaxed) + nextPitch;
    event.velocity = std::clamp (std::isfinite (velocity) ? velocity : 0.0f, 0.0f, 1.0f);
    event.gain = 1.0f;
    event.pan = nextPan;
    event.flags = nextPorta ? 14 : 0;
    event.serial = ++noteSerial;
    nextPan = nextPitch = 0.0f;
    nextPorta = false;
    synth->noteLimit = mono.load (std::memory_order_relaxed) ? 1u : ziveda::Engine::unlimitedNotes;
    synth->engine->referencePitch = channelPitch.load (std::memory_order_relaxed) + fine;
    synth->startNote (event);
}

void ZivedaInstrument::noteOff (int key)
{
    takeOver();
    if (auto* synth = current.load (std::memory_order_relaxed))
        for (auto* v : synth->engine->voices)
            if (v->key == key && v->state <= 4)
                v->release();
}

void ZivedaInstrument::allNotesOff()
{
    takeOver();
    if (auto* synth = current.load (std::memory_order_relaxed))
        for (auto* v : synth->engine->voices)
            v->kill();
}

void ZivedaInstrument::setPitch (float coarseCents, float fineCents)
{
    coarse = coarseCents;
    fine = fineCents;
    const float x = coarseCents + fineCents;
    auto* synth = current.load (std::memory_order_relaxed);
    if (synth == nullptr || ! std::isfinite (x))
        return;
    const auto follow = [x] (ziveda::Voice& v) {
        if (std::isnan (v.referencePitch))
            return;
        const float d = x - v.referencePitch;
        if (d != v.receivedOffset)
        {
            v.pendingJump += d - v.receivedOffset;
            v.receivedOffset = d;
        }
    };
    for (auto* v : synth->engine->voices)
    {
        follow (*v);
        for (int i = 0; i < v->subVoiceCount; ++i)
            follow (*v->subVoices[(size_t) i]);
    }
}

void ZivedaInstrument::slideTo (int key, float cents, float lengthSamples)
{
    takeOver();
    auto* synth = current.load (std::memory_order_relaxed);
    if (synth == nullptr)
        return;
    const float target = cents + channelPitch.load (std::memory_order_relaxed) + (float) (std::clamp (key, 0, 127) * 100 - 6000);
    const float length = std::max (lengthSamples, 1.0f);
    const auto slide = [&] (ziveda::Voice& v) {
        if (v.state > 4)
            return;
        v.glideTarget = target - (float) v.basePitch - v.pendingJump;
        v.glideRemaining = length;
        v.glideStep = (v.glideTarget - v.glideCurrent) / length;
    };
    for (auto* v : synth->engine->voices)
    {
        slide (*v);
        for (int i = 0; i < v->subVoiceCount; ++i)
            slide (*v->subVoices[(size_t) i]);
    }
}

void ZivedaInstrument::setNextNote (float pan, float pitchCents, bool porta)
{
    nextPan = pan;
    nextPitch = pitchCents;
    nextPorta = porta;
}

bool ZivedaInstrument::isSilent()
{
    const auto* synth = current.load (std::memory_order_relaxed);
    if (synth == nullptr)
        return pending.load (std::memory_order_acquire) == nullptr;
    if (synth->engine->hasVoices() || pending.load (std::memory_order_acquire) != nullptr)
        return false;
    return (double) silentSamples >= 2.0 * sampleRate.load (std::memory_order_relaxed) && ! synth->engine->needsContinuousRun;
}

void ZivedaInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    takeOver();
    auto* synth = current.load (std::memory_order_relaxed);
    if (synth == nullptr || numSamples <= 0)
        return;
    synth->setTempo (tempo.load (std::memory_order_relaxed));
    const double volume = std::sqrt (((double) leftGain * leftGain + (double) rightGain * rightGain) / 2.0);
    const double pan = volume == 0.0 ? 0.0 : std::atan2 ((double) rightGain, (double) leftGain) * 1.2732395 - 1.0;
    synth->render (left, right, numSamples, (float) volume, (float) pan);

    if (synth->engine->hasVoices())
    {
        silentSamples = 0;
        return;
    }
    int tail = 0;
    while (tail < numSamples && std::abs (left[numSamples - 1 - tail]) < 1.0e-7f && std::abs (right[numSamples - 1 - tail]) < 1.0e-7f)
        ++tail;
    silentSamples = tail == numSamples ? silentSamples + numSamples : tail;
}
} // namespace kelv
