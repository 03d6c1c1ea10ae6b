// Audio-thread code: the channel note echo and note tracking. No allocation, no locks.
#include "model/NoteEcho.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
    struct EchoOutput
    {
        RenderEvent* out;
        float* factors;
        int& count;

        void add (const RenderEvent& e, float factor) noexcept
        {
            if (count >= EchoState::maxOutput)
                return;
            out[count] = e;
            factors[count] = factor;
            ++count;
        }
    };

    /** Outputs every pending repetition due before `limit`, earliest first. */
    void releaseDue (EchoState& state, double limit, double blockStartTick, double ticksPerSample, int samples,
                     EchoOutput& output) noexcept
    {
        for (;;)
        {
            int best = -1;
            for (int i = 0; i < state.pendingCount; ++i)
                if (state.pending[(size_t) i].tick < limit
                    && (best < 0 || state.pending[(size_t) i].tick < state.pending[(size_t) best].tick))
                    best = i;
            if (best < 0)
                return;
            EchoState::Entry entry = state.pending[(size_t) best];
            state.pending[(size_t) best] = state.pending[(size_t) --state.pendingCount];
            const double offset = std::floor ((std::max (blockStartTick, entry.tick) - blockStartTick) / ticksPerSample);
            entry.event.offset = (std::int32_t) std::clamp (offset, 0.0, (double) std::max (samples - 1, 0));
            output.add (entry.event, entry.factor);
        }
    }

    float foldPingPong (float pan) noexcept
    {
        double m = std::fmod ((double) pan + 1.0, 4.0);
        if (m < 0.0)
            m += 4.0;
        return (float) (m <= 2.0 ? m - 1.0 : 3.0 - m);
    }

    double curve (double x) noexcept
    {
        if (x == 1.0)
            return 1.0;
        return (std::pow (11.0, x) - 1.0) / 10.0;
    }

    void trackingOffsets (const MiscSettings& misc, int key, float velocity, double& keyOffset, double& velocityOffset) noexcept
    {
        const double v = std::nearbyint ((double) velocity * 128.0) * 0.01;
        keyOffset = (double) (key + misc.keyTracking.mid - 120) / 48.0;
        velocityOffset = 0.275 * (curve (v) - curve ((double) misc.velocityTracking.mid * 0.01));
    }
} // namespace

void processNoteEcho (EchoState& state, int channel, const RenderEvent* events, int eventCount, double blockStartTick,
                      double ticksPerSample, int samples, const EchoSettings& settings, RenderEvent* out,
                      float* outFactors, int& outCount) noexcept
{
    outCount = 0;
    if (ticksPerSample <= 0.0)
        return;
    EchoOutput output { out, outFactors, outCount };
    const int n = settings.echoes <= 0 ? 0 : std::min (settings.echoes, 16);
    const double step = std::max ((double) settings.time * 960.0, 1.0);
    const bool active = settings.feed > 0.0f && settings.echoes > 0;
    const float feed = std::min (settings.feed, 2.0f);

    for (int i = 0; i < eventCount; ++i)
    {
        const RenderEvent& e = events[i];
        const double t = e.offset * ticksPerSample + blockStartTick;
        releaseDue (state, t + 1e-9, blockStartTick, ticksPerSample, samples, output);
        output.add (e, 1.0f);

        if (e.channel != channel || ! active)
            continue;

        if (e.kind == RenderEvent::noteOn)
        {
            EchoState::HeldSource source;
            source.key = e.key;
            source.tick = t;
            for (int d : { 1, -1 })
            {
                if (d < 0 && ! settings.fatMode)
                    break;
                float factor = 1.0f;
                for (int k = 1; k <= n; ++k)
                {
                    factor = settings.fatMode ? feed : factor * feed;
                    // a stored pitch out of any sensible range must not overflow the key arithmetic
                    const double cents = std::isfinite (settings.pitch) ? (double) settings.pitch * d * k : 0.0;
                    const double semitones = std::trunc (cents / 100.0);
                    RenderEvent rep = e;
                    rep.key = (int) std::clamp ((double) e.key + semitones, 0.0, 127.0);
                    rep.finePitch = (float) ((double) e.finePitch + (cents - semitones * 100.0));
                    float pan = e.pan + settings.pan * (float) (d * k);
                    if (settings.pingPong)
                        pan = foldPingPong (pan);
                    rep.pan = std::clamp (pan, -1.0f, 1.0f);
                    rep.modX = std::clamp (e.modX + settings.modX * 0.5f * (float) k, 0.0f, 1.0f);
                    rep.modY = std::clamp (e.modY + settings.modY * 0.5f * (float) k, 0.0f, 1.0f);
                    rep.noGlide = 1;
                    if (source.keyCount < EchoState::maxKeys)
                        source.keys[(size_t) source.keyCount++] = rep.key;
                    state.push ({ k * step + t, rep, factor });
                }
            }
            if (state.heldCount < EchoState::maxHeld)
                state.held[(size_t) state.heldCount++] = source;
        }
        else if (e.kind == RenderEvent::noteOff)
        {
            int found = -1;
            for (int h = 0; h < state.heldCount; ++h)
                if (state.held[(size_t) h].key == e.key
                    && (found < 0 || state.held[(size_t) h].tick < state.held[(size_t) found].tick))
                    found = h;
            if (found < 0)
                continue;
            const EchoState::HeldSource source = state.held[(size_t) found];
            state.held[(size_t) found] = state.held[(size_t) --state.heldCount];
            for (int k = 0; k < source.keyCount; ++k)
            {
                RenderEvent rep = e;
                rep.key = source.keys[(size_t) k];
                rep.noGlide = 1;
                const int repetition = n > 0 ? (k % n) + 1 : 1;
                state.push ({ repetition * step + t, rep, 1.0f });
            }
        }
    }
    releaseDue (state, samples * ticksPerSample + blockStartTick, blockStartTick, ticksPerSample, samples, output);
}

float trackedPan (const MiscSettings& misc, int key, float velocity, float pan) noexcept
{
    double keyOffset, velocityOffset;
    trackingOffsets (misc, key, velocity, keyOffset, velocityOffset);
    double p = pan;
    if (misc.keyTracking.pan != 0.0f)
        p += (double) misc.keyTracking.pan * keyOffset;
    if (misc.velocityTracking.pan != 0.0f)
        p += (double) misc.velocityTracking.pan * velocityOffset;
    return (float) std::clamp (p, -1.0, 1.0);
}

std::pair<float, float> trackedMod (const MiscSettings& misc, int key, float velocity, float modX, float modY) noexcept
{
    double keyOffset, velocityOffset;
    trackingOffsets (misc, key, velocity, keyOffset, velocityOffset);
    const double x = (double) modX + (keyOffset * misc.keyTracking.modX + velocityOffset * misc.velocityTracking.modX) * 0.5;
    const double y = (double) modY + (keyOffset * misc.keyTracking.modY + velocityOffset * misc.velocityTracking.modY) * 0.5;
    return { (float) std::clamp (x, 0.0, 1.0), (float) std::clamp (y, 0.0, 1.0) };
}
} // namespace kelv
