// Audio thread: notes and the render pass of the RUR engine.
#include "instruments/rur/RurEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelv::rur
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr float lfoLengths[9] = { 0.125f, 0.25f, 0.375f, 0.5f, 0.75f, 1.0f, 2.0f, 4.0f, 8.0f };

int trunc3 (float p) noexcept { return (int) (3.0f * p); }

float envelopeRate (double seconds, double rate) noexcept { return (float) (8.82 / ((seconds + 0.001) * rate)); }

/** A phase offset from a 0..1 control, as the oscillators take it. */
std::uint32_t phaseWord (double x) noexcept
{
    const auto t = (std::int64_t) (x * 4194303.0 + 268435392.0);
    return (std::uint32_t) ((std::uint64_t) t * 256u);
}

float lfoShape (int shape, float phi) noexcept
{
    switch (shape)
    {
        case 0: return (float) std::sin (2.0 * pi * phi);
        case 1: return 2.0f * phi <= 1.0f ? 2.0f * phi : 2.0f - 2.0f * phi;
        case 2: return 1.0f - phi;
        default: return phi < 0.5f ? 1.0f : 0.0f;
    }
}

float bipolarSquare (float x, bool invert) noexcept { return invert ? -x * x : x * x; }
} // namespace

float Engine::param (int index) const noexcept
{
    if (index < 0 || index >= paramCount)
        return 0.0f;
    const float base = params[(size_t) index];
    const float routing = params[199];
    if (routing == 0.0f)
        return base;
    static constexpr int destinations[22] = { -1, 12, 13, -1, 50, -1, 20, 22, 16, -1, 21, 23, 16, -1, 34, 28, -1, 35, 29, -1, 4, 5 };
    const float v = std::trunc (routing);
    if (! (v >= 1.0f && v <= 21.0f) || destinations[(int) v] != index)
        return base;
    return std::clamp (base + modVelocity * 2.0f * (params[198] - 0.5f), 0.0f, 1.0f);
}

void Engine::setPatch (const std::array<float, paramCount>& p, const float* wave1, const float* wave2, const float* wave3) noexcept
{
    params = p;
    waves = { wave1, wave2, wave3 };
}

bool Engine::anyVoiceActive() const noexcept
{
    for (const auto& v : voices)
        if (v.active)
            return true;
    return false;
}

bool Engine::anyKeyActive() const noexcept
{
    for (const auto& k : keys)
        if (k.active)
            return true;
    return false;
}

int Engine::transposedNote (int key) const noexcept
{
    return key + 12 * (int) (4.0f * param (44)) - 24 - (int) (24.0f - 48.0f * param (2));
}

void Engine::freeVoice (Voice& v) noexcept
{
    v.active = v.released = 0;
    v.key = -1;
    v.gain = -1.0f;
    v.gainTarget = 1.0f;
    v.level = 0.0f;
    v.env[0].value = v.env[1].value = 0.0f;
    v.left.fill (0.0f);
    v.right.fill (0.0f);
    v.table = { 511, 511, 511 };
}

void Engine::randomisePhases (Voice& v) noexcept
{
    for (auto& c : v.copies)
    {
        noise = 196314165u * noise + 907633515u;
        c.osc1 = c.syncMaster = noise;
        noise = 0xC386D59Du * noise + 0xD5B15E01u;
        c.osc2 = noise;
        noise = 0xC386D59Du * noise + 0xD5B15E01u;
        c.osc3 = noise;
        noise = 87353545u * noise + 283989758u;
    }
}

void Engine::releaseVoicesOf (int key) noexcept
{
    const float k = 0.55f * param (7) + 0.1f;
    const float releaseRate = envelopeRate (25.0 * k * k * k, sampleRate);
    for (auto& v : voices)
        if (v.active && v.key == key)
        {
            v.released = 1;
            v.target = 0.0f;
            v.rate = releaseRate;
        }
}

void Engine::releaseKey (int key) noexcept
{
    if (key < 0 || key > 127)
        return;
    keys[(size_t) key].held = 0;
    keyVelocity[(size_t) key] = 0.0f;
    releaseVoicesOf (key);
}

void Engine::startNote (int key, double velocityArg, double volume, double pan, double pitchCents) noexcept
{
    if (key < 0 || key > 127)
        return;
    auto& record = keys[(size_t) key];
    if (record.active)
        releaseKey (key);
    record.active = 1;
    record.volume = volume;
    record.pan = pan;
    record.pitchCents = pitchCents;
    record.held = 1;
    record.glideOffset = record.glideTarget = record.glideRemaining = record.glideStep = 0.0f;
    record.pitchBase = std::numeric_limits<float>::quiet_NaN();
    record.appliedOffset = record.pendingChange = 0.0f;

    const double m = std::clamp (std::trunc (127.0 * std::log (10.0 * std::max (0.0, velocityArg) + 1.0) * 0.32845873), 0.0, 127.0);
    const float v = (float) (m / 127.0);
    keyVelocity[(size_t) key] = v;
    if (m < 1.0)
    {
        keyVelocity[(size_t) key] = 0.0f;
        releaseVoicesOf (key);
        return;
    }
    modVelocity = v;

    Voice* chosen = nullptr;
    if (param (40) != 0.0f)
        chosen = &voices[0];
    else
    {
        for (int i = 0; i < voiceLimit && chosen == nullptr; ++i)
            if (! voices[(size_t) i].active)
                chosen = &voices[(size_t) i];
        if (chosen == nullptr)
        {
            chosen = &voices[0];
            for (int i = 1; i < voiceLimit; ++i)
                if (voices[(size_t) i].age < chosen->age)
                    chosen = &voices[(size_t) i];
        }
    }
    auto& voice = *chosen;
    voice.key = key;
    voice.note = transposedNote (key);
    voice.velocity = v;
    voice.age = noteCounter++;
    voice.active = 1;
    voice.released = 0;
    voice.lastLfo1 = voice.lastLfo2 = 0.0f;

    const float p8 = param (8);
    voice.gainTarget = p8 * p8;
    if (voice.gain < 0.0f)
        voice.gain = p8 * p8;

    const auto cube = [] (float x) { return x * x * x; };
    voice.target = 5.0f;
    voice.rate = envelopeRate (50.0 * cube (param (4)), sampleRate);
    const float p5 = param (5);
    voice.decayRate = envelopeRate (50.0 * p5 * p5 * p5 * p5, sampleRate);
    voice.sustain = param (6);
    for (int n = 0; n < 2; ++n)
    {
        auto& e = voice.env[(size_t) n];
        const float a = param (20 + n);
        const float E = 0.8f * param (22 + n) + 0.2f;
        e.value = 0.0f;
        e.target = 5.0f;
        e.rate = envelopeRate (300.0 * a * a * a * a * a, sampleRate);
        e.decayRate = envelopeRate (70.0 * E * E * E * E * E, sampleRate);
    }

    if (param (11) != 0.0f && lastNote != -1.0f)
        voice.glidePitch = lastNote;

    if (param (47) != 0.0f)
    {
        const float spread = param (46);
        for (int k = 0; k < maxUnison; ++k)
        {
            auto& c = voice.copies[(size_t) k];
            c.osc1 = c.syncMaster = c.osc2 = c.osc3 = phaseWord (4.0 * k * spread);
        }
        voice.randomPhase = 0;
    }
    else
        voice.randomPhase = param (53) != 0.0f ? 1 : 0;

    if (param (26) != 0.0f)
        lfoPhase[0] = 0.0f;
    if (param (27) != 0.0f)
        lfoPhase[1] = 0.0f;
    lastNote = (float) voice.note;
}

void Engine::render (float* left, float* right, int count, double position) noexcept
{
    for (auto& k : keys)
    {
        if (! k.active)
            continue;
        const float before = k.glideOffset;
        if (k.pendingChange != 0.0f)
        {
            k.glideOffset += k.pendingChange;
            k.glideTarget += k.pendingChange;
            k.pendingChange = 0.0f;
        }
        if (k.glideRemaining > 0.0f)
        {
            if (k.glideRemaining > (float) count)
            {
                k.glideOffset += k.glideStep * (float) count;
                k.glideRemaining -= (float) count;
            }
            else
            {
                k.glideOffset = k.glideTarget;
                k.glideRemaining = 0.0f;
            }
        }
        k.pitchCents += k.glideOffset - before;
    }
    for (size_t i = 0; i < 128; ++i)
    {
        const auto& k = keys[i];
        if (! k.active)
            continue;
        const double a = k.pan < -1.0 ? 0.0 : (std::min (k.pan, 1.0) + 1.0) * pi / 4.0;
        keyLeft[i] = (float) (k.volume * std::cos (a));
        keyRight[i] = (float) (k.volume * std::sin (a));
        keyPitch[i] = (float) (k.pitchCents / 100.0);
    }
    positionKnown = position >= 0.0;
    positionBeats = position;

    for (int done = 0; done < count;)
    {
        const int n = std::min (subBlock, count - done);
        renderSubBlock (n);
        for (int i = 0; i < n; ++i)
        {
            left[done + i] += mixLeft[(size_t) i];
            right[done + i] += mixRight[(size_t) i];
        }
        done += n;
    }

    for (size_t key = 0; key < 128; ++key)
    {
        auto& k = keys[key];
        if (! k.active || keyVelocity[key] != 0.0f)
            continue;
        bool played = false;
        for (const auto& v : voices)
            played = played || (v.active && v.key == (int) key);
        if (! played)
            k.active = 0;
    }
}

void Engine::renderSubBlock (int n) noexcept
{
    std::fill_n (mixLeft.begin(), n, 0.0f);
    std::fill_n (mixRight.begin(), n, 0.0f);

    for (int i = 0; i < 2; ++i)
    {
        const int sync = (int) (2.0f * param (36 + i));
        double hz;
        if (sync == 0)
        {
            const float x = std::clamp (1.0f - param (34 + i), 0.0f, 1.0f);
            hz = 25.0 * x * x + 0.01;
        }
        else
        {
            const int K = (int) (9.0f * param (34 + i));
            float L = K < 1 ? 0.125f : (K >= 9 ? 8.0f : lfoLengths[K]);
            if (sync == 2)
                L *= 4.0f;
            hz = tempo > 0.0f ? tempo / (60.0 * L) : 0.0;
            if (positionKnown && param (26 + i) == 0.0f)
            {
                const double cycles = positionBeats / L;
                lfoPhase[(size_t) i] = (float) (cycles - std::floor (cycles));
            }
        }
        lfoIncrement[(size_t) i] = (float) (hz / sampleRate);
    }

    if (effectsOn)
        updateEffectSettings();

    const bool voiceActive = anyVoiceActive();
    if (voiceActive)
    {
        updateBlockSettings();
        for (auto& v : voices)
            if (v.active)
                updateVoiceBlock (v);

        const float modTarget = [this] { const float p = param (50); return p * p; }();
        for (int i = 0; i < n; ++i)
        {
            cutoffState += 0.01f * (rawCutoff - cutoffState);
            cutoffSmooth[(size_t) i] = cutoffState;
            oscModState += 0.01f * (modTarget - oscModState);
            oscModSmooth[(size_t) i] = oscModState;
            lfo1[(size_t) i] = lfoShape (lfo1Shape, lfoPhase[0]);
            lfoPhase[0] += lfoIncrement[0];
            lfoPhase[0] -= std::floor (lfoPhase[0]);
            lfo2[(size_t) i] = lfoShape (lfo2Shape, lfoPhase[1]);
            lfoPhase[1] += lfoIncrement[1];
            lfoPhase[1] -= std::floor (lfoPhase[1]);
        }
        for (auto& v : voices)
            if (v.active)
                renderVoice (v, n);
    }

    if (effectsOn)
        runEffects (n, voiceActive);
    else
        effectsSounding = voiceActive;
    applyMaster (n, voiceActive);

    if (positionKnown)
        positionBeats += n / sampleRate * tempo / 60.0;
}

void Engine::updateEffectSettings() noexcept
{
    for (int u = 0; u < 10; ++u)
    {
        auto& unit = units[(size_t) u];
        unit.bypass = raw (147 + u) == 0.0f ? 1 : 0;
        if (unit.bypass)
            continue;
        unit.amount = std::clamp (raw (117 + u), 0.0f, 1.0f);
        unit.second = std::clamp (raw (127 + u), 0.0f, 1.0f);
        const float x = 2.0f * raw (177 + u) - 1.0f;
        unit.lfoDepth = x * std::abs (x);
        unit.lfoShape = std::clamp ((int) (3.0f * raw (157 + u)), 0, 4);
        const float r = 9.0f * raw (137 + u);
        const int index = std::isfinite (r) ? std::clamp ((int) r, 0, 8) : 0;
        unit.lfoLength = lfoLengths[index] * (raw (167 + u) != 0.0f ? 4.0f : 1.0f);
        if (positionKnown)
        {
            const double cycles = positionBeats / unit.lfoLength;
            unit.lfoPhase = cycles - std::floor (cycles);
        }
    }
    auto& last = units[9];
    last.eqOn = raw (206) != 0.0f ? 1 : 0;
    if (last.eqOn)
        for (int b = 0; b < 5; ++b)
        {
            const float g = std::clamp (raw (207 + b), 0.0f, 1.0f);
            if (g != last.eqGain[(size_t) b])
            {
                last.eqGain[(size_t) b] = g;
                last.eqDirty[(size_t) b] = 1;
            }
        }
}

void Engine::updateBlockSettings() noexcept
{
    env1Target = trunc3 (param (24));
    env2Target = trunc3 (param (25));
    lfo1Target = trunc3 (param (38));
    lfo2Target = trunc3 (param (39));
    lfo1Shape = trunc3 (param (32));
    lfo2Shape = trunc3 (param (33));
    unison = std::clamp (1 + (int) (15.0f * param (41)), 1, maxUnison);
    rawCutoff = raw (12);
    if (cutoffState == -1.0f)
        cutoffState = rawCutoff;
    const float a = param (48) * param (48), b = param (49) * param (49), z = param (45) * param (45);
    w1 = (1 - a) * (1 - b) * (1 - z);
    w2 = a * (1 - b) * (1 - z);
    w3 = b * (1 - z);
    wNoise = z;
    filterType = (int) (2.0f * param (15));
    osc2PhaseOffset = phaseWord (2.0 * param (52));
    oscModMode = (int) (2.0f * param (51));
    const float p10 = param (10);
    glideRate = envelopeRate (2.0 * p10 * p10 * p10, sampleRate);
    if (oscModState == -1.0f)
        oscModState = param (50) * param (50);
    osc2Sign = param (54) != 0.0f ? -1.0f : 1.0f;
}

void Engine::updateVoiceBlock (Voice& v) noexcept
{
    modVelocity = v.velocity;
    v.env1Amount = bipolarSquare (param (16), param (18) != 0.0f);
    v.env2Amount = bipolarSquare (param (17), param (19) != 0.0f);
    v.lfo1Amount = bipolarSquare (param (28), param (30) != 0.0f);
    v.lfo2Amount = bipolarSquare (param (29), param (31) != 0.0f);

    if (v.target == 0.0f && v.level < 0.0001f)
    {
        freeVoice (v);
        v.env[0].value = v.env[1].value = 0.0f;
        randomisePhases (v);
        return;
    }

    const float p14 = param (14);
    v.cutoffOffset = (p14 != 0.0f ? (v.glidePitch - 57.0f) * p14 / 128.0f : 0.0f) + param (12) - rawCutoff;
    v.resonance = param (13);
    const double dB = 50.0 * param (8) - 25.0;
    v.gainTarget = dB < -80.0 ? 0.0f : (float) (200.0 * std::pow (10.0, dB / 20.0));
    if (param (200) != 0.0f)
        v.gainTarget *= v.velocity;
    v.note = transposedNote (v.key);
    if (param (11) == 0.0f)
        v.glidePitch = (float) v.note;

    const auto routedTo = [&v, this] (int target) {
        return (env1Target == target ? v.env[0].value * v.env1Amount : 0.0f) + (env2Target == target ? v.env[1].value * v.env2Amount : 0.0f);
    };
    const auto lfoTo = [&v, this] (int target) {
        return (lfo1Target == target ? v.lastLfo1 : 0.0f) + (lfo2Target == target ? v.lastLfo2 : 0.0f);
    };
    const float P = v.glidePitch + 24.0f * routedTo (2) + 12.0f * lfoTo (2) - 57.0f + keyPitch[(size_t) v.key];
    const double f0 = 220.0 * std::pow (2.0, P / 12.0);

    const auto tuning = [this] (int coarse) {
        return (float) (int) (72.0f * param (coarse) - 36.0f) + (float) (int) (100.0f * param (coarse + 1) - 50.0f) / 100.0f;
    };
    const float t1 = tuning (55), t2 = tuning (57), t3 = tuning (59);
    const double r = oscModMode != 0 ? 1.0 : 1.0 + 3.0 * std::clamp (param (50) + routedTo (1) + lfoTo (1), 0.0f, 1.0f);
    const double fM = f0 * std::pow (2.0, t1 / 12.0);
    const double freq[4] = { r * fM, fM, f0 * std::pow (2.0, t2 / 12.0), f0 * std::pow (2.0, t3 / 12.0) };
    const auto tableOf = [this] (double f) {
        if (f <= sampleRate / 1024.0)
            return 511;
        return (int) std::clamp (std::trunc (sampleRate * 0.5 / f), 0.0, 511.0);
    };
    v.table = { tableOf (freq[0]), tableOf (freq[2]), tableOf (freq[3]) };

    const float detune = 0.4f * param (42);
    const float spread = param (43);
    const float N = 0.005f / (1.0f + 0.15f * (float) (unison - 1));
    const float gl = keyLeft[(size_t) v.key], gr = keyRight[(size_t) v.key];
    for (int k = 0; k < maxUnison; ++k)
    {
        auto& c = v.copies[(size_t) k];
        const double rho = unison >= 2 ? std::pow (2.0, detune * detune * ((double) k / (unison - 1) - 0.5)) : 1.0;
        std::uint32_t inc[4];
        for (int o = 0; o < 4; ++o)
        {
            double f = freq[o] * rho;
            if (! (f > 0.0))
                f = 0.0;
            else if (f > 0.4999 * sampleRate)
                f = 0.4999 * sampleRate;
            inc[o] = (std::uint32_t) (std::int64_t) (f / sampleRate * 4294967295.0);
        }
        c.inc1 = inc[0];
        c.incMaster = inc[1];
        c.inc2 = inc[2];
        c.inc3 = inc[3];
        float e = (k % 2 == 0) ? 1.0f : -1.0f;
        if (k == 0 && unison % 2 == 1)
            e = 0.0f;
        const float s = e * spread;
        const float L = std::clamp (1.0f - s, 0.0f, 1.0f) * gl * N, R = std::clamp (1.0f + s, 0.0f, 1.0f) * gr * N;
        c.gain1L = w1 * L;
        c.gain1R = w1 * R;
        c.gain2L = w2 * L;
        c.gain2R = w2 * R;
        c.gain3L = w3 * L;
        c.gain3R = w3 * R;
        c.gainNL = wNoise * L;
        c.gainNR = wNoise * R;
    }
    if (v.randomPhase)
    {
        for (auto& c : v.copies)
        {
            const std::uint32_t r9 = (53u * noise - 148u) % 512u;
            noise = 196314165u * noise + 907633515u;
            c.osc1 = c.syncMaster = r9 * c.inc1;
            c.osc2 = r9 * c.inc2;
        }
        v.randomPhase = 0;
    }
}

void Engine::renderVoice (Voice& v, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        v.glidePitch += ((float) v.note - v.glidePitch) * glideRate;
        v.level += v.rate * (v.target - v.level);
        if ((int) v.level != 0)
        {
            v.level = 1.0f;
            v.target = v.sustain;
            v.rate = v.decayRate;
        }
        for (auto& e : v.env)
        {
            e.value += e.rate * (e.target - e.value);
            if ((int) e.value != 0)
            {
                e.value = 1.0f;
                e.target = 0.0f;
                e.rate = e.decayRate;
            }
        }
        v.gain += 0.01f * (v.gainTarget - v.gain);
        voiceGain[(size_t) i] = v.gain;
        float l1 = lfo1[(size_t) i] * v.lfo1Amount;
        if (env1Target == 3)
            l1 *= v.env[0].value;
        float l2 = lfo2[(size_t) i] * v.lfo2Amount;
        if (env2Target == 3)
            l2 *= v.env[1].value;
        const auto routed = [&] (int target) {
            return (env1Target == target ? v.env[0].value * v.env1Amount : 0.0f) + (env2Target == target ? v.env[1].value * v.env2Amount : 0.0f)
                   + (lfo1Target == target ? l1 : 0.0f) + (lfo2Target == target ? l2 : 0.0f);
        };
        const float mod = std::max (0.0f, oscModSmooth[(size_t) i] + routed (1));
        oscMod[(size_t) i] = oscModMode == 1 ? mod * 15.0f : (oscModMode >= 2 ? mod * 3.0f : 0.0f);
        amp[(size_t) i] = std::max (0.0f, v.level * v.level + (lfo1Target == 3 ? l1 : 0.0f) + (lfo2Target == 3 ? l2 : 0.0f));
        cutoff[(size_t) i] = cutoffSmooth[(size_t) i] + v.cutoffOffset + routed (0);
        if (i == n - 1)
        {
            v.lastLfo1 = l1;
            v.lastLfo2 = l2;
        }
    }

    std::fill_n (voiceLeft.begin(), n, 0.0f);
    std::fill_n (voiceRight.begin(), n, 0.0f);
    const float* wave1 = waves[0] + 1024 * v.table[0];
    const float* wave2 = waves[1] + 1024 * v.table[1];
    const float* wave3 = waves[2] + 1024 * v.table[2];
    std::uint32_t x = noise;
    for (int k = 0; k < unison; ++k)
    {
        auto& c = v.copies[(size_t) k];
        for (int i = 0; i < n; ++i)
        {
            const std::uint32_t j1 = (0xB464B2F9u * x + 0x9D6F2492u) & 0x3FFFFFu;
            const std::uint32_t j2 = (0x0BB38435u * x + 0x3619636Bu) & 0x3FFFFFu;
            const std::uint32_t j3 = (0x1C3C718Du * x + 0xF50D3DA5u) & 0x3FFFFFu;
            const float osc2 = osc2Sign * wave2[(c.osc2 + osc2PhaseOffset + j2) >> 22];
            float osc1;
            if (oscModMode == 0)
            {
                const std::uint32_t before = c.syncMaster;
                c.syncMaster += c.incMaster;
                if (c.syncMaster < before)
                    c.osc1 = c.syncMaster;
                osc1 = wave1[(c.osc1 + j1) >> 22];
            }
            else if (oscModMode == 1)
                osc1 = wave1[(c.osc1 + phaseWord (oscMod[(size_t) i] * osc2) + j1) >> 22];
            else
                osc1 = wave1[(c.osc1 + j1) >> 22] * (1.0f - oscMod[(size_t) i] * osc2);
            const float osc3 = wave3[(c.osc3 + j3) >> 22];
            x = 0x77A73631u * x + 0xF6FF3A94u;
            const float noiseValue = (float) (x * (1.0 / 4294967296.0) - 0.5);
            voiceLeft[(size_t) i] += c.gain2L * osc2 + c.gain1L * osc1 + c.gain3L * osc3 + c.gainNL * noiseValue;
            voiceRight[(size_t) i] += c.gain2R * osc2 + c.gain1R * osc1 + c.gain3R * osc3 + c.gainNR * noiseValue;
            c.osc1 += c.inc1;
            c.osc2 += c.inc2;
            c.osc3 += c.inc3;
        }
    }
    noise = x;
    for (int i = 0; i < n; ++i)
    {
        voiceLeft[(size_t) i] *= amp[(size_t) i];
        voiceRight[(size_t) i] *= amp[(size_t) i];
    }

    const auto& tables = filterTables();
    const float* coef = tables.coef.data();
    const float* feedback = tables.feedback.data();
    // Both sides in one loop: their chains are independent, so the processor overlaps them.
    auto& sl = v.left;
    auto& sr = v.right;
    for (int i = 0; i < n; ++i)
    {
        const float c = cutoff[(size_t) i] * 65536.0f;
        const int idx = c >= 0.0f ? (int) std::min (c, 65535.0f) : 0;
        const float g = coef[idx], k = feedback[idx] * v.resonance;
        const float xl = voiceLeft[(size_t) i], xr = voiceRight[(size_t) i];
        float ul = 0.0f, ur = 0.0f;
        for (int pass = 0; pass < 4; ++pass)
        {
            ul = xl - k * sl[3];
            ur = xr - k * sr[3];
            ul = ul / (0.04f * ul * ul + 1.0f);
            ur = ur / (0.04f * ur * ur + 1.0f);
            sl[0] += g * (ul - sl[0]);
            sr[0] += g * (ur - sr[0]);
            sl[1] += g * (sl[0] - sl[1]);
            sr[1] += g * (sr[0] - sr[1]);
            sl[2] += g * (sl[1] - sl[2]);
            sr[2] += g * (sr[1] - sr[2]);
            sl[3] += g * (sl[2] - sl[3]);
            sr[3] += g * (sr[2] - sr[3]);
        }
        const float yl = filterType == 0 ? sl[3] : (filterType == 1 ? sl[2] - sl[3] : ul - sl[3]);
        const float yr = filterType == 0 ? sr[3] : (filterType == 1 ? sr[2] - sr[3] : ur - sr[3]);
        mixLeft[(size_t) i] += yl * voiceGain[(size_t) i];
        mixRight[(size_t) i] += yr * voiceGain[(size_t) i];
    }
}

void Engine::runEffects (int n, bool voiceActive) noexcept
{
    if (voiceActive)
    {
        for (auto& u : units)
            u.process (mixLeft.data(), mixRight.data(), n, tempo);
        effectsSounding = true;
        return;
    }
    bool sounding = false;
    for (auto& u : units)
    {
        if (! sounding)
        {
            u.bypass = 1;
            u.process (mixLeft.data(), mixRight.data(), n, tempo);
            sounding = u.ran != 0;
        }
        else
            u.process (mixLeft.data(), mixRight.data(), n, tempo);
    }
    effectsSounding = sounding;
}

void Engine::applyMaster (int n, bool voiceActive) noexcept
{
    const double dB = 80.0 * raw (0) - 60.0;
    const float g = dB < -80.0 ? 0.0f : (float) std::pow (10.0, dB / 20.0);
    const float tL = std::max (0.0001f, g * std::clamp (1.0f - raw (1), 0.0f, 1.0f));
    const float tR = std::max (0.0001f, g * std::clamp (raw (1), 0.0f, 1.0f));
    if (! voiceActive)
    {
        masterLeftState = tL;
        masterRightState = tR;
        return;
    }
    if (masterLeftState == -1.0f)
        masterLeftState = tL;
    if (masterRightState == -1.0f)
        masterRightState = tR;
    if (masterLeftState < 0.0001f)
        masterLeftState = 0.0f;
    if (masterRightState < 0.0001f)
        masterRightState = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        masterLeftState += 0.01f * (tL - masterLeftState);
        masterRightState += 0.01f * (tR - masterRightState);
        mixLeft[(size_t) i] *= masterLeftState;
        mixRight[(size_t) i] *= masterRightState;
    }
}
} // namespace kelv::rur
