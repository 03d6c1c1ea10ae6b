// The Zivero engine on the audio thread: notes, arpeggiator, modulation and the block render.
// Nothing here allocates, locks or waits.
#include "instruments/drgen/zivero/ZiveroEngine.h"

#include "fx/dsp/ClassicMath.h"

#include <algorithm>
#include <cmath>
#include <xmmintrin.h>

namespace kelv
{
namespace
{
    float ladderTanh (float v)
    {
        v = std::clamp (v, -5.0f, 5.0f);
        const float v2 = v * v, v4 = v2 * v2, v6 = v4 * v2;
        return v * (v6 + 378.0f * v4 + 17325.0f * v2 + 135135.0f) / (28.0f * v6 + 3150.0f * v4 + 62370.0f * v2 + 135135.0f);
    }

    float sineOfPhase (float q) { return dsp::sinf (6.2831853f * q); }

    constexpr float decimatorA[6] = { 0.036681503f, 0.27463177f, 0.561099f, 0.76974183f, 0.89226079f, 0.96209455f };
    constexpr float decimatorB[6] = { 0.13654763f, 0.42313862f, 0.67754006f, 0.83988965f, 0.93154198f, 0.98781639f };

    /** Keeps the control register of the caller and renders with flush-to-zero, denormals-are-zero
        and truncating rounding. */
    struct RenderMode
    {
        unsigned saved = _mm_getcsr();
        RenderMode() { _mm_setcsr ((saved & ~0x6000u) | 0x8040u | 0x6000u); }
        ~RenderMode() { _mm_setcsr (saved); }
    };

    /** What the note sources read without a source voice: 0 throughout (the LFOs still move). */
    const ZiveroVoice emptySourceVoice = [] {
        ZiveroVoice v;
        v.keyBipolar = v.alternating = 0.0f;
        v.xBipolar = v.yBipolar = -0.5f;
        return v;
    }();

    template <typename List>
    void removeAt (List* list, int& count, int at) noexcept
    {
        for (int i = at; i + 1 < count; ++i)
            list[i] = list[i + 1];
        --count;
    }
} // namespace

// ---- oscillator --------------------------------------------------------------------------------

void ZiveroOscillator::addCorrection (const float* steps, float height, float fraction) noexcept
{
    const float a = std::clamp (fraction + stepOffset, 0.0f, 1.0f);
    const float* row = steps + 32 * (int) (a * 1024.0f);
    for (int k = 0; k < 16; ++k)
        ring[k] += row[16 + k - ringIndex] * height;
}

void ZiveroOscillator::crossings (const float* steps, float x, double& p, double d) noexcept
{
    const float inverse = d > 0.0 ? (float) (1.0 / d) : 0.0f;
    const auto edges = [&] (float offset) {
        if (! pulseFell && pulseFlip + offset <= (float) p)
        {
            pulseFell = true;
            addCorrection (steps, -latchedPulse, (std::max (x, pulseFlip + offset) - x) * inverse);
        }
        if (! subFlipped && subFlip + offset <= (float) p)
        {
            subFlipped = true;
            const float s = subSign;
            subSign = -s;
            addCorrection (steps, -s * subLevel, (subFlip + offset - x) * inverse);
        }
    };
    edges (0.0f);
    if (p >= 1.0)
    {
        p -= std::trunc (p);
        latchedSaw = saw;
        latchedPulse = pulse;
        addCorrection (steps, saw + pulse, 1.0f - (float) p * inverse);
        pulseFell = subFlipped = false;
        edges (1.0f);
        if (slave != nullptr && slave->syncEnabled)
        {
            slave->syncFraction = (float) p * inverse;
            slave->syncPending = true;
        }
    }
}

void ZiveroOscillator::step (const float* steps) noexcept
{
    if (! syncPending)
    {
        const float x = (float) phase;
        double p = phase + increment;
        crossings (steps, x, p, increment);
        phase = p;
    }
    else
    {
        syncPending = false;
        const float x = (float) phase;
        const float r = 1.0f - syncFraction;
        double p = phase + increment * r;
        crossings (steps, x, p, increment);
        float h = (float) p * saw;
        if (pulseFell)
        {
            h += latchedPulse;
            pulseFell = false;
        }
        if (subSign >= 0.0f)
            h -= subLevel;
        subSign = -1.0f;
        subFlipped = false;
        addCorrection (steps, h, r);
        stepOffset = r;
        p = increment * syncFraction;
        crossings (steps, 0.0f, p, increment);
        stepOffset = 0.0f;
        phase = p;
    }
    integrator = (integrator - (float) increment * saw + ring[ringIndex]) * leak;
    output = 2.0f * integrator - saw;
    ring[ringIndex] = 0.0f;
    ringIndex = (ringIndex + 1) & 15;
    plain = (2.0f * (float) phase - 1.0f) * saw + (pulseFell ? -pulse : pulse) + subSign * subLevel;
}

void ZiveroEnvelope::step() noexcept
{
    if (stage == 0)
    {
        value += (1.7f - value) * attack;
        if (value >= 1.0f)
        {
            value = 1.0f;
            stage = 1;
        }
    }
    else if (stage == 1)
    {
        accumulator *= decay;
        value = accumulator * oneMinusSustain + sustain;
    }
    else
        value *= release;
}

// ---- notes -------------------------------------------------------------------------------------

void ZiveroEngine::removeHeld (int key) noexcept
{
    for (int i = heldCount - 1; i >= 0; --i)
        if (held[i].first == key)
            removeAt (held, heldCount, i);
}

void ZiveroEngine::restartLfos() noexcept
{
    const auto restart = [this] (Lfo& l, int retrig, int phase) {
        if (l.triggerMode)
            return;
        l.ramp = 0.0f;
        l.retrigger = true;
        if (applied[(size_t) retrig] >= 0.5f)
        {
            l.phase = std::clamp (applied[(size_t) phase], 0.0f, 0.999999f);
            l.wrapped = true;
        }
    };
    restart (lfo1, 52, 53);
    if (extended)
        restart (lfo2, 59, 60);
}

void ZiveroEngine::noteOn (int key, int velocity)
{
    for (int i = 0; i < heldCount; ++i)
        if (held[i].first == key)
            return;
    if (heldCount >= 128)
        return;
    held[heldCount++] = { key, velocity };
    bool first = false;
    if (heldCount == 1)
    {
        if (holdLatch && ! holdFresh)
        {
            if (arp.on)
                arpClear();
        }
        else
        {
            restartLfos();
            holdFresh = false;
            first = true;
            if (holdLatch && arp.on)
                arpClear();
        }
    }
    const int restartMode = arp.alignToGrid && transportRunning && arp.sync ? 1 : 0;
    if (arp.on)
        arpAddKey (key, velocity, first, restartMode);
    else
        triggerNote (key, velocity);
}

int ZiveroEngine::modSourceVoice() const noexcept
{
    if (stackCount == 0)
        return -1;
    const int key = noteStack[stackCount - 1];
    for (int v = 0; v < 8; ++v)
        if (voices[(size_t) v].key == key)
            return v;
    return -1;
}

void ZiveroEngine::triggerNote (int key, int velocity) noexcept
{
    int previous = stackCount > 0 ? noteStack[stackCount - 1] : -1;
    for (int i = 0; i < stackCount; ++i)
        if (noteStack[i] == key)
        {
            removeAt (noteStack, stackCount, i);
            break;
        }
    previous = stackCount > 0 ? noteStack[stackCount - 1] : previous;
    if (stackCount < 128)
        noteStack[stackCount++] = key;
    const float u = (float) velocity / 127.0f;
    const bool mono = extended && applied[75] >= 0.5f;
    if (! mono)
    {
        int chosen = -1;
        bool jump = true;
        for (int v = 0; v < 8 && chosen < 0; ++v)
            if (voices[(size_t) v].key == key)
            {
                chosen = v;
                jump = false;
            }
        if (chosen < 0)
        {
            int best = -1;
            for (int v = 0; v < 8; ++v)
                if (voices[(size_t) v].active == 0.0f && (best < 0 || voices[(size_t) v].sinceStart > voices[(size_t) best].sinceStart))
                    best = v;
            if (best < 0)
                for (int v = 0; v < 8; ++v)
                    if (best < 0 || voices[(size_t) v].sinceStart > voices[(size_t) best].sinceStart)
                        best = v;
            chosen = best;
        }
        int fromKey = previous >= 0 ? previous : key;
        if (applied[76] < 0.5f)
            fromKey = lastTriggered >= 0 ? lastTriggered : key;
        startVoice (chosen, fromKey, key, u, true, jump);
    }
    else
    {
        const bool first = stackCount == 1;
        const int fromKey = first && applied[76] >= 0.5f ? key : -1;
        startVoice (0, fromKey, key, u, first || applied[77] >= 0.5f, first);
    }
    lastTriggered = key;
}

void ZiveroEngine::startVoice (int index, int fromKey, int key, float u, bool retrigger, bool jumpPan) noexcept
{
    auto& v = voices[(size_t) index];
    v.alternating = noteSign;
    noteSign = -noteSign;
    noteSeed = noteSeed * 196314165u + 907633515u;
    v.random = (float) (std::int32_t) noteSeed * 2.3283064e-10f;
    v.active = 1.0f;
    v.released = false;
    v.panJump = jumpPan;
    if (fromKey >= 0)
        v.glideCurrent = (fromKey - 69) / 12.0;
    v.glideTarget = (key - 69) / 12.0;
    if (u >= 0.0f)
    {
        v.velocity = u;
        const float w = v.params[73];
        const float g = 1.0f - w + (0.98435f * u * u * u - 0.231573f * u * u + 0.247223f * u) * w;
        v.gain = g;
        v.gateTarget = g;
        v.envGain = g * 1.0256411f;
    }
    else
        v.gateTarget = v.gain;
    v.key = key;
    v.sinceStart = 0;
    v.keyNorm = (float) key / 127.0f;
    v.keyBipolar = v.keyNorm - 0.5f;
    if (retrigger)
    {
        v.env1.stage = v.env2.stage = 0;
        v.env1.accumulator = v.env2.accumulator = 1.0f;
    }
    v.msCounter = v.msPeriod;
    if (extended)
        evaluateVoiceModulation (v);
    else
        refreshClassicCutoff (v);
}

void ZiveroEngine::releaseVoice (ZiveroVoice& v, float releaseVelocity) noexcept
{
    v.active = 0.0f;
    v.released = true;
    v.releaseVelocity = releaseVelocity;
    v.gateTarget = 0.0f;
    v.env1.stage = v.env2.stage = 2;
}

void ZiveroEngine::releaseKey (int key, int releaseVelocity) noexcept
{
    for (int i = 0; i < stackCount; ++i)
        if (noteStack[i] == key)
        {
            removeAt (noteStack, stackCount, i);
            break;
        }
    if (extended && applied[75] >= 0.5f)
    {
        auto& v = voices[0];
        if (stackCount == 0)
        {
            if (v.active != 0.0f && v.key == key)
                releaseVoice (v, (float) releaseVelocity / 127.0f);
        }
        else if (v.key == key)
            startVoice (0, -1, noteStack[stackCount - 1], -1.0f / 127.0f, host[78] >= 0.5f, false);
        return;
    }
    for (auto& v : voices)
        if (v.active != 0.0f && v.key == key)
            releaseVoice (v, extended ? (float) releaseVelocity / 127.0f : 0.0f);
}

void ZiveroEngine::noteOffArp (int key, int releaseVelocity) noexcept
{
    const bool onlyKey = arp.count == 1 && arp.played[0].first == key;
    arpRemoveKey (key);
    if (! arp.on)
        releaseKey (key, releaseVelocity);
    if (onlyKey)
    {
        if (arp.sounding >= 0)
            releaseKey (arp.sounding, 0);
        arp.sounding = -1;
        arp.running = false;
    }
}

// ---- arpeggiator -------------------------------------------------------------------------------

void ZiveroEngine::arpClear() noexcept { arp.count = 0; }

void ZiveroEngine::arpRemoveKey (int key) noexcept
{
    int n = arp.count;
    for (auto* list : { arp.played, arp.reversed, arp.ascending, arp.descending })
    {
        int count = n;
        for (int i = count - 1; i >= 0; --i)
            if (list[i].first == key)
                removeAt (list, count, i);
        arp.count = count;
    }
}

void ZiveroEngine::arpAddKey (int key, int velocity, bool restart, int restartMode) noexcept
{
    auto& a = arp;
    for (int i = 0; i < a.count; ++i)
        if (a.ascending[i].first == key)
            return;
    if (a.count >= 128)
        return;
    const std::pair<int, int> entry { key, velocity };
    const int n = a.count;
    a.played[n] = entry;
    for (int i = n; i > 0; --i)
        a.reversed[i] = a.reversed[i - 1];
    a.reversed[0] = entry;
    int at = 0;
    for (int i = 0; i < n; ++i)
        if (a.ascending[i].first <= key)
            at = i + 1;
    for (int i = n; i > at; --i)
        a.ascending[i] = a.ascending[i - 1];
    a.ascending[at] = entry;
    at = n;
    for (int i = 0; i < n; ++i)
        if (a.descending[i].first <= key)
        {
            at = i;
            break;
        }
    for (int i = n; i > at; --i)
        a.descending[i] = a.descending[i - 1];
    a.descending[at] = entry;
    a.count = n + 1;
    if (! restart)
    {
        if (keepPosition)
        {
            const auto* list = a.direction == 2 ? a.descending : a.ascending;
            for (int i = 0; i < a.count; ++i)
                if (list[i].first == key)
                {
                    if (i <= a.step)
                        ++a.step;
                    break;
                }
        }
        return;
    }
    a.restart = restartMode + 1;
    a.ready = true;
    a.running = a.count > 0;
    a.step = -1;
    if (a.mode == 2 || a.mode == 8)
    {
        a.direction = 2;
        a.octave = a.range - 1;
    }
    else
    {
        a.direction = 1;
        a.octave = 0;
    }
}

int ZiveroEngine::arpChooseKey (int& velocity) noexcept
{
    auto& a = arp;
    const int n = a.count;
    if (n == 0)
        return -1;
    if (a.mode >= 3 && a.mode <= 5)
    {
        int index = 0, octave = 0;
        for (int attempt = 0; attempt < 64; ++attempt)
        {
            const std::uint32_t u1 = a.seed * 196314165u + 907633515u;
            const std::uint32_t u2 = u1 * 196314165u + 907633515u;
            a.seed = u2;
            index = std::clamp ((int) ((double) u1 / 4294967296.0 * n * 0.9999), 0, n - 1);
            octave = std::clamp ((int) ((double) u2 / 4294967296.0 * a.range * 0.9999), 0, a.range - 1);
            const int k = a.ascending[index].first;
            if (a.mode == 4 && n * a.range >= 2 && k == a.lastKey && octave == a.lastOctave)
                continue;
            if (a.mode == 5 && n > 1 && k == a.lastKey)
                continue;
            break;
        }
        a.octave = octave;
        a.lastKey = a.ascending[index].first;
        a.lastOctave = octave;
        velocity = a.ascending[index].second;
        return a.lastKey;
    }
    const bool asPlayed = a.mode >= 6;
    const auto* up = asPlayed ? a.played : a.ascending;
    const auto* down = asPlayed ? a.reversed : a.descending;
    const bool bounce = a.mode == 1 || a.mode == 7;
    ++a.step;
    if (a.direction != 2)
    {
        if (a.step >= n)
        {
            a.step = 0;
            ++a.octave;
            if (a.octave >= a.range)
            {
                if (bounce)
                {
                    a.direction = 2;
                    if (n >= 2)
                    {
                        a.step = 1;
                        a.octave = a.range - 1;
                    }
                    else
                        a.octave = std::max (a.range, 2) - 2;
                }
                else
                    a.octave = 0;
            }
        }
    }
    else if (a.step >= n)
    {
        a.step = 0;
        if (a.octave == 0)
        {
            if (bounce)
            {
                a.direction = 1;
                if (n >= 2)
                    a.step = 1;
                a.octave = n >= 2 ? 0 : std::min (a.range, 2) - 1;
            }
            else
                a.octave = a.range - 1;
        }
        else
            --a.octave;
    }
    const auto* list = a.direction == 2 ? down : up;
    const auto& e = list[std::clamp (a.step, 0, n - 1)];
    velocity = e.second;
    a.lastKey = e.first;
    return e.first;
}

void ZiveroEngine::arpClock() noexcept
{
    auto& a = arp;
    const double clock = a.sync ? position : time;
    if (clock > a.lastClock)
        a.lastDelta = clock - a.lastClock;
    a.lastClock = clock;
    a.accumulated += a.lastDelta;
    for (int guard = 0; guard < 64; ++guard)
    {
        if (a.ready)
        {
            if (a.restart == 0)
            {
                if (a.accumulated < a.nextStep)
                    return;
            }
            else
            {
                a.lastClock = a.accumulated = clock;
                const double t = a.restart == 2 ? a.stepLength * std::ceil ((clock - 0.001) / a.stepLength) : clock;
                a.nextStep = t;
                a.restart = 0;
                if (clock < t)
                    return;
            }
            int velocity = 0;
            const int key = arpChooseKey (velocity);
            if (key >= 0)
            {
                const int k = std::clamp (key + 12 * a.octave, 0, 127);
                a.sounding = k;
                triggerNote (k, velocity);
            }
            a.ready = false;
        }
        if (a.accumulated < a.nextStep + a.gateLength)
            return;
        a.nextStep += a.stepLength;
        if (a.sounding >= 0)
            releaseKey (a.sounding, 0);
        a.sounding = -1;
        a.ready = true;
        if (a.stepLength <= 0.0)
            return;
    }
}

// ---- modulation --------------------------------------------------------------------------------

bool ZiveroEngine::isGlobalTarget (int index) const noexcept
{
    switch (index)
    {
        case 36: case 48: case 50: case 51: case 54: case 56: case 57: case 58: case 69: case 70: case 72: return true;
        default: break;
    }
    return (index >= 74 && index <= 80) || (index >= 85 && index <= 116) || index == 118 || index == 119 || (index >= 121 && index <= 150);
}

void ZiveroEngine::buildRoutes() noexcept
{
    globalRouteCount = voiceRouteCount = 0;
    for (int s = 0; s < 8; ++s)
    {
        const auto [source, targetIndex] = routing[(size_t) s];
        if (source < 0 || targetIndex < 0 || targetIndex >= ziveroSlotCount)
            continue;
        const bool global = isGlobalTarget (targetIndex);
        const bool perVoice = (targetIndex >= 92 && targetIndex <= 99) || ! global;
        for (int list = 0; list < 2; ++list)
        {
            if ((list == 0 && ! global) || (list == 1 && ! perVoice))
                continue;
            auto* routes = list == 0 ? globalRoutes : voiceRoutes;
            int& count = list == 0 ? globalRouteCount : voiceRouteCount;
            bool present = false;
            for (int r = 0; r < count; ++r)
                present = present || routes[r].target == targetIndex;
            if (present)
                continue;
            auto& route = routes[count++];
            route.target = targetIndex;
            route.count = 0;
            for (int t = 0; t < 8; ++t)
                if (routing[(size_t) t].second == targetIndex && routing[(size_t) t].first >= 0)
                {
                    route.source[route.count] = routing[(size_t) t].first;
                    route.slot[route.count++] = t;
                }
        }
    }
}

float ZiveroEngine::sourceValue (const ZiveroVoice* voice, int source) const noexcept
{
    const ZiveroVoice& v = voice != nullptr ? *voice : emptySourceVoice;
    switch (source)
    {
        case 0: return lfo1.tri;
        case 1: return lfo2.output;
        case 2: return v.env1.value;
        case 3: return v.env2.value;
        case 4: return v.velocity;
        case 5: return v.released ? v.releaseVelocity : v.velocity;
        case 6: return v.xBipolar;
        case 7: return v.yBipolar;
        case 8: return v.active != 0.0f ? 1.0f : 0.0f;
        case 9: return v.released ? 1.0f : 0.0f;
        case 10: return lfo1.shapeValue;
        case 11: return lfo1.unipolar;
        case 12: return lfo2.unipolar;
        case 13: return v.keyBipolar;
        case 14: return lfo1.delayedTri;
        case 15: return lfo2.delayed;
        case 16: return lfo1.delayed;
        case 17: return lfo1.delayedUni;
        case 18: return lfo2.delayedUni;
        case 19: return v.alternating;
        case 20: return v.keyNorm;
        case 21: return v.random;
        case 22: return v.xBipolar + 0.5f;
        case 23: return v.yBipolar + 0.5f;
        default: return 0.0f;
    }
}

void ZiveroEngine::evaluateGlobalModulation() noexcept
{
    const int source = modSourceVoice();
    const ZiveroVoice* v = source >= 0 ? &voices[(size_t) source] : nullptr;
    for (int r = 0; r < globalRouteCount; ++r)
    {
        const auto& route = globalRoutes[r];
        float value = target[(size_t) route.target];
        for (int p = 0; p < route.count; ++p)
            value += sourceValue (v, route.source[p]) * engineAmounts[route.slot[p]];
        applyExtendedParameter (route.target, std::clamp (value, 0.0f, 1.0f));
    }
}

void ZiveroEngine::evaluateVoiceModulation (ZiveroVoice& v) noexcept
{
    for (int r = 0; r < voiceRouteCount; ++r)
    {
        const auto& route = voiceRoutes[r];
        float value = target[(size_t) route.target];
        for (int p = 0; p < route.count; ++p)
            value += sourceValue (&v, route.source[p]) * v.amounts[route.slot[p]];
        v.applyParameter (route.target, std::clamp (value, 0.0f, 1.0f), true);
    }
}

void ZiveroEngine::refreshClassicCutoff (ZiveroVoice& v) noexcept
{
    if (! parametersLive)
        return;
    v.applyParameter (37, std::clamp (target[37], 0.0f, 1.0f), false);
    v.applyParameter (38, std::clamp (target[38], 0.0f, 1.0f), false);
}

// ---- control rate ------------------------------------------------------------------------------

void ZiveroEngine::lfoStep() noexcept
{
    const auto advance = [this] (Lfo& l) {
        if (l.sync)
        {
            const double d = (position - l.lastPosition) * l.cyclesPerBeat;
            l.lastPosition = position;
            if (d >= 0.0 && d < 1.0)
                l.increment = d;
        }
        l.phase += l.increment;
        l.wrapped = l.phase >= 1.0;
        if (l.wrapped)
            l.phase -= 1.0;
    };
    if (lfo1.retrigger)
    {
        lfo1.lastPosition = position;
        lfo1.retrigger = false;
    }
    const float phi = (float) lfo1.phase;
    lfo1.tri = phi < 0.25f ? 2.0f * phi : phi < 0.75f ? 1.0f - 2.0f * phi : 2.0f * phi - 2.0f;
    const float* shape = tables->lfoShape.data();
    const int i = std::clamp ((int) (phi * 2170.0f), 0, 2169);
    const float f = phi * 2170.0f - (float) i;
    lfo1.shapeValue = 0.5f * ((1.0f - f) * shape[i] + f * shape[i + 1]);
    advance (lfo1);
    lfo1.unipolar = lfo1.tri + 0.5f;

    if (extended)
    {
        if (lfo2.retrigger)
        {
            lfo2.lastPosition = position;
            lfo2.retrigger = false;
        }
        const float q = (float) lfo2.phase;
        const auto random = [this] { lfo2.seed = lfo2.seed * 196314165u + 907633515u; return (float) (std::int32_t) lfo2.seed * 2.3283064e-10f; };
        switch (lfo2.shape)
        {
            case 0: lfo2.output = q < 0.25f ? 2.0f * q : q < 0.75f ? 1.0f - 2.0f * q : ((q - 0.75f) + q - 0.75f) - 0.5f; break;
            case 1: lfo2.output = q - 0.5f; break;
            case 2: lfo2.output = 0.5f - q; break;
            case 3: lfo2.output = 0.5f * sineOfPhase (q); break;
            case 4: if (lfo2.wrapped) lfo2.output = random(); break;
            case 5:
                if (lfo2.wrapped)
                {
                    lfo2.randomStart = lfo2.output;
                    lfo2.slope = random() - lfo2.randomStart;
                }
                lfo2.output = lfo2.slope * q + lfo2.randomStart;
                break;
            default: lfo2.output = 0.0f; break;
        }
        advance (lfo2);
        lfo2.unipolar = lfo2.output + 0.5f;
        const float r1 = lfo1.gate * lfo1.ramp, r2 = lfo2.gate * lfo2.ramp;
        lfo1.ramp = std::min (1.0f, lfo1.ramp + lfo1.rampStep);
        lfo2.ramp = std::min (1.0f, lfo2.ramp + lfo2.rampStep);
        lfo1.delayedUni = lfo1.unipolar * r1;
        lfo1.delayedTri = lfo1.tri * r1;
        lfo1.delayed = r1 * lfo1.shapeValue;
        lfo2.delayedUni = lfo2.unipolar * r2;
        lfo2.delayed = lfo2.output * r2;
    }
    else
    {
        const float r = lfo1.ramp;
        lfo1.ramp = std::min (1.0f, r + lfo1.rampStep);
        lfo1.delayed = lfo1.gate * r * lfo1.shapeValue;
    }
}

float ZiveroEngine::shapeOf (const ZiveroVoice& v, const ZiveroOscillator& o, int shape) const noexcept
{
    const float q = (float) o.phase;
    switch (shape)
    {
        case 0: return sineOfPhase (q);
        case 1: return q < 0.5f ? 4.0f * q - 1.0f : 1.0f - 4.0f * (q - 0.5f);
        case 2: return q < 0.5f ? -1.0f : 1.0f;
        case 3: return 2.0f * q - 1.0f;
        case 4: return v.noise;
        default: return o.plain;
    }
}

void ZiveroEngine::voiceControl (ZiveroVoice& v) noexcept
{
    v.env1.step();
    v.env2.step();
    if (++v.msCounter >= v.msPeriod)
    {
        v.msCounter = 0;
        if (extended)
            evaluateVoiceModulation (v);
        else
            refreshClassicCutoff (v);
    }
    const auto pwThreshold = [&] (int source, float amount) {
        const float s = source == 0 ? lfo1.unipolar : source == 1 ? 1.0f : v.env1.value;
        return 0.458f - s * 0.432f * amount;
    };
    v.dco1.pulseFlip = pwThreshold (v.pwSource1, v.pwAmount1);
    if (v.glideLinear)
    {
        const double d = v.glideTarget - v.glideCurrent;
        v.glideCurrent = std::abs (d) <= v.glideS ? v.glideTarget : v.glideCurrent + (d > 0.0 ? v.glideS : -v.glideS);
    }
    else
        v.glideCurrent += (v.glideTarget - v.glideCurrent) * v.glideK;

    const float lfoOne = lfo1.delayed, lfoTwo = extended ? lfo2.delayed : 0.0f;
    const double p0 = v.glideCurrent + v.octaveOffset + v.keyPitch;
    double p1 = p0 + v.pitchOffset1 + v.dco1Lfo1 * 2.0f * lfoOne + v.dco1Lfo2 * 2.0f * lfoTwo + v.dco1Env2 * v.env2.value;
    if (extended && v.dco2On)
    {
        p1 += v.crossTo1 * shapeOf (v, v.dco2, v.crossShape21);
        v.dco2.pulseFlip = pwThreshold (v.pwSource2, v.pwAmount2);
        const double p2 = p0 + v.dco2Offset + v.dco2Lfo1 * 2.0f * lfoOne + v.dco2Lfo2 * 2.0f * lfoTwo + v.dco2Env2 * v.env2.value + v.pitchOffset2
                          + v.crossTo2 * shapeOf (v, v.dco1, v.crossShape12);
        v.dco2.increment = std::clamp (vendorPowD (2.0, p2) * 440.0 * v.halfPeriod, 0.0, 0.25);
        v.dco2.leak = std::min (v.leakCeiling, 1.0f - 0.2679490f * (float) v.dco2.increment);
    }
    v.dco1.increment = std::clamp (vendorPowD (2.0, p1 * 1.0005) * 440.0 * v.halfPeriod, 0.0, 0.25);
    v.dco1.leak = std::min (v.leakCeiling, 1.0f - 0.2679490f * (float) v.dco1.increment);

    float m = (float) (v.key - 24) / 12.0f * v.params[39] + 2.0f * lfoOne * v.vcfLfo1 + v.envPolarity * v.env1.value * v.envAmount;
    if (extended)
    {
        m += 2.0f * lfoTwo * v.vcfLfo2;
        if (v.filterFm != 0.0f)
            m += shapeOf (v, v.dco1, v.filterFmShape) * v.filterFm;
    }
    v.cutoffHz = std::clamp (v.cutoffBase * vendorPow (2.0f, m), 5.0f, 30000.0f);
    if (v.sinceStart < (1 << 30))
        ++v.sinceStart;
    v.gate += (v.gateTarget - v.gate) * v.gateCoef;
}

void ZiveroEngine::ladder (int first, int count) noexcept
{
    const int slope = voices[(size_t) first].slope;
    for (int l = first; l < first + count; ++l)
    {
        auto& lane = lanes[l];
        const float a = lane.a, G = lane.G;
        const float S = G * (a * a * a * lane.s[0] + a * a * lane.s[1] + a * lane.s[2] + lane.s[3]);
        const float u = (lane.q * laneInput[l] - lane.k * S) * 0.3642987f;
        const float t = ladderTanh (u) * 2.745f * lane.D;
        const float y1 = a * t + G * lane.s[0];
        lane.s[0] += 2.0f * a * ladderTanh (t - lane.s[0]);
        const float y2 = a * y1 + G * lane.s[1];
        lane.s[1] += 2.0f * a * ladderTanh (y1 - lane.s[1]);
        const float y3 = a * y2 + G * lane.s[2];
        lane.s[2] += 2.0f * a * ladderTanh (y2 - lane.s[2]);
        const float y4 = a * y3 + G * lane.s[3];
        lane.s[3] += 2.0f * a * ladderTanh (y3 - lane.s[3]);
        laneOutput[l] = slope == 0 ? y1 : slope == 1 ? y2 : slope == 2 ? y3 : y4;
    }
}

// ---- block -------------------------------------------------------------------------------------

bool ZiveroEngine::isIdle() const noexcept
{
    for (const auto& v : voices)
        if (v.active != 0.0f || std::abs (v.amplitude) > 1e-30f)
            return false;
    return heldCount == 0 && arp.sounding == -1;
}

void ZiveroEngine::renderBlock (float* left, float* right, int n) noexcept
{
    if (n <= 0 || tables == nullptr)
        return;
    RenderMode mode;
    if (extended)
    {
        delay->tempo = tempo;
        if (clearReverb)
        {
            clearReverb = false;
            reverb->clear();
            reverb->dirty = true;
        }
        if (rebuildRoutes)
        {
            rebuildRoutes = false;
            buildRoutes();
        }
    }
    const float* steps = tables->steps.data();
    const std::int16_t* noise = tables->noise.data();
    const bool mono = extended && applied[75] >= 0.5f;
    const int processed = mono ? 1 : 8;
    for (int i = 0; i < n; ++i)
    {
        if (arp.running)
            arpClock();
        if (extended && ++modCounter >= modPeriod)
        {
            modCounter = 0;
            evaluateGlobalModulation();
        }
        lfoStep();
        for (int k = 0; k < processed; ++k)
            voiceControl (voices[(size_t) k]);
        for (int k = 0; k < processed; ++k)
        {
            const auto& v = voices[(size_t) k];
            const float f = std::max (std::min (v.cutoffHz, cutoffLimit), 20.0f);
            const float w = f * piOverTwoFs;
            const float g = w * (2.4716885f - 0.18975969f * w * w) / (2.467401f - w * w);
            auto& lane = lanes[k];
            lane.G = 1.0f / (1.0f + g);
            lane.a = g * lane.G;
            lane.a4 = lane.a * lane.a * lane.a * lane.a;
            lane.k = 4.2f * v.resonance;
            lane.q = 1.0f + v.resonance;
            lane.D = 1.0f / (1.0f + lane.k * lane.a4);
        }
        float sub[2][2] {};
        for (int s = 0; s < 2; ++s)
        {
            for (int k = 0; k < processed; ++k)
            {
                auto& v = voices[(size_t) k];
                v.dco1.step (steps);
                if (extended && v.dco2On)
                    v.dco2.step (steps);
                v.noise = (float) noise[v.noiseIndex] * 8.6315915e-5f;
                if (++v.noiseIndex >= ziveroNoiseLength)
                    v.noiseIndex = 0;
                float mix = v.dco1.output * v.level1;
                if (extended && v.dco2On)
                    mix += (v.am * v.dco1.output + v.level2) * v.dco2.output;
                laneInput[k] = (v.noise * v.noiseLevel + mix) * 0.27f;
            }
            ladder (0, mono ? 1 : 4);
            if (! mono)
                ladder (4, 4);
            float l = 0.0f, r = 0.0f;
            for (int k = 0; k < processed; ++k)
            {
                auto& v = voices[(size_t) k];
                float A;
                if (v.vcaSource == 1)
                    A = v.gate;
                else
                {
                    const float env = v.vcaSource == 2 ? v.env2.value : v.env1.value;
                    A = std::max (0.0f, env - 0.025f) * v.envGain;
                    if (v.vcaSmooth)
                        A = v.amplitude + (A - v.amplitude) * v.ampCoef;
                }
                v.amplitude = A;
                if (v.panJump)
                {
                    v.panL = v.panTargetL;
                    v.panR = v.panTargetR;
                    v.panJump = false;
                }
                else
                {
                    v.panL += (v.panTargetL - v.panL) * v.panCoef;
                    v.panR += (v.panTargetR - v.panR) * v.panCoef;
                }
                l += laneOutput[k] * A * v.panL;
                r += laneOutput[k] * A * v.panR;
            }
            sub[0][s] = l;
            sub[1][s] = r;
        }
        float out[2];
        for (int c = 0; c < 2; ++c)
        {
            float value = 0.0f;
            for (int s = 0; s < 2; ++s)
            {
                float branch[2];
                for (int b = 0; b < 2; ++b)
                {
                    float x = sub[c][s];
                    const float* coefs = b == 0 ? decimatorA : decimatorB;
                    for (int sec = 0; sec < 6; ++sec)
                    {
                        auto* st = decimator[c][b][sec];
                        const float y = coefs[sec] * (x - st[3]) + st[1];
                        st[1] = st[0];
                        st[0] = x;
                        st[3] = st[2];
                        st[2] = y;
                        x = y;
                    }
                    branch[b] = x;
                }
                value = 0.5f * (branch[0] + branchBPrevious[c]);
                branchBPrevious[c] = branch[1];
            }
            out[c] = value;
        }
        float L = out[0], R = out[1];
        if (hpfOn)
        {
            float* io[2] = { &L, &R };
            for (int c = 0; c < 2; ++c)
            {
                const float x = *io[c];
                const float y = hpB0 * x + hpB1 * hpX[c] + hpFeedback * hpY[c];
                hpX[c] = x;
                hpY[c] = y;
                *io[c] = y;
            }
        }
        chorus.processStage (L, R, extended);
        if (extended)
        {
            if (saturator.on && ! saturator.post)
                saturator.process (L, R);
            if (eq->on)
                eq->process (L, R);
            vorix->process (L, R);
            delay->process (L, R);
            reverb->process (L, R);
            if (saturator.on && saturator.post)
                saturator.process (L, R);
        }
        for (int c = 0; c < 2; ++c)
            volumeGain[c] += (volumeTarget[c] - volumeGain[c]) * volumeCoef;
        L *= volumeGain[0];
        R *= volumeGain[1];
        for (int c = 0; c < 2; ++c)
            channelGain[c] += (channelTarget[c] - channelGain[c]) * 0.05f;
        left[i] += L * channelGain[0];
        right[i] += R * channelGain[1];
        position += tempo / 60.0 / fs;
        time += 1.0 / fs;
    }
}
} // namespace kelv
