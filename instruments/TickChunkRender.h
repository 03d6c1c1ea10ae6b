#pragma once

#include "instruments/ChannelEnvelopeSet.h"
#include "instruments/Instrument.h"
#include "instruments/RenderState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

// Voice handling shared by the synths whose voices run the DR channel envelope set (the
// three-oscillator synth, ZevaDez). Their engines keep `voices`, the `active` list of voice
// indices (oldest first), `inUse`, `activeCount`, `polyphonyLimit` and the `envelopes`.
// Render thread.

namespace kelv
{
/** Takes a voice for a new note and appends it to the active list. Past the polyphony limit the
    oldest held voice starts its closing fade (the newest voice when all are released); with every
    voice busy the oldest is dropped at once. The caller sets the voice up. */
template <typename Engine>
int claimVoice (Engine& e) noexcept
{
    if (e.polyphonyLimit >= 1 && e.activeCount >= e.polyphonyLimit)
    {
        int target = -1;
        for (int i = 0; i < e.activeCount; ++i)
            if (! e.voices[(size_t) e.active[(size_t) i]].env.released)
            {
                target = e.active[(size_t) i];
                break;
            }
        if (target < 0)
            target = e.active[(size_t) (e.activeCount - 1)];
        auto& v = e.voices[(size_t) target];
        v.env.released = 1;
        if (v.env.fadeCounter < 0)
            v.env.fadeCounter = 0;
    }
    if (e.activeCount >= Engine::maxVoices)
    {
        e.inUse[(size_t) e.active[0]] = 0;
        std::copy (e.active.begin() + 1, e.active.begin() + e.activeCount, e.active.begin());
        --e.activeCount;
    }
    int index = 0;
    while (index < Engine::maxVoices && e.inUse[(size_t) index])
        ++index;
    e.inUse[(size_t) index] = 1;
    e.active[(size_t) e.activeCount++] = index;
    return index;
}

/** Start of an engine block: clears the output, notes that voices have played and takes the
    tick-boundary flag (returned). */
template <typename Engine>
bool beginVoiceBlock (Engine& e, float* left, float* right, int frames) noexcept
{
    std::fill (left, left + frames, 0.0f);
    std::fill (right, right + frames, 0.0f);
    if (e.activeCount > 0)
        e.voicesHavePlayed = true;
    const bool boundary = e.tickBoundary;
    e.tickBoundary = false;
    return boundary;
}

/** A voice's envelopes move on a tick boundary and on the voice's first block. */
template <typename Engine, typename Voice>
void tickVoiceEnvelopes (Engine& e, Voice& v, bool boundary) noexcept
{
    if (boundary || v.needsTick)
    {
        ChannelEnvelopeSet::tick (v.env, e.envelopes);
        v.effectivePitch = v.basePitch + v.env.pitch;
        v.needsTick = 0;
    }
}

/** Frees the finished voices; the others keep their order. */
template <typename Engine>
void dropFinishedVoices (Engine& e) noexcept
{
    int kept = 0;
    for (int idx = 0; idx < e.activeCount; ++idx)
    {
        const int vi = e.active[(size_t) idx];
        if (e.voices[(size_t) vi].finished)
            e.inUse[(size_t) vi] = 0;
        else
            e.active[(size_t) kept++] = vi;
    }
    e.activeCount = kept;
}

/** Releases every held voice the predicate picks. */
template <typename Engine, typename Match>
void releaseVoices (Engine& e, Match&& match) noexcept
{
    for (int i = 0; i < e.activeCount; ++i)
    {
        auto& v = e.voices[(size_t) e.active[(size_t) i]];
        if (match (v) && ! v.env.released)
            releaseVoiceEnvelope (v.env, e.envelopes);
    }
}

/** A new voice follows channel pitch changes made after `pitchReference` and takes the rack's
    portamento hand-over: it starts `glideCents` away and glides to its own pitch. */
template <typename Voice>
void attachNotePitch (Voice& v, float pitchReference) noexcept
{
    v.pitchReference = pitchReference;
    v.appliedOffset = 0.0f;
    auto& ctx = threadRenderContext();
    if (ctx.glideSamples > 0.0f)
    {
        const float f = std::max (ctx.glideSamples, 1.0f);
        v.pendingOffset = 0.0f;
        v.glideCurrent = 0.0f;
        v.glideTarget = -ctx.glideCents;
        v.glideLeft = f;
        v.glideRate = -ctx.glideCents / f;
        ctx.glideTaken = 1;
    }
}

/** The channel's render gains reach the sounding voices as volume and pan on top of each note's
    own velocity level and pan. */
template <typename Engine, size_t voiceCount>
void applyChannelLevel (Engine& e, float leftGain, float rightGain, double& channelVolume, double& channelPan,
                        const std::array<float, voiceCount>& noteVolume, const std::array<float, voiceCount>& notePan) noexcept
{
    const auto level = voiceLevelOfGains (leftGain, rightGain);
    if (level.volume == channelVolume && level.pan == channelPan)
        return;
    channelVolume = level.volume;
    channelPan = level.pan;
    for (int i = 0; i < e.activeCount; ++i)
    {
        const int vi = e.active[(size_t) i];
        auto& voice = e.voices[(size_t) vi];
        voice.volume = (float) (noteVolume[(size_t) vi] * level.volume);
        voice.pan = (float) std::clamp (notePan[(size_t) vi] + level.pan, -1.0, 1.0);
    }
}

/** The DR tick position (in the channel's resolution) follows a transport jump. */
inline void followTransport (double& tickPosition, double& lastTransport, std::int32_t ticksPerQuarter, double ticks) noexcept
{
    if (lastTransport >= 0.0 && ticks != lastTransport)
        tickPosition = ticksPerQuarter * ticks / 960.0;
    lastTransport = ticks;
}

/** Renders a block in chunks that end on DR tick boundaries, ticks the envelope set's tempo
    counters at each boundary and moves each voice's glide after every chunk. */
template <typename Engine>
void renderInTickChunks (Engine& e, double& tickPosition, double ticksPerSample, float* mixLeft, float* mixRight,
                         float* left, float* right, int numSamples) noexcept
{
    double w = tickPosition;
    int done = 0;
    while (done < numSamples)
    {
        const double nearest = std::round (w);
        if (std::abs (w - nearest) < 1.0e-9)
        {
            w = nearest;
            e.tickBoundary = true;
            if (e.voicesHavePlayed)
                e.envelopes.advanceTick();
        }
        const double boundary = std::floor (w) + 1.0;
        const int toBoundary = std::max (1, (int) std::trunc (std::ceil ((boundary - w) / ticksPerSample - 1.0e-9)));
        const int f = std::min ({ toBoundary, numSamples - done, 512 });
        e.render (mixLeft, mixRight, f);

        for (int i = 0; i < e.activeCount; ++i)
        {
            auto& voice = e.voices[(size_t) e.active[(size_t) i]];
            if (voice.glideLeft <= 0.0f && voice.pendingOffset == 0.0f)
                continue;
            const float old = voice.glideCurrent;
            if (voice.pendingOffset != 0.0f)
            {
                voice.glideCurrent += voice.pendingOffset;
                voice.glideTarget += voice.pendingOffset;
                voice.pendingOffset = 0.0f;
            }
            if ((float) f >= voice.glideLeft)
            {
                voice.glideLeft = 0.0f;
                voice.glideCurrent = voice.glideTarget;
            }
            else
            {
                voice.glideLeft -= (float) f;
                voice.glideCurrent += voice.glideRate * (float) f;
            }
            voice.effectivePitch += voice.glideCurrent - old;
            voice.basePitch += voice.glideCurrent - old;
        }

        for (int i = 0; i < f; ++i)
        {
            left[done + i] += mixLeft[i];
            right[done + i] += mixRight[i];
        }
        w = toBoundary == f ? boundary : w + f * ticksPerSample;
        done += f;
    }
    tickPosition = w;
}

/** A pitch change of the channel reaches sounding voices as a pending offset. */
template <typename Engine>
void applyChannelPitch (Engine& e, float coarse, float fine) noexcept
{
    const float s = coarse + fine;
    if (! std::isfinite (s))
        return;
    for (int i = 0; i < e.activeCount; ++i)
    {
        auto& v = e.voices[(size_t) e.active[(size_t) i]];
        if (std::isnan (v.pitchReference))
            continue;
        const float offset = s - v.pitchReference;
        if (offset != v.appliedOffset)
        {
            v.pendingOffset += offset - v.appliedOffset;
            v.appliedOffset = offset;
        }
    }
}

/** Every held voice glides towards a new pitch (cents from key 60) over a number of samples. */
template <typename Engine>
void slideVoices (Engine& e, float targetCents, float lengthSamples) noexcept
{
    for (int i = 0; i < e.activeCount; ++i)
    {
        auto& v = e.voices[(size_t) e.active[(size_t) i]];
        if (v.env.released)
            continue;
        v.glideTarget = targetCents - (v.basePitch - v.glideCurrent) - v.pendingOffset;
        v.glideLeft = std::max (lengthSamples, 1.0f);
        v.glideRate = (v.glideTarget - v.glideCurrent) / v.glideLeft;
    }
}
} // namespace kelv
