// Render-thread side of the VeroWave instrument: notes, pitch, slides and the chunked render.
#include "instruments/verowave/VeroWaveInstrument.h"

#include <algorithm>
#include <cmath>

namespace kelv::dw
{
namespace
{
/** The engine's form of a pitch: passed through the single-precision absolute pitch of the key. */
float enginePitch (int key, double cents) noexcept
{
    const auto base = (double) (key * 100);
    return (float) ((double) (float) ((double) (float) (base - 6000.0 + cents) + 6000.0) - base);
}
} // namespace

void VeroWaveInstrument::updateVoices (const ActiveNote& note) noexcept
{
    handle.engine->updateNote (note.id, (float) (volume * note.velocityGain), (float) std::clamp (note.pan + pan, -1.0, 1.0),
                               (float) (note.pitch + note.glide.current));
}

void VeroWaveInstrument::noteOn (int key, float velocity)
{
    if (! ready.load (std::memory_order_acquire))
        return;
    const float v = velocity > 0.0f ? std::min (velocity, 1.0f) : 0.0f;
    ActiveNote note;
    note.velocityGain = noteVelocityLevel (v);
    note.id = nextNoteId++;
    note.key = std::clamp (key, 0, 127);
    note.glide.takePortamento();
    auto& engine = *handle.engine;
    engine.setTempo ((float) tempo.load (std::memory_order_relaxed));
    const double w = (double) nextNotePitch + (double) pitchCents.load (std::memory_order_relaxed);
    const int velocity127 = std::clamp ((int) (v * 127.0f), 1, 127);
    engine.startNote (note.id, note.key, velocity127, (float) (volume * note.velocityGain), (float) std::clamp (pan + nextNotePan, -1.0, 1.0),
                      enginePitch (note.key, w));
    if (notes.size() < 1024)
    {
        note.pan = nextNotePan;
        note.pitch = w;
        note.pitchRef = pitchCents.load (std::memory_order_relaxed) + finePitch;
        notes.push_back (note); // room for 1024 was reserved
    }
    nextNotePan = nextNotePitch = 0.0f;
}

void VeroWaveInstrument::noteOff (int key)
{
    auto kept = notes.begin();
    for (auto& note : notes)
    {
        if (note.key == key)
            handle.engine->releaseNote (note.id);
        else
            *kept++ = note;
    }
    notes.erase (kept, notes.end());
}

void VeroWaveInstrument::allNotesOff()
{
    for (const auto& note : notes)
        handle.engine->releaseNote (note.id);
    notes.clear();
}

void VeroWaveInstrument::setPitch (float coarseCents, float fineCents)
{
    coarsePitch = coarseCents;
    finePitch = fineCents;
    const float sum = coarseCents + fineCents;
    if (! std::isfinite (sum))
        return;
    for (auto& note : notes)
    {
        if (std::isnan (note.pitchRef))
            continue;
        const float d = sum - note.pitchRef;
        if (d != note.lastBend)
        {
            note.glide.pendingBend += d - note.lastBend;
            note.lastBend = d;
        }
    }
}

void VeroWaveInstrument::slideTo (int key, float cents, float lengthSamples)
{
    const double destination = (double) cents + (double) pitchCents.load (std::memory_order_relaxed) + 100.0 * (std::clamp (key, 0, 127) - 60);
    for (auto& note : notes)
        note.glide.slideTo ((float) (destination - (100.0 * (note.key - 60) + note.pitch)), lengthSamples);
}

void VeroWaveInstrument::setNextNote (float newPan, float newPitchCents, bool)
{
    nextNotePan = newPan;
    nextNotePitch = newPitchCents;
}

bool VeroWaveInstrument::isSilent()
{
    if (! ready.load (std::memory_order_acquire))
        return true;
    const auto& engine = *handle.engine;
    if (engine.isSounding())
        return false;
    // Echoes and reverb outlast the voices: the channel is silent once they have died away.
    return ! engine.hasMasterEffects() || quietFrames >= 65536 + (std::int64_t) sampleRate;
}

void VeroWaveInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    const auto level = voiceLevelOfGains (leftGain, rightGain);
    if (level.volume != volume || level.pan != pan)
    {
        volume = level.volume;
        pan = level.pan;
        for (const auto& note : notes)
            updateVoices (note);
    }
    if (! ready.load (std::memory_order_acquire))
        return;

    auto& engine = *handle.engine;
    float chunk[2 * 256];
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (256, numSamples - done);
        for (auto& note : notes)
            if (note.glide.moving())
            {
                note.glide.advance (n);
                updateVoices (note);
            }
        std::fill_n (chunk, 2 * n, 0.0f);
        engine.render (chunk, n);
        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            left[done + i] += chunk[2 * i];
            right[done + i] += chunk[2 * i + 1];
            peak = std::max ({ peak, std::abs (chunk[2 * i]), std::abs (chunk[2 * i + 1]) });
        }
        quietFrames = peak > 1.0e-6f || engine.isSounding() ? 0 : quietFrames + n;
        done += n;
    }
}
} // namespace kelv::dw
