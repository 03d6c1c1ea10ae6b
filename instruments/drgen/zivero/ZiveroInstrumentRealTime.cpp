// The Zivero instrument on the audio thread: notes, per-note pan and pitch, glides and the render.
#include "instruments/drgen/zivero/ZiveroInstrument.h"

#include "instruments/RenderState.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace kelv
{
void ZiveroInstrument::syncEngine() noexcept
{
    if (retired.load() != nullptr)
        return;
    if (auto* p = pending.exchange (nullptr))
    {
        retired.exchange (engine);
        engine = p == noEngine() ? nullptr : p;
        engineInstalled.store (engine != nullptr);
        std::fill (std::begin (held), std::end (held), false);
        silentSamples = 0;
        lastVolume = lastPan = -1000;
        readIndex.store (writeIndex.load (std::memory_order_acquire), std::memory_order_release);
    }
    if (engine == nullptr)
        return;
    auto r = readIndex.load (std::memory_order_relaxed);
    const auto w = writeIndex.load (std::memory_order_acquire);
    while (r != w)
    {
        const auto& c = ring[r];
        if (std::isfinite (c.value))
            applyValue (c.number, c.value);
        r = (r + 1) & 1023;
    }
    readIndex.store (r, std::memory_order_release);
}

void ZiveroInstrument::applyValue (int number, float value) noexcept
{
    const int mode = std::fegetround();
    std::fesetround (FE_TONEAREST);
    if (! engine->extended && number >= 0 && number < ziveroClassicCount)
        engine->setParameter (ziveroClassicSlots[(size_t) number], value, false);
    else if (engine->extended && number >= 0 && number <= 154)
    {
        engine->host[(size_t) number] = value;
        engine->setExtendedParameter (number, value);
    }
    std::fesetround (mode);
}

ZiveroVoice* ZiveroInstrument::voiceOf (int key) noexcept
{
    for (auto& v : engine->voices)
        if (v.key == key)
            return &v;
    return nullptr;
}

void ZiveroInstrument::setVoicePan (int key, float pan) noexcept
{
    if (auto* v = voiceOf (key))
    {
        const float b = std::clamp ((pan + 1.0f) * 0.5f, 0.0f, 1.0f);
        v->panTargetL = std::sqrt (1.0f - b) * 1.4144272f;
        v->panTargetR = std::sqrt (b) * 1.4144272f;
    }
}

void ZiveroInstrument::noteOn (int key, float velocity)
{
    syncEngine();
    if (engine == nullptr)
        return;
    const int k = std::clamp (key, 0, 127);
    const float v = std::isnan (velocity) ? 0.0f : std::clamp (velocity, 0.0f, 1.0f);
    const double u = std::pow (11.0, 1.28 * (double) v);
    float a = (float) ((u - 1.0) / 10.0);
    a = a * 10.0f + 1.0f;
    const float l = (float) std::log ((double) a);
    const int midi = (int) std::clamp (l * 41.71426f, 0.0f, 127.0f);
    if (held[k])
    {
        engine->removeHeld (k);
        if (! engine->holdLatch)
            engine->noteOffArp (k, midi);
    }
    held[k] = true;
    notePan[k] = nextPan;
    notePitch[k] = channelPitch.load (std::memory_order_relaxed) + nextPitch;
    glide[k] = Glide {};
    glide[k].reference = channelPitch.load (std::memory_order_relaxed) + bendFine;
    auto& ctx = threadRenderContext();
    if (ctx.glideSamples > 0.0f)
    {
        auto& g = glide[k];
        g.current = 0.0f;
        g.pending = 0.0f;
        g.target = -ctx.glideCents;
        g.remaining = std::max (ctx.glideSamples, 1.0f);
        g.step = g.target / g.remaining;
        ctx.glideTaken = 1;
    }
    engine->noteOn (k, midi);
    setVoicePan (k, nextPan);
    sentPan[k] = sentPitch[k] = -10000.0f;
    nextPan = nextPitch = 0.0f;
    silentSamples = 0;
}

void ZiveroInstrument::noteOff (int key)
{
    syncEngine();
    const int k = std::clamp (key, 0, 127);
    if (engine == nullptr || ! held[k])
        return;
    held[k] = false;
    engine->removeHeld (k);
    if (! engine->holdLatch)
        engine->noteOffArp (k, 0);
}

void ZiveroInstrument::allNotesOff()
{
    for (int k = 0; k < 128; ++k)
        noteOff (k);
}

void ZiveroInstrument::setPitch (float coarse, float fine)
{
    bendCoarse = coarse;
    bendFine = fine;
    for (int k = 0; k < 128; ++k)
    {
        if (! held[k])
            continue;
        auto& g = glide[k];
        const float d = coarse + fine - g.reference;
        if (std::isfinite (d) && ! std::isnan (g.reference) && d != g.applied)
        {
            g.pending += d - g.applied;
            g.applied = d;
        }
        if (g.pending != 0.0f)
        {
            g.current += g.pending;
            g.target += g.pending;
            g.pending = 0.0f;
        }
    }
}

void ZiveroInstrument::slideTo (int key, float pitch, float time)
{
    syncEngine();
    const int k = std::clamp (key, 0, 127);
    const float T = channelPitch.load (std::memory_order_relaxed) + 100.0f * (float) (k - 60) + pitch;
    for (int j = 0; j < 128; ++j)
    {
        if (! held[j])
            continue;
        auto& g = glide[j];
        g.target = T - (100.0f * (float) (j - 60) + notePitch[j]) - g.pending;
        g.remaining = std::max (time, 1.0f);
        g.step = (g.target - g.current) / g.remaining;
    }
}

void ZiveroInstrument::setNextNote (float pan, float pitchCents, bool)
{
    nextPan = pan;
    nextPitch = pitchCents;
}

void ZiveroInstrument::setParameter (int number, float value)
{
    syncEngine();
    if (engine == nullptr || std::isnan (value))
        return;
    applyValue (number, std::clamp (value, 0.0f, 1.0f));
}

void ZiveroInstrument::setTransportPosition (double ticks)
{
    moved = lastTicks >= 0.0 && ticks != lastTicks;
    lastTicks = ticks;
    beats = ticks / 960.0;
}

bool ZiveroInstrument::isSilent()
{
    if (engine == nullptr)
        return true;
    return silentSamples >= (int) (sampleRate * 0.25);
}

void ZiveroInstrument::render (float* left, float* right, int n, float gainLeft, float gainRight)
{
    syncEngine();
    if (n < 1 || engine == nullptr)
        return;
    const double g = std::sqrt (((double) gainLeft * gainLeft + (double) gainRight * gainRight) * 0.5);
    double e = g > 0.0 ? (4.0 / 3.141592653589793) * std::atan2 ((double) gainRight, (double) gainLeft) - 1.0 : 0.0;
    if (std::abs (e) < 1e-9)
        e = 0.0;
    for (int k = 0; k < 128; ++k)
    {
        if (! held[k])
            continue;
        const float p = std::clamp (notePan[k] + (float) e, -1.0f, 1.0f);
        if (p != sentPan[k])
        {
            sentPan[k] = p;
            setVoicePan (k, p);
        }
        const float t = notePitch[k] + (glide[k].current != 0.0f ? glide[k].current : 0.0f);
        if (t != sentPitch[k])
        {
            sentPitch[k] = t;
            if (auto* v = voiceOf (k))
                v->keyPitch = t * 0.00083333335f;
        }
    }
    const double c = g > 0.0 ? std::log (10.0 * g + 1.0) / std::log (11.0) : 0.0;
    const long long h = std::llround (c * 12800.0);
    const int volume = h < 100 ? 0 : (int) std::min (h / 100, 127LL);
    const long long q = std::llround (e * 6400.0);
    const int pan = q < -6499 ? -64 : (int) std::min (q / 100, 64LL);
    if (volume != lastVolume || pan != lastPan)
    {
        const float v = (float) volume * 0.007874016f;
        const float w = std::clamp ((float) pan * 0.0078125f + 0.5f, 0.0f, 1.0f);
        const float L = 6.210264f * v * v * v - 1.460994f * v * v + 1.5597299f * v;
        engine->volumeValue = v;
        engine->panValue = (float) pan * 0.0078125f + 0.5f;
        engine->channelTarget[0] = std::sqrt (1.0f - w) * 1.4144272f * L;
        engine->channelTarget[1] = std::sqrt (w) * 1.4144272f * L;
        if (lastVolume < 0)
        {
            engine->channelGain[0] = engine->channelTarget[0];
            engine->channelGain[1] = engine->channelTarget[1];
        }
        lastVolume = volume;
        lastPan = pan;
    }
    engine->tempo = tempo.load (std::memory_order_relaxed);
    engine->transportRunning = moved;
    if (moved)
        engine->position = beats;
    for (int done = 0; done < n;)
    {
        const int len = std::min (512, n - done);
        std::fill (scratchLeft, scratchLeft + len, 0.0f);
        std::fill (scratchRight, scratchRight + len, 0.0f);
        engine->renderBlock (scratchLeft, scratchRight, len);
        for (int i = 0; i < len; ++i)
        {
            left[done + i] += scratchLeft[i];
            right[done + i] += scratchRight[i];
        }
        done += len;
    }
    silentSamples = engine->isIdle() ? std::min (silentSamples + n, 1 << 30) : 0;
    for (int k = 0; k < 128; ++k)
    {
        if (! held[k])
            continue;
        auto& gl = glide[k];
        if (gl.pending != 0.0f)
        {
            gl.current += gl.pending;
            gl.target += gl.pending;
            gl.pending = 0.0f;
        }
        if (gl.remaining > 0.0f)
        {
            if ((float) n >= gl.remaining)
            {
                gl.current = gl.target;
                gl.remaining = 0.0f;
            }
            else
            {
                gl.remaining -= (float) n;
                gl.current += (float) n * gl.step;
            }
        }
    }
}
} // namespace kelv
