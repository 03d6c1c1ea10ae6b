// Audio thread: notes, parameter changes and the render pass of the string instrument.
#include "instruments/reroza/RerozaInstrument.h"

#include "instruments/RenderState.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr int maxSilentSamples = 1 << 30;

float flushTinyFloat (float x) noexcept { return std::abs (x) < 1.0e-9f ? 0.0f : x; }
} // namespace

void RerozaInstrument::applyPending() noexcept
{
    if (! paramLock.tryOnce())
        return;
    if (! pendingChanged)
    {
        paramLock.release();
        return;
    }
    const auto block = pendingParams;
    const double newTempo = pendingTempo;
    pendingChanged = false;
    paramLock.release();
    patch.p = block;
    tempo = newTempo;
    patch.updateDerived();
}

void RerozaInstrument::setParameter (int index, float value)
{
    applyPending();
    if (index < 0 || index >= rerozaParamCount || (index > 77 && index != 113 && (index < 79 || index > 112)))
        return;
    double scale = 1.0;
    bool rounded = false;
    if (index == 7 || index == 12 || index == 21 || index == 23 || (index >= 55 && index <= 63) || index == 70 || index == 74)
        rounded = true;
    else if (index >= 79 && index <= 110)
    {
        switch ((index + 1) % 4)
        {
            case 0: scale = 8.0; rounded = true; break;
            case 2: rounded = true; break;
            case 3: scale = 14.0; rounded = true; break;
            default: break;
        }
    }
    else if (index == 111)
    {
        scale = 6.0;
        rounded = true;
    }
    else if (index == 112)
    {
        scale = 9.0;
        rounded = true;
    }
    if (! std::isfinite (value))
        return;
    double v = std::clamp ((double) value, 0.0, 1.0) * scale;
    if (rounded)
        v = std::round (v);
    patch.p[(size_t) index] = (float) v;
    patch.updateDerived();
}

void RerozaInstrument::setNextNote (float, float pitchCents, bool) { nextNotePitch = pitchCents; }

void RerozaInstrument::noteOn (int key, float velocity)
{
    applyPending();
    reroza::RerozaVoice* chosen = nullptr;
    for (auto& v : voices)
        if (! v.sounding)
        {
            chosen = &v;
            break;
        }
    if (chosen == nullptr)
    {
        chosen = &voices[(size_t) (stealCounter % numVoices)];
        stealCounter = (stealCounter + 1) % (numVoices * 1000000);
    }
    auto& voice = *chosen;
    voice.start (patch, key, velocity);

    const float pitch = channelPitch.load();
    voice.notePitch = nextNotePitch + pitch;
    voice.glideOffset = voice.glideTarget = voice.glideLeft = voice.glideStep = 0.0f;
    voice.bendApplied = voice.bendPending = 0.0f;
    voice.bendRef = pitch + pitchFine;

    auto& context = threadRenderContext();
    if (context.glideSamples > 0.0f)
    {
        voice.glideTarget = -context.glideCents;
        voice.glideLeft = (float) std::max (1.0, context.glideSamples * reroza::internalRate / sampleRate);
        voice.glideStep = voice.glideTarget / voice.glideLeft;
        context.glideTaken = 1;
    }
    nextNotePitch = 0.0f;
}

void RerozaInstrument::noteOff (int key)
{
    for (auto& v : voices)
        if (v.sounding && v.key == key && v.sinceRelease < 0.0)
            v.release (patch);
}

void RerozaInstrument::allNotesOff()
{
    for (auto& v : voices)
        v.sounding = false;
}

void RerozaInstrument::setPitch (float coarseCents, float fineCents)
{
    pitchCoarse = coarseCents;
    pitchFine = fineCents;
    const float a = coarseCents + fineCents;
    if (! std::isfinite (a))
        return;
    for (auto& v : voices)
    {
        if (! v.sounding || ! std::isfinite (v.bendRef))
            continue;
        const float d = a - v.bendRef;
        if (d != v.bendApplied)
        {
            v.bendPending += d - v.bendApplied;
            v.bendApplied = d;
        }
    }
}

void RerozaInstrument::slideTo (int key, float cents, float lengthSamples)
{
    const float pitch = channelPitch.load();
    for (auto& v : voices)
    {
        if (! v.sounding || v.sinceRelease >= 0.0)
            continue;
        const float target = (float) (key - 60) * 100.0f + pitch + cents - ((float) (v.key - 60) * 100.0f + v.notePitch) - v.bendPending;
        v.glideLeft = (float) std::max (1.0, lengthSamples * reroza::internalRate / sampleRate);
        v.glideTarget = target;
        v.glideStep = (target - v.glideOffset) / v.glideLeft;
    }
}

bool RerozaInstrument::isSilent()
{
    for (const auto& v : voices)
        if (v.sounding)
            return false;
    return silentSamples >= (int) (3.0 * sampleRate);
}

void RerozaInstrument::applyEffectSettings() noexcept
{
    const auto& p = patch.p;
    bool anyResonator = false;
    for (int k = 0; k < 8; ++k)
        anyResonator = anyResonator || p[(size_t) (55 + k)] != 0.0f;
    const bool chorusOn = p[70] != 0.0f, reverbOn = p[74] != 0.0f, delayOn = p[63] != 0.0f;

    if (anyResonator && ! anyResonatorWasOn)
    {
        for (auto& line : resonatorLines)
            line.reset();
        for (auto& hp : resonatorHighPass)
            hp.x1 = hp.x2 = hp.y1 = hp.y2 = 0.0f;
    }
    if (chorusOn && ! chorusWasOn)
        for (auto& line : chorusLines)
            line.reset();
    if (reverbOn && ! reverbWasOn)
        reverb.switchOn();
    if (delayOn && ! delayWasOn)
        for (auto& line : delayLines)
            line.reset();
    anyResonatorWasOn = anyResonator;
    chorusWasOn = chorusOn;
    reverbWasOn = reverbOn;
    delayWasOn = delayOn;

    if (anyResonator)
    {
        for (size_t k = 0; k < 8; ++k)
        {
            const bool on = p[55 + k] != 0.0f;
            if (on && ! resonatorOn[k])
            {
                resonatorLines[2 * k].reset();
                resonatorLines[2 * k + 1].reset();
            }
            resonatorOn[k] = on ? 1 : 0;
            resonatorDelay[k] = 1.0 - (float) std::pow (std::max (0.0, (double) p[39 + k]), 0.1);
            resonatorFeedback[k] = (float) (std::sqrt (std::max (0.0, (double) p[47 + k])) * 0.9999);
            const int len = resonatorLines[2 * k].length;
            const double shortest = 2.0 / len;
            const auto rateFor = [&] (double r) {
                return std::max (1.0 / len, std::min (0.2, 1.0 / (((1.0 - shortest) * std::clamp (r, 0.0, 0.99) + shortest) * len)));
            };
            resonatorLines[2 * k].rate = rateFor (resonatorDelay[k]);
            resonatorLines[2 * k + 1].rate = rateFor (1.05 * resonatorDelay[k]);
            resonatorLines[2 * k].feedback = resonatorLines[2 * k + 1].feedback = resonatorFeedback[k];
        }
    }
    if (chorusOn)
    {
        const double rate = p[71] * 5.0 + 0.1;
        const double shares[3] = { 0.896, 1.0, 0.689 };
        for (size_t i = 0; i < 3; ++i)
        {
            chorusLines[i].lfoStep = std::max (0.0, shares[i] * rate) / sampleRate;
            chorusLines[i].depth = std::clamp ((double) p[72] * p[72] * p[72], 0.0, 1.0);
            chorusLines[i].targetWet = p[73];
        }
    }
    if (reverbOn)
        reverb.setControls (p[75], p[76], p[77]);
    if (delayOn)
    {
        static constexpr double beatShares[9] = { 7.5, 15.0, 22.5, 30.0, 60.0, 90.0, 120.0, 240.0, 480.0 };
        const int k = (int) std::clamp (std::trunc ((double) p[112]), -2.0, 20.0) - 1;
        double t = (double) p[64] * p[64] + 0.01;
        if (tempo > 0.0 && k >= 0 && k <= 8)
            t = beatShares[k] / tempo;
        t = std::clamp ((double) (float) t, 0.0, 0.99);
        const double feedback = -0.99 * p[65] * p[65];
        const double depth = std::clamp (std::pow ((double) p[67], 4.0), 0.0, 1.0);
        const double speed = (double) p[66] * p[66] * 20.0;
        const double wet = (double) p[69] * p[69];
        const double wets[3] = { wet, p[68] * wet, (double) p[68] * p[68] * wet };
        for (size_t i = 0; i < 6; ++i)
        {
            auto& line = delayLines[i];
            const double shortest = 2.0 / line.length;
            line.targetRate = 1.0 / (((1.0 - shortest) * t + shortest) * line.length);
            line.feedback = feedback;
            line.depth = depth;
            line.lfoStep = std::max (0.0, (i % 2 == 0 ? 1.0 : 1.1) * speed) / sampleRate;
            line.targetWet = wets[i % 3];
        }
    }
}

void RerozaInstrument::runResonators (int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float u = (float) (hostLeft[(size_t) i] + hostRight[(size_t) i]);
        float sums[2] = { 0.0f, 0.0f };
        for (size_t k = 0; k < 8; ++k)
        {
            if (! resonatorOn[k])
                continue;
            const float ya = resonatorLines[2 * k].process (u);
            const float yb = resonatorLines[2 * k + 1].process (-ya);
            const bool odd = k % 2 == 0; // resonators 1, 3, 5, 7 lean left
            sums[0] = sums[0] + yb * (odd ? 0.75f : 1.25f);
            sums[1] = sums[1] + yb * (odd ? 1.25f : 0.75f);
        }
        for (int side = 0; side < 2; ++side)
        {
            auto& hp = resonatorHighPass[side];
            const float x = flushTinyFloat (sums[side]);
            const float y = hp.b0 * (x - 2.0f * hp.x1 + hp.x2) - hp.a1 * hp.y1 - hp.a2 * hp.y2;
            hp.x2 = hp.x1;
            hp.x1 = x;
            hp.y2 = hp.y1;
            hp.y1 = y;
            auto& host = side == 0 ? hostLeft[(size_t) i] : hostRight[(size_t) i];
            host = (float) (host + flushTinyFloat (y));
        }
    }
}

void RerozaInstrument::runChorus (int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float u = (float) (hostLeft[(size_t) i] + hostRight[(size_t) i]);
        const float za = chorusLines[0].process (u);
        const float zb = chorusLines[1].process (u);
        const float zc = chorusLines[2].process (u);
        hostLeft[(size_t) i] = (float) ((float) (za + zb) + hostLeft[(size_t) i]);
        hostRight[(size_t) i] = (float) ((float) (zc + zb) + hostRight[(size_t) i]);
    }
}

void RerozaInstrument::runDelay (int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        for (int side = 0; side < 2; ++side)
        {
            auto& host = side == 0 ? hostLeft[(size_t) i] : hostRight[(size_t) i];
            float x = (float) host;
            for (size_t l = 0; l < 3; ++l)
                x = x + delayLines[(size_t) side * 3 + l].process (x);
            host = x;
        }
    }
}

void RerozaInstrument::render (float* left, float* right, int numSamples, float gainLeft, float gainRight)
{
    applyPending();
    applyEffectSettings();
    const double ratio = reroza::internalRate / sampleRate;
    const double master = std::pow (10.0, 4.8 * patch.p[0] - 1.8) * 0.70710678;

    for (int remaining = numSamples; remaining > 0;)
    {
        const int n = std::min (remaining, chunkSize);

        lfoValue = (float) std::cos (2.0 * 3.14159265358979323846 * lfoPhase);
        lfoPhase += (float) (n * patch.lfoRate / sampleRate);
        if (lfoPhase > 1.0)
            lfoPhase -= 1.0;

        int internalCount = 0;
        double p = resamplePos;
        for (int i = 0; i < n; ++i)
        {
            while (p >= 1.0)
            {
                p -= 1.0;
                ++internalCount;
            }
            p += ratio;
        }
        internalCount = std::min (internalCount, mixCapacity);

        bool anySounded = false;
        if (internalCount >= 1)
        {
            std::fill_n (mixLeft.begin(), internalCount, 0.0);
            std::fill_n (mixRight.begin(), internalCount, 0.0);
            for (auto& v : voices)
                if (v.sounding)
                {
                    anySounded = true;
                    v.render (patch, lfoValue, mixLeft.data(), mixRight.data(), internalCount);
                }
        }
        else
        {
            for (const auto& v : voices)
                anySounded = anySounded || v.sounding;
        }

        int next = 0;
        for (int i = 0; i < n; ++i)
        {
            while (resamplePos >= 1.0)
            {
                prevLeft = curLeft;
                prevRight = curRight;
                curLeft = next < internalCount ? (float) mixLeft[(size_t) next] : 0.0f;
                curRight = next < internalCount ? (float) mixRight[(size_t) next] : 0.0f;
                ++next;
                resamplePos -= 1.0;
            }
            double out[2] = { prevLeft + (curLeft - prevLeft) * resamplePos, prevRight + (curRight - prevRight) * resamplePos };
            for (int side = 0; side < 2; ++side)
            {
                auto& hp = outputHighPass[side];
                const double y = hp.b0 * (out[side] - 2.0 * hp.x1 + hp.x2) - hp.a1 * hp.y1 - hp.a2 * hp.y2;
                hp.x2 = hp.x1;
                hp.x1 = out[side];
                hp.y2 = hp.y1;
                hp.y1 = y;
                (side == 0 ? hostLeft : hostRight)[(size_t) i] = y;
            }
            resamplePos += ratio;
        }

        if (anyResonatorWasOn)
            runResonators (n);
        if (chorusWasOn)
            runChorus (n);
        if (reverbWasOn)
            reverb.process (hostLeft.data(), hostRight.data(), n);
        if (delayWasOn)
            runDelay (n);

        double peakLevel = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double l = hostLeft[(size_t) i] * master, r = hostRight[(size_t) i] * master;
            left[i] += (float) l * gainLeft;
            right[i] += (float) r * gainRight;
            peakLevel = std::max ({ peakLevel, std::abs (l), std::abs (r) });
        }

        silentSamples = std::min (silentSamples + n, maxSilentSamples);
        if (anySounded || peakLevel > 1.0e-6)
            silentSamples = 0;

        left += n;
        right += n;
        remaining -= n;
    }
}
} // namespace kelv
