#pragma once

#include "instruments/RenderState.h"

#include <algorithm>

namespace kelv
{
/** A note's pitch offset in cents on its way to a target. Slides and the rack's portamento set
    it going; channel bends that arrive meanwhile wait in `pendingBend` and move both ends at the
    next step, so a bend shifts a glide without restarting it. */
struct NoteGlide
{
    float current = 0.0f, target = 0.0f, remaining = 0.0f, step = 0.0f, pendingBend = 0.0f;

    /** A new note takes the rack's portamento hand-over when one is offered: it starts
        `glideCents` away and glides to its own pitch. */
    void takePortamento() noexcept
    {
        auto& ctx = threadRenderContext();
        if (ctx.glideSamples <= 0.0f)
            return;
        current = 0.0f;
        pendingBend = 0.0f;
        target = -ctx.glideCents;
        remaining = std::max (ctx.glideSamples, 1.0f);
        step = target / remaining;
        ctx.glideTaken = 1;
    }

    /** Glides to `goal` (cents, before the bends still pending) over `lengthSamples`. */
    void slideTo (float goal, float lengthSamples) noexcept
    {
        target = goal - pendingBend;
        remaining = std::max (lengthSamples, 1.0f);
        step = (target - current) / remaining;
    }

    /** Moves the pending bends into both ends. */
    void applyBend() noexcept
    {
        current += pendingBend;
        target += pendingBend;
        pendingBend = 0.0f;
    }

    /** Applies the pending bends, then moves `samples` on. */
    void advance (int samples) noexcept
    {
        applyBend();
        if (remaining <= 0.0f)
            return;
        if ((float) samples >= remaining)
        {
            current = target;
            remaining = 0.0f;
        }
        else
        {
            current += step * (float) samples;
            remaining -= (float) samples;
        }
    }

    bool moving() const noexcept { return remaining > 0.0f || pendingBend != 0.0f; }
};
} // namespace kelv
