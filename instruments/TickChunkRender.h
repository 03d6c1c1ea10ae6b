#pragma once

#include <algorithm>
#include <cmath>

namespace kelv
{
/** Shared by the synths whose voices run the DR channel envelope set (three-oscillator synth,
    ZevaDez): renders a block in chunks that end on DR tick boundaries, ticks the envelope set's
    tempo counters at each boundary and moves each voice's glide after every chunk. Render thread. */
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
