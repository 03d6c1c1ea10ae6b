// Zadodezo notes on the audio thread: voice allocation and stealing, mono/legato hand-over,
// portamento, slides and pitch bend.
#include "instruments/additive/harmova/HarmovaInstrument.h"

#include "instruments/RenderState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelv
{
namespace
{
constexpr std::int64_t signBit = std::numeric_limits<std::int64_t>::min();
}

void HarmovaInstrument::freeVoice (int index) noexcept
{
    auto& v = voices[(size_t) index];
    v.inUse = false;
    v.finished = false;
    v.note = -1;
    if (freeCount < 96)
        freeStack[(size_t) freeCount++] = index;
}

void HarmovaInstrument::removeActive (int note) noexcept
{
    const auto it = std::find (activeNotes.begin(), activeNotes.end(), note);
    if (it != activeNotes.end())
        activeNotes.erase (it);
    notes[(size_t) note].inUse = false;
    notes[(size_t) note].voiceCount = 0;
}

void HarmovaInstrument::startGlide (int noteIndex, double pan, double volume, double pitch, double velocity, bool wrap, bool pitchOnly) noexcept
{
    const auto& n = notes[(size_t) noteIndex];
    for (int i = 0; i < n.voiceCount; ++i)
    {
        auto& v = voices[(size_t) n.voices[(size_t) i]];
        if (pitchOnly)
            v.glidePan = v.glideVolume = v.glideVelocity = 0.0;
        else
        {
            v.glidePan += pan - n.pan;
            v.glideVolume += volume - n.volume;
            v.glideVelocity += velocity - n.velocity;
        }
        v.glidePitch += pitch - n.pitch;
        if (wrap)
            while (std::abs (v.glidePitch) > 1250.0)
                v.glidePitch -= v.glidePitch > 0 ? 1200.0 : -1200.0;
        const double t = patch.portamentoTime * v.portamentoFactor;
        if (t > 0)
        {
            v.glideBlocks = -1;
            v.glideCoefficient = std::exp (-4.605170185988091 / t);
        }
        else
        {
            const int w = 1 - (int) std::nearbyint (t);
            v.glideBlocks = w;
            v.stepPan = -v.glidePan / w;
            v.stepVolume = -v.glideVolume / w;
            v.stepPitch = -v.glidePitch / w;
            v.stepVelocity = -v.glideVelocity / w;
        }
    }
}

void HarmovaInstrument::handVoices (int from, int to) noexcept
{
    auto& a = notes[(size_t) from];
    auto& b = notes[(size_t) to];
    b.voices = a.voices;
    b.voiceCount = a.voiceCount;
    a.voiceCount = 0;
    for (int i = 0; i < b.voiceCount; ++i)
    {
        auto& v = voices[(size_t) b.voices[(size_t) i]];
        v.note = to;
        v.pitch = b.pitch;
        v.velocity = b.velocity;
        v.velocityCurve = b.velocityCurve;
        v.notePan = b.notePan;
        v.volume = b.volume;
        v.pan = b.pan;
    }
}

void HarmovaInstrument::noteOn (int key, float velocity)
{
    takeOverSettings();
    if (patchDirty)
        rebuildPatch();
    const auto& p = patch.p;
    const double u = std::clamp ((double) velocity, 0.0, 1.0);
    const double vc = p[37] < 1 ? 1.0 : (std::pow (11.0, 1.28 * u) - 1.0) / 10.0;
    const int order = patch.unisonOrder;
    const int limit = 96 / order < 3 ? 1 : 96 / order - 1;

    // Polyphony: fade the oldest sounding note when the limit is reached.
    int sounding = 0, oldest = -1;
    bool anyEnded = false;
    for (int index : activeNotes)
    {
        const auto& n = notes[(size_t) index];
        anyEnded = anyEnded || n.ended;
        if (n.ended || ! n.stealable || n.voiceCount == 0)
            continue;
        ++sounding;
        if (oldest < 0 || n.serial < notes[(size_t) oldest].serial)
            oldest = index;
    }
    if (sounding >= limit && oldest >= 0)
    {
        if (oldest == currentNote && anyEnded)
            releaseNote (oldest);
        else
        {
            auto& n = notes[(size_t) oldest];
            for (int i = 0; i < n.voiceCount; ++i)
            {
                auto& v = voices[(size_t) n.voices[(size_t) i]];
                if (v.envStage <= 8)
                    quickFade (v);
            }
            n.stealable = false;
        }
    }

    // A note record: the lowest free one, else the oldest active note gives its up.
    int index = -1;
    for (int i = 0; i < (int) notes.size() && index < 0; ++i)
        if (! notes[(size_t) i].inUse)
            index = i;
    if (index < 0)
    {
        index = activeNotes.front();
        auto& old = notes[(size_t) index];
        for (int i = 0; i < old.voiceCount; ++i)
            if (voices[(size_t) old.voices[(size_t) i]].inUse)
                freeVoice (old.voices[(size_t) i]);
        old.voiceCount = 0;
        if (currentNote == index)
            currentNote = -1;
        activeNotes.erase (activeNotes.begin());
    }

    auto& note = notes[(size_t) index];
    note = HarmovaNote {};
    note.inUse = true;
    note.key = key;
    note.velocity = u;
    note.volume = channelVolume * vc;
    note.pan = channelPan + nextPan;
    note.pitch = (float) (100.0 * key - 6000.0 + nextPitch + live.pitchCents);
    note.velocityCurve = vc;
    note.notePan = nextPan;
    note.startSerial = sampleCounter;
    note.bendReference = std::nanf ("");

    if (p[44] >= 1 && currentNote >= 0)
    {
        // Legato: the sounding voices move to the new note.
        const int previous = currentNote;
        const auto& old = notes[(size_t) previous];
        const double oldPan = old.pan, oldVolume = old.volume, oldPitch = old.pitch, oldVelocity = old.velocity;
        handVoices (previous, index);
        notes[(size_t) previous].ended = true;
        for (int i = 0; i < note.voiceCount; ++i)
            voices[(size_t) note.voices[(size_t) i]].portamentoFactor = p[46] >= 1 ? (float) std::pow (1.0 - 0.85 * u, 2.0) : 1.0;
        note.stealable = true;
        note.serial = sampleCounter;
        activeNotes.push_back (index);
        currentNote = index;
        startGlide (index, oldPan, oldVolume, oldPitch, oldVelocity, false, false);
    }
    else
    {
        // Steal whole notes until the unison voices fit.
        while (freeCount < order)
        {
            int victim = -1;
            std::int64_t victimKey = 0;
            for (int candidate : activeNotes)
            {
                const auto& n = notes[(size_t) candidate];
                if (n.voiceCount == 0)
                    continue;
                const std::int64_t k = n.stealable ? n.serial : (std::int64_t) ((std::uint64_t) n.startSerial | (std::uint64_t) signBit);
                if (victim < 0 || k < victimKey)
                    victim = candidate, victimKey = k;
            }
            if (victim < 0)
                break;
            auto& n = notes[(size_t) victim];
            for (int i = 0; i < n.voiceCount; ++i)
                if (voices[(size_t) n.voices[(size_t) i]].inUse)
                    freeVoice (n.voices[(size_t) i]);
            n.voiceCount = 0;
            n.stealable = false;
            if (n.keyReleased && victim != currentNote)
                removeActive (victim);
        }
        for (int j = 0; j < order && freeCount > 0; ++j)
        {
            const int voiceIndex = freeStack[(size_t) --freeCount];
            auto& v = voices[(size_t) voiceIndex];
            v.inUse = true;
            v.note = index;
            startVoice (v, note, j, order);
            note.voices[(size_t) note.voiceCount++] = voiceIndex;
        }
        note.stealable = true;
        note.serial = sampleCounter;
        activeNotes.push_back (index);
        if (p[43] >= 1 && glideSource.valid)
            startGlide (index, glideSource.pan, glideSource.volume, glideSource.pitch, glideSource.velocity, true, true);
        currentNote = index;
    }
    glideSource = { (float) note.pan, (float) note.volume, (float) note.pitch, (float) note.velocity, true };

    note.bendReference = live.pitchCents + finePitch;
    note.bendApplied = 0.0f;
    auto& context = threadRenderContext();
    if (context.glideSamples > 0.0f)
    {
        const float D = context.glideCents, T = std::max (context.glideSamples, 1.0f);
        note.bendPending = 0.0f;
        note.glideOffset = 0.0f;
        note.glideTarget = -D;
        note.glideSamplesLeft = T;
        note.glideStep = -D / T;
        context.glideTaken = 1;
    }
    nextPan = nextPitch = 0.0f;
}

void HarmovaInstrument::releaseNote (int index) noexcept
{
    auto& n = notes[(size_t) index];
    n.keyReleased = true;
    if (n.ended)
    {
        removeActive (index);
        return;
    }
    if (index == currentNote)
    {
        currentNote = -1;
        int back = -1;
        for (int candidate : activeNotes)
        {
            const auto& c = notes[(size_t) candidate];
            if (c.ended && (back < 0 || c.startSerial > notes[(size_t) back].startSerial))
                back = candidate;
        }
        if (back >= 0)
        {
            const double pan = n.pan, volume = n.volume, pitch = n.pitch, velocity = n.velocity;
            auto& held = notes[(size_t) back];
            handVoices (index, back);
            held.ended = false;
            for (int i = 0; i < held.voiceCount; ++i)
                voices[(size_t) held.voices[(size_t) i]].portamentoFactor = 1.0;
            currentNote = back;
            startGlide (back, pan, volume, pitch, velocity, false, false);
            glideSource = { (float) held.pan, (float) held.volume, (float) held.pitch, (float) held.velocity, true };
            removeActive (index);
            return;
        }
    }
    for (int i = 0; i < n.voiceCount; ++i)
        startRelease (voices[(size_t) n.voices[(size_t) i]]);
    if (n.stealable)
        n.serial = (std::int64_t) ((std::uint64_t) sampleCounter | (std::uint64_t) signBit);
    if (n.voiceCount == 0)
        removeActive (index);
}

void HarmovaInstrument::noteOff (int key)
{
    takeOverSettings();
    for (int index : activeNotes)
    {
        const auto& n = notes[(size_t) index];
        if (n.key == key && ! n.keyReleased)
        {
            releaseNote (index);
            return;
        }
    }
}

void HarmovaInstrument::allNotesOff()
{
    for (size_t a = 0; a < activeNotes.size();)
    {
        const int index = activeNotes[a];
        auto& n = notes[(size_t) index];
        for (int i = 0; i < n.voiceCount; ++i)
        {
            auto& v = voices[(size_t) n.voices[(size_t) i]];
            if (v.envStage <= 8)
                quickFade (v);
        }
        n.keyReleased = true;
        if (n.voiceCount == 0 || n.ended)
            removeActive (index);
        else
            ++a;
    }
    currentNote = -1;
}

void HarmovaInstrument::setPitch (float coarse, float fine)
{
    coarsePitch = coarse;
    finePitch = fine;
    const float s = coarse + fine;
    if (! std::isfinite (s))
        return;
    for (int index : activeNotes)
    {
        auto& n = notes[(size_t) index];
        if (n.ended || std::isnan (n.bendReference))
            continue;
        const float d = s - n.bendReference;
        if (d != n.bendApplied)
        {
            n.bendPending += d - n.bendApplied;
            n.bendApplied = d;
        }
    }
}

void HarmovaInstrument::slideTo (int key, float pitch, float time)
{
    takeOverSettings();
    const double k = key < 0 ? -6000.0 : 100.0 * std::min (key, 127) - 6000.0;
    const double target = live.pitchCents + k + pitch;
    for (int index : activeNotes)
    {
        auto& n = notes[(size_t) index];
        if (n.keyReleased || n.ended || n.voiceCount == 0)
            continue;
        n.glideTarget = (float) (n.glideOffset - n.pitch + target) - n.bendPending;
        n.glideSamplesLeft = std::max (time, 1.0f);
        n.glideStep = (n.glideTarget - n.glideOffset) / n.glideSamplesLeft;
    }
}

void HarmovaInstrument::setNextNote (float pan, float pitchCents, bool)
{
    nextPan = pan;
    nextPitch = pitchCents;
}

void HarmovaInstrument::moveNotePitch (int length) noexcept
{
    for (int index : activeNotes)
    {
        auto& n = notes[(size_t) index];
        if (n.glideSamplesLeft <= 0.0f && n.bendPending == 0.0f)
            continue;
        const float old = n.glideOffset;
        if (n.bendPending != 0.0f)
        {
            n.glideOffset += n.bendPending;
            n.glideTarget += n.bendPending;
            n.bendPending = 0.0f;
        }
        if (n.glideSamplesLeft > 0.0f)
        {
            if (n.glideSamplesLeft <= (float) length)
            {
                n.glideOffset = n.glideTarget;
                n.glideSamplesLeft = 0.0f;
            }
            else
            {
                n.glideOffset += (float) length * n.glideStep;
                n.glideSamplesLeft -= (float) length;
            }
        }
        const double moved = (double) n.glideOffset - old;
        n.pitch += moved;
        for (int i = 0; i < n.voiceCount; ++i)
            voices[(size_t) n.voices[(size_t) i]].pitch += moved;
    }
}

void HarmovaInstrument::endChunk() noexcept
{
    for (size_t a = 0; a < activeNotes.size();)
    {
        const int index = activeNotes[a];
        auto& n = notes[(size_t) index];
        int kept = 0;
        for (int i = 0; i < n.voiceCount; ++i)
        {
            const int voiceIndex = n.voices[(size_t) i];
            if (voices[(size_t) voiceIndex].finished)
                freeVoice (voiceIndex);
            else
                n.voices[(size_t) kept++] = voiceIndex;
        }
        n.voiceCount = kept;
        if (kept == 0 && n.keyReleased && ! n.ended && index != currentNote)
            removeActive (index);
        else
            ++a;
    }
}
} // namespace kelv
