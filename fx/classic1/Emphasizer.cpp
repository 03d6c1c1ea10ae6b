#include "fx/classic1/Emphasizer.h"

#include "fx/drmap/DrBytes.h"
#include "fx/dsp/ClassicMath.h"
#include "fx/dsp/DrGrid.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace kelv::emphasizer
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr int gridMax[6] = { 10000, 10000, 1, 1, 1, 10000 };
constexpr float dbToGain = 0.115129255f; // ln 10 / 20
constexpr float ceiling = 0.9885531f;    // -0.1 dB

int gridValue (int index, float value) noexcept { return (int) std::lround ((double) gridMax[index] * dsp::drClamp01 (value)); }

float softClipCurve (float x) noexcept
{
    constexpr float knee = 0.84139514f, slope = 6.304977f, depth = 0.15860486f;
    const float a = std::abs (x);
    if (a <= knee)
        return x;
    const float t = slope * (a - knee), y = knee + depth * t / std::sqrt (1.0f + t * t);
    return x < 0.0f ? -y : y;
}
} // namespace

float Engine::Ring::pass (float x) noexcept
{
    data[write] = x;
    lastRead = (std::uint16_t) (write - delay);
    ++write;
    return data[lastRead];
}

Engine::Engine()
    : dryL (ringSize), dryR (ringSize), gainedL (ringSize), gainedR (ringSize), gainCurve (ringSize)
{
}

void Engine::prepare (float newRate) noexcept
{
    rate = newRate;
    invRate = 1.0f / newRate;
    inputDb = 0.0f;
    inputTarget = inputNow = 1.0f;
    emphasis = attackTime = releaseTime = 0.0f;
    peakScale = 1.0f;
    for (auto* v : { &dryL, &dryR, &gainedL, &gainedR, &gainCurve })
        std::fill (v->begin(), v->end(), 0.0f);
    softClip = levelMatch = bypass = mix = 0.0f;
    previousGain = heldGain = 0.0f;
    smoothing = (float) std::exp (-125.66370614359172 / rate);
    for (auto& r : rings)
    {
        std::fill (r.data.begin(), r.data.end(), 0.0f);
        r.write = 0;
        r.delay = (std::uint16_t) (int) std::max (rate * 0.002f, 0.0f);
    }
    holdLength = rate * 0.003125f;
    if (attackTime > 0.0f && releaseTime > 0.0f)
    {
        attackPole = (float) std::exp (-twoPi / (rate * attackTime));
        releasePole = (float) std::exp (-twoPi / (rate * releaseTime));
    }
}

void Engine::setParameter (int index, float value) noexcept
{
    switch (index)
    {
        case 0:
            inputDb = value;
            inputTarget = dsp::expf (value * dbToGain);
            break;
        case 1:
            emphasis = value * value;
            peakScale = 1.0f - emphasis / 2.0f;
            attackTime = 4.0f * emphasis + 0.002f;
            releaseTime = 3.0f * (1.0f - emphasis) + 0.1f;
            attackPole = (float) std::exp (-twoPi / (rate * attackTime));
            releasePole = (float) std::exp (-twoPi / (rate * releaseTime));
            pole0 = dsp::expf ((float) (-twoPi / (rate * releaseTime)));
            pole1 = dsp::expf ((float) (-twoPi / (rate * releaseTime * 0.25f)));
            holdLength = rate * 0.003125f;
            break;
        case 2: softClip = value; break;
        case 3: levelMatch = value; break;
        case 4: bypass = value; break;
        case 5:
            outputDb = value;
            outputTarget = dsp::expf (value * dbToGain);
            break;
        default: break;
    }
}

void Engine::process (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    n = std::min (n, maxChunk);
    for (int i = 0; i < n; ++i)
    {
        dryL[(size_t) i] = rings[0].pass (inL[i]);
        dryR[(size_t) i] = rings[1].pass (inR[i]);
    }
    for (int i = 0; i < n; ++i)
    {
        inputNow = inputTarget + smoothing * (inputNow - inputTarget);
        gainedL[(size_t) i] = inputNow * inL[i];
        gainedR[(size_t) i] = inputNow * inR[i];
    }
    for (int i = 0; i < n; ++i)
    {
        float input = peakScale * std::max (std::abs (gainedL[(size_t) i]), std::abs (gainedR[(size_t) i]));
        for (size_t j = 0; j < 8; ++j)
        {
            if (input >= holdValue[j] || (float) holdCount[j] >= holdLength)
            {
                holdValue[j] = input;
                holdCount[j] = 0;
            }
            else
                ++holdCount[j];
            input = holdValue[j];
        }
        const float z = input;
        envelope = (envelope - z) * (z > envelope ? attackPole : releasePole) + z;
        const float g = ceiling / std::max (envelope, ceiling);
        const float y = g > previousGain ? heldGain : g;
        const float m = std::max (1.0f, z * (1.0f / peakScale) * 0.5f / y);
        releasePole = g * g < y / m ? pole1 : pole0;
        gainCurve[(size_t) i] = g;
        previousGain = g;
        heldGain = y;
    }
    const float matching = levelMatch != 0.0f ? 1.0f / inputNow : 1.0f;
    const float bypassTarget = bypass != 0.0f ? 0.0f : 1.0f;
    for (int i = 0; i < n; ++i)
    {
        float l = gainCurve[(size_t) i] * rings[2].pass (gainedL[(size_t) i]);
        float r = gainCurve[(size_t) i] * rings[3].pass (gainedR[(size_t) i]);
        if (softClip != 0.0f)
        {
            l = softClipCurve (l);
            r = softClipCurve (r);
        }
        else
        {
            l = std::clamp (l, -1.0f, 1.0f);
            r = std::clamp (r, -1.0f, 1.0f);
        }
        outputNow = outputTarget + smoothing * (outputNow - outputTarget);
        l *= outputNow * matching;
        r *= outputNow * matching;
        mix = bypassTarget + smoothing * (mix - bypassTarget);
        const float dl = dryL[(size_t) i], dr = dryR[(size_t) i];
        outL[i] = (dl + mix * (l - dl)) * 0.9999f;
        outR[i] = (dr + mix * (r - dr)) * 0.9999f;
    }
}

//==============================================================================
void EmphasizerEffect::prepare (double rate) noexcept
{
    sampleRate = (float) rate;
    prepared = false;
}

int EmphasizerEffect::latencySamples() const noexcept { return (int) std::lround (sampleRate * 0.002f); }

void EmphasizerEffect::process (float* left, float* right, int n, const float* params, double) noexcept
{
    std::array<std::int32_t, 6> values;
    for (int i = 0; i < 6; ++i)
        values[(size_t) i] = gridValue (i, params[i]);
    if (! prepared)
    {
        engine.prepare (sampleRate);
        for (int i = 0; i < 6; ++i)
            engine.setParameter (i, engineValue (i, values[(size_t) i]));
        lastValues = values;
        prepared = true;
        float silenceL[Engine::maxChunk], silenceR[Engine::maxChunk];
        for (int chunk : { 512, 512, 512, 512, 256 })
        {
            std::fill (silenceL, silenceL + chunk, 0.0f);
            std::fill (silenceR, silenceR + chunk, 0.0f);
            engine.process (silenceL, silenceR, silenceL, silenceR, chunk);
        }
    }
    else
        for (int i = 0; i < 6; ++i)
            if (values[(size_t) i] != lastValues[(size_t) i])
            {
                engine.setParameter (i, engineValue (i, values[(size_t) i]));
                lastValues[(size_t) i] = values[(size_t) i];
            }
    for (int start = 0; start < n; start += Engine::maxChunk)
    {
        const int count = std::min (Engine::maxChunk, n - start);
        engine.process (left + start, right + start, left + start, right + start, count);
    }
}

float engineValue (int index, int value) noexcept
{
    index = std::clamp (index, 0, 5);
    const double u = std::clamp ((double) value / gridMax[index], 0.0, 1.0);
    switch (index)
    {
        case 0: return u == 0.0 ? 0.0f : (float) (24.0 * dsp::exp (dsp::log (u)));
        case 1: return (float) u;
        case 5:
        {
            if (u == 1.0)
                return 0.0f;
            const double g = 0.1 * (dsp::exp (2.3978953 * u) - 1.0);
            return g <= 0.0 ? -std::numeric_limits<float>::infinity() : (float) (dsp::log (g) * 0.4342944819032518 * 20.0);
        }
        default: return (float) value;
    }
}

std::string formatParam (int index, float value)
{
    if (index < 0 || index > 5)
        return {};
    const int v = gridValue (index, value);
    switch (index)
    {
        case 0: return dsp::drText ("%+.1f dB", (double) engineValue (0, v));
        case 1: return dsp::drText ("%.0f%%", v / 100.0);
        case 2: return v == 1 ? "Soft" : "Hard";
        case 3:
        case 4: return v == 1 ? "On" : "Off";
        default:
        {
            const float db = engineValue (5, v);
            return std::isinf (db) ? "-inf dB" : dsp::drText ("%.1f dB", (double) db);
        }
    }
}

std::optional<State> parseState (const std::vector<std::uint8_t>& st)
{
    if (st.size() < 4)
        return std::nullopt;
    const auto version = drbytes::i32 (st, 0);
    if (version >= 3)
        return std::nullopt;
    const size_t count = version == 2 ? 6 : 5, flagAt = 4 + 4 * count;
    if (st.size() < flagAt)
        return std::nullopt;
    State s;
    for (size_t i = 0; i < count; ++i)
        s.values[i] = drbytes::i32 (st, 4 + 4 * i);
    s.flag = st.size() <= flagAt || st[flagAt] != 0;
    s.parsed = true;
    return s;
}

void stateToParams (const State& s, float* params)
{
    for (int i = 0; i < 6; ++i)
    {
        const double scale = (i == 0 || i == 1 || i == 5) ? 10000.0 : 1.0;
        params[i] = (float) std::clamp ((double) s.values[(size_t) i] / scale, 0.0, 1.0);
    }
}

std::unique_ptr<Effect> createEmphasizerEffect() { return std::make_unique<EmphasizerEffect>(); }
} // namespace kelv::emphasizer
