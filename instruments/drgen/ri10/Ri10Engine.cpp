// The RI10 FM engine: parameter mapping, voice start and stealing, and the per-sample carrier and
// modulators with the shared vibrato oscillator.
#include "instruments/drgen/ri10/Ri10Engine.h"

#include "instruments/WaveTables.h"
#include "instruments/drgen/ri10/Ri10State.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv
{
namespace
{
constexpr float maxGainStep = 0.001f; // a full gain jump takes 1000 samples

/** The fractional part of a modulator ratio from its "fine" value. */
float fineRatio (float v) noexcept
{
    if (v < 0.5f)
        return 0.2f * v * v;
    switch ((int) std::nearbyint (8.9f * v))
    {
        case 4: return 0.25f;
        case 5: return 1.0f / 3.0f;
        case 6: return 0.5f;
        case 7: return 2.0f / 3.0f;
        default: return 0.75f;
    }
}

/** 1 - e^(-e^(a - b v) / sr), the share of the way covered per sample. */
float approachRate (double a, double b, float v, double sr) noexcept
{
    return (float) (1.0 - std::exp (-std::exp (a - b * v) / sr));
}

std::uint32_t roundToPhase (double x) noexcept
{
    return (std::uint32_t) (std::int64_t) std::nearbyint (x);
}
} // namespace

Ri10Engine::Ri10Engine() : voices ((size_t) maxVoices), monoBuffer (maxFrames, 0.0f), stereoA (2 * maxFrames, 0.0f), stereoB (2 * maxFrames, 0.0f)
{
    wavetables::buildPlainWaveTables();
    defaultRi10Envelopes (envelopeRecord.data());
    configure (params.data(), 44100.0, envelopeRecord.data(), 96, 140.0);
}

void Ri10Engine::configure (const std::int32_t* params22, double rate, const std::uint8_t* record, int ticksPerBeat, double tempo) noexcept
{
    std::copy (params22, params22 + 22, params.begin());
    sampleRate = std::max (1, (std::int32_t) std::nearbyint (rate));
    if (record != envelopeRecord.data())
        std::memcpy (envelopeRecord.data(), record, envelopeRecord.size());
    configureEnvelopes (ticksPerBeat, tempo);
    updateParams();
}

void Ri10Engine::configureEnvelopes (int ticksPerBeat, double tempo) noexcept
{
    reconfigureEnvelopes (envelopes, envelopeRecord.data(), envelopeRecord.size(), ticksPerBeat, tempo, (double) sampleRate);
}

void Ri10Engine::updateParams() noexcept
{
    const double sr = sampleRate;
    // Values outside the ranges would overflow the modulator ratios.
    auto v = [this] (int i) { return (float) std::clamp (params[(size_t) i], 0, 65536) / 65536.0f; };
    const float k = (float) (44100.0 / sr) * 0.0002f;
    attackRate = approachRate (8.0, 8.0, v (0), sr);
    decayFactor = v (1) > 0.98f ? 1.0f : (float) std::exp (-std::exp (5.0 - 8.0 * v (1)) / sr);
    releaseFactor = (float) std::exp (-std::exp (5.0 - 5.0 * v (2)) / sr);
    const auto ratio = [&v] (int coarse, int fine) {
        return (fineRatio (v (fine)) + std::floor (40.1f * v (coarse) * v (coarse))) * 1073741824.0f;
    };
    ratio1 = ratio (3, 4);
    mod1Init = k * v (5) * v (5);
    mod1TimeRate = approachRate (6.0, 7.0, v (6), sr);
    mod1Sustain = k * v (7) * v (7);
    mod1ReleaseRate = approachRate (5.0, 8.0, v (8), sr);
    mod1Velocity = v (9);
    vibratoDepth = 0.001f * v (10) * v (10);
    waveform = v (11);
    waveShape = 0.5f - 3.0f * v (11) * v (11);
    modThru = 0.25f * v (12) * v (12);
    lfoStep = (float) (15707.499999999998 * v (13) * v (13) / sr);
    ratio2 = ratio (14, 15);
    mod2Init = k * v (16) * v (16);
    mod2TimeRate = approachRate (6.0, 7.0, v (17), sr);
    mod2Sustain = k * v (18) * v (18);
    mod2ReleaseRate = approachRate (5.0, 8.0, v (19), sr);
    mod2Velocity = v (20);
    const int x = std::clamp (params[21], -3, 3);
    const float octave = (float) std::exp2 (std::floor ((x + 3) / 6.0 * 6.9) - 2.0);
    carrierBase = octave * 8.175798915644f * (float) (1.0f / (float) sr);
}

void Ri10Engine::reset() noexcept
{
    activeCount = 0;
    inUse.fill (0);
    lfoSin = 0.0f;
    lfoCos = 1.0f;
    voicesHavePlayed = tickBoundary = false;
    envelopes.tickIndex = 0;
}

int Ri10Engine::startVoice (int key, float velocity, float pitchCents, float gain, float pan) noexcept
{
    if (polyphonyLimit > 0 && activeCount >= polyphonyLimit)
    {
        int sounding = 0;
        Ri10Voice* quietest = nullptr;
        for (int i = 0; i < activeCount; ++i)
        {
            auto& v = voices[(size_t) active[(size_t) i]];
            if (v.finished)
                continue;
            ++sounding;
            if (v.ampTarget < 2.0f && (quietest == nullptr || v.ampTarget < quietest->ampTarget))
                quietest = &v;
        }
        if (sounding >= polyphonyLimit && quietest != nullptr)
        {
            quietest->finished = true;
            quietest->ampTarget = 0.0f;
        }
    }
    if (activeCount >= maxVoices)
    {
        int oldest = 0;
        for (int i = 1; i < activeCount; ++i)
            if (voices[(size_t) active[(size_t) i]].serial < voices[(size_t) active[(size_t) oldest]].serial)
                oldest = i;
        inUse[(size_t) active[(size_t) oldest]] = 0;
        active[(size_t) oldest] = active[(size_t) --activeCount];
    }
    int index = 0;
    while (inUse[(size_t) index])
        ++index;
    inUse[(size_t) index] = 1;

    auto& v = voices[(size_t) index];
    v = Ri10Voice {};
    v.volume = gain;
    v.pan = pan;
    v.effectivePitch = v.basePitch = v.lastPitch = pitchCents;
    v.key = key;
    v.serial = ++serialCounter;

    const float frac = std::fmod ((float) std::nearbyint (pitchCents), 100.0f) * 0.01f;
    const int note = std::clamp ((int) std::trunc (pitchCents * 0.01f - frac + 60.0f), 0, 127);
    const float f = (float) std::exp (((float) note + frac) * 0.05776226505);
    v.carrierIncrement = carrierBase * f;
    const float vi = (float) std::clamp ((int) std::nearbyint (std::log (std::min (10.0 * velocity, 20.551182) + 1.0) / 3.0704306546383666 * 127.0), 0, 1270);

    const float g = std::min (f, 50.0f);
    const float d1 = (mod1Velocity * (vi - 64.0f) + 64.0f) * g;
    v.mod1Level = d1 * mod1Init;
    v.mod1Target = d1 * mod1Sustain;
    v.mod1Rate = mod1TimeRate;
    v.mod1Increment = roundToPhase ((double) (ratio1 * v.carrierIncrement));
    const float d2 = (mod2Velocity * (vi - 64.0f) + 64.0f) * g;
    v.mod2Level = d2 * mod2Init;
    v.mod2Target = d2 * mod2Sustain;
    v.mod2Rate = mod2TimeRate;
    v.mod2Increment = roundToPhase ((double) (ratio2 * v.carrierIncrement));

    v.ampTarget = (vi + 10.0f) * (1.5f - waveform) * 0.0035f;
    v.outputGain = 1.2f / v.ampTarget;
    v.ampRate = attackRate;
    v.ampFactor = decayFactor;
    ChannelEnvelopeSet::startVoice (v.env, envelopes);
    active[(size_t) activeCount++] = index;
    return index;
}

void Ri10Engine::releaseVoice (Ri10Voice& v) noexcept
{
    if (v.env.released)
        return;
    v.env.released = 1;
    v.ampFactor = releaseFactor;
    v.ampTarget = v.ampLevel;
    v.ampRate = 1.0f;
    v.mod1Target = 0.0f;
    v.mod1Rate = mod1ReleaseRate;
    v.mod2Target = 0.0f;
    v.mod2Rate = mod2ReleaseRate;
}

int Ri10Engine::render (float* left, float* right, int n) noexcept
{
    std::fill (left, left + std::max (n, 0), 0.0f);
    std::fill (right, right + std::max (n, 0), 0.0f);
    if (activeCount == 0 || n > maxFrames || n <= 0)
        return 0;
    voicesHavePlayed = true;
    const bool boundary = tickBoundary;
    tickBoundary = false;
    const float* sine = wavetables::plainWaveTable (0);
    constexpr float tiny = 1.0f / 16777216.0f;
    for (int idx = 0; idx < activeCount; ++idx)
    {
        auto& v = voices[(size_t) active[(size_t) idx]];
        if (boundary || v.needsTick)
        {
            ChannelEnvelopeSet::tick (v.env, envelopes);
            v.effectivePitch = v.basePitch + v.env.pitch;
            v.needsTick = 0;
        }
        if (v.effectivePitch != v.lastPitch)
        {
            v.lastPitch = v.effectivePitch;
            const auto p = (int) std::nearbyint (v.effectivePitch);
            const int key = p / 100 < -59 ? 0 : std::min (p / 100 + 60, 127);
            const float frac = (float) (p % 100) / 100.0f;
            const float f = (float) std::exp (((float) key + frac) * 0.05776226505);
            v.carrierIncrement = carrierBase * f;
            v.mod1Increment = roundToPhase ((double) (ratio1 * v.carrierIncrement));
            v.mod2Increment = roundToPhase ((double) (v.carrierIncrement * ratio2));
        }
        float inc = v.carrierIncrement + v.vibratoOffset;
        for (int i = 0; i < n; ++i)
        {
            if (v.vibratoCounter == 0)
            {
                lfoSin += lfoStep * lfoCos;
                lfoCos -= lfoSin * lfoStep;
                v.vibratoOffset = vibratoDepth * lfoCos;
                inc = v.carrierIncrement + v.vibratoOffset;
                v.vibratoCounter = 100;
            }
            else
                --v.vibratoCounter;
            v.ampLevel += (v.ampTarget - v.ampLevel) * v.ampRate;
            v.ampTarget *= v.ampFactor;
            const float m1 = sine[v.mod1Phase >> 18] * v.mod1Scale;
            const float m2 = sine[v.mod2Phase >> 18] * v.mod2Scale * v.mod2Level;
            v.carrierPhase = ((m2 + v.carrierPhase) + inc) + v.mod1Level * m1;
            v.mod1Level += (v.mod1Target - v.mod1Level) * v.mod1Rate;
            v.mod2Level += (v.mod2Target - v.mod2Level) * v.mod2Rate;
            if (v.carrierPhase > 1.0f || v.carrierPhase < -1.0f)
                v.carrierPhase -= 2.0f * std::round (v.carrierPhase * 0.5f);
            v.mod1Phase += v.mod1Increment;
            v.mod2Phase += v.mod2Increment;
            const float t = v.carrierPhase;
            monoBuffer[(size_t) i] = (m1 * modThru + ((t * t - 1.0f) * waveShape - 1.0f) * t * t * t + t) * v.ampLevel * v.outputGain;
        }
        if (v.ampTarget < 0.0002f)
        {
            v.ampFactor = 1.0f;
            v.finished = true;
        }
        if (std::abs (v.mod1Level) < tiny)
            v.mod1Level = v.mod1Target = 0.0f;
        if (std::abs (v.mod2Level) < tiny)
            v.mod2Level = v.mod2Target = 0.0f;
        for (int i = 0; i < n; ++i)
            stereoA[(size_t) (2 * i)] = stereoA[(size_t) (2 * i + 1)] = monoBuffer[(size_t) i];
        if (mixVoiceOutput (envelopes, v.env, stereoA.data(), stereoB.data(), n, v.volume, v.pan, left, right, maxGainStep))
            v.finished = true;
    }
    // Finished voices leave the list from its end, each replaced by the last entry.
    for (int idx = activeCount - 1; idx >= 0; --idx)
        if (const int vi = active[(size_t) idx]; voices[(size_t) vi].finished)
        {
            inUse[(size_t) vi] = 0;
            active[(size_t) idx] = active[(size_t) --activeCount];
        }
    return n;
}
} // namespace kelv
