#include "instruments/RoReveInstrument.h"

#include "instruments/RenderState.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::drkeys
{
KeysEngine::KeysEngine()
{
    scratch.reserve (2 * 8192);
    for (int i = 0; i < 15; ++i)
        normalized[(size_t) i] = normalizedParam (i, 0);
    derived = deriveValues (normalized, sampleRate);
}

void KeysEngine::setSampleRate (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    invSampleRate = (float) (1.0 / sampleRate);
    if (scratch.capacity() < 2 * 8192)
        scratch.reserve (2 * 8192);
    derived = deriveValues (normalized, sampleRate);
}

void KeysEngine::setParams (const std::array<std::int32_t, 15>& raw) noexcept
{
    for (int i = 0; i < 15; ++i)
        normalized[(size_t) i] = normalizedParam (i, raw[(size_t) i]);
    derived = deriveValues (normalized, sampleRate);
}

int KeysEngine::activeCount() const noexcept
{
    int n = 0;
    for (int i = 0; i < count; ++i)
        n += list[(size_t) i]->active ? 1 : 0;
    return n;
}

void KeysEngine::compact() noexcept
{
    for (int i = count - 1; i >= 0; --i)
        if (list[(size_t) i]->active == 0)
        {
            list[(size_t) i]->listed = 0;
            list[(size_t) i] = list[(size_t) (count - 1)];
            --count;
        }
}

float KeysEngine::tuningOffset (float h) const noexcept
{
    const int q = (int) std::nearbyint ((h - 60.0f) * (h - 60.0f));
    const double d = ((q % 13) - 6.5) * derived.detuneAmount + derived.tuneSemitones;
    return (float) (h > 60.0f ? d + q * derived.stretchAmount : d);
}

int KeysEngine::zoneFor (float h, int v, bool walkLayers, int hardness) const noexcept
{
    const int z = (int) table->zones.size();
    const int d = (int) std::max<size_t> (1, table->velocityLayers.size());
    int g = 0;
    while (g < z && h > (float) (table->zones[(size_t) g].high + hardness))
        g += d;
    int k = std::min (g, z - 1);
    if (walkLayers)
        for (int l = 1; l < d; ++l)
        {
            if (! (v > table->velocityLayers[(size_t) l]))
                break;
            if (++k >= z)
            {
                k = z - 1;
                break;
            }
        }
    return k;
}

std::uint32_t KeysEngine::stepFor (float h, int zone) const noexcept
{
    const float ratio = table->sampleRate * invSampleRate;
    const double s = std::nearbyint ((double) ratio * std::exp ((tuningOffset (h) + h - (float) table->zones[(size_t) zone].root) * 0.05776226505) * 65536.0);
    return (std::uint32_t) std::clamp (s, 0.0, 4294967295.0);
}

KeysEngine::Voice* KeysEngine::startNote (int key, float velocity, float velLevel, float pan, float cents) noexcept
{
    if (table == nullptr || table->zones.empty())
        return nullptr;
    if (count >= maxVoices)
    {
        Voice* quietest = nullptr;
        int sounding = 0;
        for (int i = 0; i < count; ++i)
        {
            auto* v = list[(size_t) i];
            if (v->active == 1)
            {
                ++sounding;
                if (quietest == nullptr || v->amp < quietest->amp)
                    quietest = v;
            }
        }
        if (quietest != nullptr && sounding >= maxVoices)
            quietest->active = 0;
    }
    Voice* slot = nullptr;
    for (auto& v : voices)
        if (! v.listed)
        {
            slot = &v;
            break;
        }
    if (slot == nullptr)
    {
        Voice* oldest = list[0];
        for (int i = 1; i < count; ++i)
            if (list[(size_t) i]->serial < oldest->serial)
                oldest = list[(size_t) i];
        oldest->active = 0;
        compact();
        slot = oldest;
    }
    compact();

    auto& v = *slot;
    v = Voice {};
    v.listed = 1;
    list[(size_t) count++] = &v;
    v.serial = ++noteCounter;
    v.key = key;
    v.velocity = velocity;
    v.velLevel = velLevel;
    v.pan = pan;
    v.cents = cents;
    v.pitch = cents + 6000.0f;
    const float h = std::clamp (v.pitch * 0.01f, 0.0f, 127.0f);
    const int b = (int) std::nearbyint (100.0f * (float) (0.41703239f * std::log (10.0f * velocity + 1.0f)));
    const int vel = std::min (b, 127);
    int hardness = derived.hardnessShift;
    if (b >= 41)
        hardness += (int) std::nearbyint ((vel - 40) * derived.velHardness);
    const int zone = zoneFor (h, vel, true, hardness);
    v.step = stepFor (h, zone);
    v.frac = 0;
    const auto& z = table->zones[(size_t) zone];
    v.position = z.start;
    v.end = z.end;
    v.loopBack = z.loopBack;
    v.amp = table->velocityFactor;
    v.velExponent = derived.velSensExponent;
    const float muffle = normalized[4];
    float k = (vel - 64) * derived.velMuffle + (muffle * muffle * derived.muffleScale + 50.0f);
    if (0.4f * h + 55.0f > k)
        k = 0.4f * h + 55.0f;
    const float l = std::min (k, 210.0f);
    v.cutoff = invSampleRate * l * l;
    v.note = h;
    const float m = derived.stereoBase * derived.stereoGain;
    const float hk = std::clamp (h, 12.0f, 108.0f);
    v.keyGainR = (hk - 60.0f) * derived.stereoKeySpread * m + m;
    v.keyGainL = 2.0f * m - v.keyGainR;
    const float decay = normalized[0];
    if (decay == 0.0f)
        v.ampMul = 1.0f;
    else
    {
        const float hd = std::clamp (h, 44.0f, 108.0f);
        const float p = 2.0f * decay < 1.0f ? 1.5f * decay + 0.25f : 2.0f * decay;
        v.ampMul = (float) std::exp (-invSampleRate * std::exp (0.033f * hd - 0.6f - p));
    }
    v.active = 1;
    v.key = key;
    return &v;
}

void KeysEngine::releaseVoice (Voice& v) noexcept
{
    v.released = true;
    const float h = v.note, r = normalized[1];
    const float rate = (table != nullptr && table->releaseHighNotes) || h >= 94.0f ? 0.01f * h + 6.0f - 5.0f * r : 0.017f * h + 2.0f - 2.0f * r;
    v.ampMul = (float) std::exp (-invSampleRate * std::exp (rate));
}

void KeysEngine::renderBlock (float* left, float* right, int frames) noexcept
{
    if (frames < 1 || table == nullptr || count == 0)
        return;
    frames = std::min (frames, 8192);
    const int zones = (int) table->zones.size();
    for (int i = 0; i < count; ++i)
    {
        auto& v = *list[(size_t) i];
        if (v.active != 1)
            continue;
        if (v.cents + 6000.0f != v.pitch)
        {
            v.pitch = v.cents + 6000.0f;
            const float hp = std::clamp (v.pitch * 0.01f, 0.0f, 127.0f);
            const int b = (int) std::nearbyint (100.0f * (float) (0.41703239f * std::log (10.0f * v.velocity + 1.0f)));
            const int vel = std::min (b, 127);
            int hardness = derived.hardnessShift;
            if (b >= 41)
                hardness += (int) std::nearbyint ((vel - 40) * derived.velHardness);
            const int zone = std::min (zoneFor (v.note, vel, false, hardness), zones - 1);
            v.step = stepFor (hp, zone);
        }
        const float x = std::max (0.0f, v.velLevel);
        const float e = v.velExponent;
        float g;
        if (e == 0.0f)
            g = 1.0f;
        else if (e > 0.0f && x == 0.0f)
            g = 0.0f;
        else
            g = std::pow (x, e);
        if (panLaw)
        {
            const long double theta = ((long double) std::clamp (v.pan, -1.0f, 1.0f) + 1.0L) * 3.14159265358979323846L / 4.0L;
            v.gainL = (float) (g * std::cos (theta));
            v.gainR = (float) (g * std::sin (theta));
        }
        else
            v.gainL = v.gainR = g;
    }

    scratch.assign ((size_t) (2 * frames), 0.0f);
    const std::int16_t* pcm = table->pcm.data();
    const auto pcmSize = (std::int64_t) table->pcm.size();
    const bool stereo = table->stereo;
    const int ch = stereo ? 2 : 1;
    const float drive = derived.drive;
    for (int i = 0; i < count; ++i)
    {
        auto& v = *list[(size_t) i];
        if (v.active == 0)
            continue;
        for (int f = 0; f < frames; ++f)
        {
            v.frac += v.step;
            v.position += (std::int32_t) (v.frac >> 16);
            v.frac &= 0xFFFFu;
            if (v.position > v.end)
            {
                if (v.loopBack >= v.end || v.loopBack <= 0)
                {
                    v.active = 0;
                    break;
                }
                while (v.position > v.end)
                    v.position -= v.loopBack;
            }
            const std::int64_t base = (std::int64_t) v.position * ch;
            if (base < 0 || base + 2 * ch > pcmSize)
            {
                v.active = 0;
                break;
            }
            const int fr = (int) (v.frac >> 9);
            float u[2];
            for (int c = 0; c < ch; ++c)
            {
                const int s0 = pcm[base + c], s1 = pcm[base + ch + c];
                u[c] = (float) (128 * s0 + (s1 - s0) * fr) / 4194304.0f * v.amp;
            }
            v.amp *= v.ampMul;
            for (int c = 0; c < ch; ++c)
                if (u[c] > 0.0f && drive != 0.0f)
                {
                    u[c] = u[c] - drive * u[c] * u[c];
                    if (u[c] < 0.0f)
                        u[c] = (float) (u[c] + 0.5 * (double) u[c] * u[c]);
                }
            const float yl = v.filter[0] + v.cutoff * (v.filter[1] + u[0] - v.filter[0]);
            v.filter[0] = yl;
            v.filter[1] = u[0];
            float yr = yl;
            if (stereo)
            {
                yr = v.filter[2] + v.cutoff * (v.filter[3] + u[1] - v.filter[2]);
                v.filter[2] = yr;
                v.filter[3] = u[1];
            }
            else
            {
                v.filter[2] = yl;
                v.filter[3] = u[0];
            }
            scratch[(size_t) (2 * f)] += v.gainL * v.keyGainL * yl;
            scratch[(size_t) (2 * f + 1)] += v.gainR * v.keyGainR * yr;
        }
    }

    for (int f = 0; f < frames; ++f)
    {
        float x[2] { scratch[(size_t) (2 * f)], scratch[(size_t) (2 * f + 1)] };
        for (int c = 0; c < 2; ++c)
        {
            trebleState[c] += derived.trebleCoeff * (x[c] - trebleState[c]);
            x[c] = x[c] + derived.trebleGain * (x[c] - trebleState[c]);
        }
        lfoSin += derived.lfoStep * lfoCos;
        lfoCos -= derived.lfoStep * lfoSin;
        const float m = (float) lfoCos;
        const float l = x[0] + derived.tremDepthL * x[0] * m;
        const float r = x[1] + derived.tremDepthR * x[1] * m;
        delayRing[(size_t) delayIndex] = l + r;
        delayIndex = (delayIndex % 128) + 1;
        const float w = derived.stereoWidth * delayRing[(size_t) delayIndex];
        left[f] += l + w;
        right[f] += r - w;
    }

    for (int i = 0; i < count; ++i)
        if (! (list[(size_t) i]->amp > 0.0001f))
            list[(size_t) i]->active = 0;
    compact();
    for (auto& s : trebleState)
        if (std::abs (s) < 1.0e-10f)
            s = 0.0f;
}

DrKeysInstrument::DrKeysInstrument (std::shared_ptr<const Wavetable> table)
{
    for (auto& p : params)
        p.store (0);
    engine.setTable (std::move (table));
    engine.setParams (paramsUsed);
}

void DrKeysInstrument::syncParams() noexcept
{
    bool changed = false;
    for (int i = 0; i < 15; ++i)
    {
        const auto v = params[(size_t) i].load (std::memory_order_relaxed);
        if (v != paramsUsed[(size_t) i])
        {
            paramsUsed[(size_t) i] = v;
            changed = true;
        }
    }
    if (changed)
        engine.setParams (paramsUsed);
}

void DrKeysInstrument::prepare (double rate)
{
    engine.setSampleRate (rate);
    for (int i = 0; i < 15; ++i)
        paramsUsed[(size_t) i] = params[(size_t) i].load();
    engine.setParams (paramsUsed);
}

void DrKeysInstrument::configure (const ChannelDef& channel, double)
{
    basePitch.store (channel.samplerSettings.pitch * 100.0f);
    if (const auto state = parseState (channel.pluginState))
        for (int i = 0; i < 15; ++i)
            params[(size_t) i].exchange (state->params[(size_t) i]);
}

void DrKeysInstrument::noteOn (int key, float v)
{
    syncParams();
    const double b = (std::pow (11.0, std::min (std::max ((double) v, 0.0), 1.0) * 1.28) - 1.0) / 10.0;
    const int k = std::clamp (key, 0, 127);
    const float bp = basePitch.load (std::memory_order_relaxed);
    const float cents = nextCents + (bp + (k - 60) * 100.0f);
    const float pan = (float) std::clamp (nextPan + panOffset, -1.0, 1.0);
    if (auto* voice = engine.startNote (k, (float) b, (float) (b * level), pan, cents))
    {
        voice->pitchRef = bp + fine;
        voice->pitchApplied = 0.0f;
        auto& ctx = threadRenderContext();
        if (ctx.glideSamples > 0.0f)
        {
            const float f = std::max (ctx.glideSamples, 1.0f);
            voice->pitchPending = 0.0f;
            voice->glideOffset = 0.0f;
            voice->glideTarget = -ctx.glideCents;
            voice->glideRemain = f;
            voice->glideStep = -ctx.glideCents / f;
            ctx.glideTaken = 1;
        }
        const auto slot = (size_t) (voice - engine.voiceSlots().data());
        voiceVelocity[slot] = (float) b;
        voicePan[slot] = nextPan;
    }
    nextPan = nextCents = 0.0f;
}

void DrKeysInstrument::noteOff (int key)
{
    for (auto& v : engine.voiceSlots())
        if (v.active && ! v.released && v.key == key)
            engine.releaseVoice (v);
}

void DrKeysInstrument::allNotesOff()
{
    for (auto& v : engine.voiceSlots())
        if (v.active && ! v.released)
            engine.releaseVoice (v);
}

void DrKeysInstrument::setPitch (float c, float f)
{
    coarse = c;
    fine = f;
    const float t = c + f;
    if (! std::isfinite (t))
        return;
    for (auto& v : engine.voiceSlots())
    {
        if (! v.active || std::isnan (v.pitchRef))
            continue;
        const float d = t - v.pitchRef;
        if (d != v.pitchApplied)
        {
            v.pitchPending += d - v.pitchApplied;
            v.pitchApplied = d;
        }
    }
}

void DrKeysInstrument::slideTo (int key, float cents, float lengthSamples)
{
    const float target = cents + basePitch.load (std::memory_order_relaxed) + (std::clamp (key, 0, 127) - 60) * 100.0f;
    for (auto& v : engine.voiceSlots())
    {
        if (! v.active || v.released)
            continue;
        const float goal = target - (v.cents - v.glideOffset) - v.pitchPending;
        v.glideTarget = goal;
        v.glideRemain = std::max (lengthSamples, 1.0f);
        v.glideStep = (goal - v.glideOffset) / v.glideRemain;
    }
}

void DrKeysInstrument::setNextNote (float pan, float pitchCents, bool)
{
    nextPan = pan;
    nextCents = pitchCents;
}

void DrKeysInstrument::render (float* left, float* right, int n, float leftGain, float rightGain)
{
    syncParams();
    const double l = std::sqrt ((leftGain * (double) leftGain + rightGain * (double) rightGain) / 2.0);
    double p = l > 0.0 ? std::atan2 ((double) rightGain, (double) leftGain) * 4.0 / 3.141592653589793 - 1.0 : 0.0;
    if (std::abs (p) < 1.0e-9)
        p = 0.0;
    if (l != level || p != panOffset || std::isnan (level) || std::isnan (panOffset))
    {
        level = l;
        panOffset = p;
        auto& slots = engine.voiceSlots();
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i].active)
            {
                slots[i].velLevel = (float) (voiceVelocity[i] * l);
                slots[i].pan = (float) std::clamp (voicePan[i] + p, -1.0, 1.0);
            }
    }
    for (int t = 0; t < n; t += 512)
    {
        const int m = std::min (512, n - t);
        engine.renderBlock (left + t, right + t, m);
        for (auto& v : engine.voiceSlots())
        {
            if (! v.active || (v.glideRemain <= 0.0f && v.pitchPending == 0.0f))
                continue;
            const float old = v.glideOffset;
            if (v.pitchPending != 0.0f)
            {
                v.glideOffset += v.pitchPending;
                v.glideTarget += v.pitchPending;
                v.pitchPending = 0.0f;
            }
            if (v.glideRemain > 0.0f)
            {
                if ((float) m < v.glideRemain)
                {
                    v.glideOffset += v.glideStep * (float) m;
                    v.glideRemain -= (float) m;
                }
                else
                {
                    v.glideOffset = v.glideTarget;
                    v.glideRemain = 0.0f;
                }
            }
            v.cents += v.glideOffset - old;
        }
    }
}

std::unique_ptr<Instrument> createInstrument (std::shared_ptr<const Wavetable> table)
{
    return std::make_unique<DrKeysInstrument> (std::move (table));
}
} // namespace kelv::drkeys
