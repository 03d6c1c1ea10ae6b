#include "fx/classic1/FreqShifter.h"

#include "fx/drmap/DrBytes.h"
#include "fx/dsp/ClassicMath.h"
#include "fx/dsp/DrGrid.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace kelv::fsdr
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float chain1[4] = { 0.4794009f, 0.8762185f, 0.9765975f, 0.9974992f };
constexpr float chain2[4] = { 0.1617585f, 0.7330289f, 0.9453496f, 0.9905992f };
constexpr float butterworthQ[4] = { 0.5098056f, 0.6013449f, 0.8999762f, 2.5629154f };

struct Range
{
    int lo, hi;
};
constexpr Range ranges[10] = { { 0, 10000 }, { 0, 2 }, { -70000, 70000 }, { 0, 10000 }, { 0, 10000 },
                               { 0, 10000 }, { 0, 10000 }, { 0, 10000 }, { 0, 2 }, { 0, 10000 } };

float fraction (float v) noexcept { return v - std::floor (v); }
double fraction (double v) noexcept { return v - std::floor (v); }

float saturate (float x) noexcept
{
    const float a = std::abs (x);
    if (a < 0x1p-13f)
        return x;
    if (a > 10.0f)
        return x < 0.0f ? -1.0f : 1.0f;
    return std::tanh (x);
}

/** Low-pass or high-pass coefficients of one lane (a1, a2 negated). */
void designLane (float hz, double rate, float q, bool highPass, float& b0, float& b1, float& b2, float& a1, float& a2) noexcept
{
    const double w = twoPi * hz / rate, c = std::cos (w), alpha = std::sin (w) / (2.0 * q), n = 1.0 + alpha;
    if (highPass)
    {
        b0 = b2 = (float) ((1.0 + c) / 2.0 / n);
        b1 = (float) (-(1.0 + c) / n);
    }
    else
    {
        b0 = b2 = (float) ((1.0 - c) / 2.0 / n);
        b1 = (float) ((1.0 - c) / n);
    }
    a1 = (float) (2.0 * c / n);
    a2 = (float) (-(1.0 - alpha) / n);
}
} // namespace

//==============================================================================
void BandFilterBank::setRate (double rate) noexcept
{
    for (auto& s : stages)
        s.rate = rate;
}

void BandFilterBank::design (float lowPassHz, float highPassHz) noexcept
{
    for (size_t i = 0; i < 8; ++i)
    {
        auto& s = stages[i];
        const float q = butterworthQ[i % 4];
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const bool high = lane >= 2;
            designLane (high ? highPassHz : lowPassHz, s.rate, q, high, s.b0[lane], s.b1[lane], s.b2[lane], s.a1[lane], s.a2[lane]);
        }
    }
}

void BandFilterBank::process (const float* in, float* out) noexcept
{
    float v[4] = { in[0], in[1], in[2], in[3] };
    for (int i = 0; i < stageCount; ++i)
    {
        auto& s = stages[(size_t) i];
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const float x = v[lane];
            const float y = s.b0[lane] * x + s.b1[lane] * s.x1[lane] + s.b2[lane] * s.x2[lane] + s.a1[lane] * s.y1[lane] + s.a2[lane] * s.y2[lane];
            s.x2[lane] = s.x1[lane];
            s.x1[lane] = x;
            s.y2[lane] = s.y1[lane];
            s.y1[lane] = y;
            v[lane] = y;
        }
    }
    std::copy (v, v + 4, out);
}

void HilbertPair::process (const float* in, float* inPhase, float* quadrature) noexcept
{
    std::copy (lastChain1.begin(), lastChain1.end(), quadrature);
    float a[4] = { in[0], in[1], in[2], in[3] }, b[4] = { in[0], in[1], in[2], in[3] };
    for (size_t s = 0; s < 4; ++s)
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const float ya = chain1[s] * (a[lane] + y2[s][lane]) - x2[s][lane];
            x2[s][lane] = x1[s][lane];
            x1[s][lane] = a[lane];
            y2[s][lane] = y1[s][lane];
            y1[s][lane] = ya;
            a[lane] = ya;

            const float yb = chain2[s] * (b[lane] + v2[s][lane]) - u2[s][lane];
            u2[s][lane] = u1[s][lane];
            u1[s][lane] = b[lane];
            v2[s][lane] = v1[s][lane];
            v1[s][lane] = yb;
            b[lane] = yb;
        }
    std::copy (a, a + 4, lastChain1.begin());
    std::copy (b, b + 4, inPhase);
}

float Engine::Biquad::run (float x) noexcept
{
    const float y = b0 * x + b1 * x1 + b2 * x2 + a1 * y1 + a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

//==============================================================================
Engine::Engine()
{
    prepare (44100.0);
    const float defaults[10] = { 1.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f };
    for (int i = 0; i < 10; ++i)
    {
        targets[(size_t) i] = smoothed[(size_t) i] = defaults[i];
        applyParameter (i, defaults[i]);
    }
}

void Engine::prepare (double newRate) noexcept
{
    rate = newRate;
    invRate = 1.0 / newRate;
    invRateF = (float) invRate;
    const auto design = [newRate] (Biquad& b, double hz, bool highPass) {
        b.rate = newRate;
        const double w = twoPi * hz / newRate, c = std::cos (w), alpha = std::sin (w), n = 1.0 + alpha;
        b.b0 = b.b2 = (float) ((highPass ? 1.0 + c : 1.0 - c) / 2.0 / n);
        b.b1 = (float) ((highPass ? -(1.0 + c) : 1.0 - c) / n);
        b.a1 = (float) (2.0 * c / n);
        b.a2 = (float) (-(1.0 - alpha) / n);
    };
    design (fixed[0], 20.0, true);
    design (fixed[1], 20.0, true);
    design (fixed[2], 20000.0, false);
    design (fixed[3], 20000.0, false);
    sweep = (float) (499.99997 / newRate);
    k = 1.0 - std::pow (0.1, 200.0 / newRate);
    kf = 1.0 - std::pow (0.1, 10.0 / newRate);
    for (auto& bank : banks)
        bank.setRate (newRate);
}

void Engine::setParameter (int index, float u) noexcept
{
    if (index < 0 || index > 9)
        return;
    targets[(size_t) index] = u;
    if (index == 1 || index == 2 || index == 8)
    {
        smoothed[(size_t) index] = u;
        applyParameter (index, u);
    }
}

void Engine::applyParameter (int index, float w) noexcept
{
    switch (index)
    {
        case 0:
            wet = std::clamp (2.0f * w, 0.0f, 1.0f);
            dry = std::clamp (2.0f - 2.0f * w, 0.0f, 1.0f);
            break;
        case 1:
            shifter = w < 0.6666f ? 1u : 0u;
            hq = w < 0.3333f;
            break;
        case 2: frequencyTarget = w; break;
        case 3: lrOffset = w * 0.25f; break;
        case 4:
            lShape = w;
            oneMinusL = 1.0f - w;
            break;
        case 5:
            rShape = w;
            oneMinusR = 1.0f - w;
            break;
        case 6: feedback = w * 1.005f * 2.0f - 1.005f; break;
        case 7: blend = (1.0f - w) * 0.5f; break;
        case 8:
        {
            const bool tempo = w >= 0.6666f;
            if (tempo != tempoRange)
                resetPending = true;
            tempoRange = tempo;
            range200 = w >= 0.3333f && w < 0.6666f;
            break;
        }
        case 9: resetPhase = w + 0.5f; break;
        default: break;
    }
}

void Engine::processSample (float* left, float* right, double tempo, double hostPosition, double hostNext) noexcept
{
    const bool valid = hostPosition >= 0.0;
    if (valid)
    {
        if (! positionWasValid)
            resetPending = true;
        position = hostPosition;
        nextPosition = hostNext;
    }
    else
    {
        const double step = tempo / 60.0 * invRate;
        position += step;
        nextPosition = position + step;
    }
    positionWasValid = valid;

    for (int i : { 0, 4, 5, 6, 7, 3, 9 })
    {
        auto& s = smoothed[(size_t) i];
        const float t = targets[(size_t) i];
        if (s != t)
        {
            s = (float) (s + k * (t - s));
            if (std::abs (t - s) < 1e-5f)
                s = t;
            applyParameter (i, s);
        }
    }
    if (std::abs (frequencyTarget - frequencyNow) > 1e-4f)
        frequencyNow = (float) (frequencyNow + kf * (frequencyTarget - frequencyNow));
    else
        frequencyNow = frequencyTarget;

    const float inL = *left, inR = *right;
    const float b = fixed[2].run (fixed[0].run (inL + saturate (feedback * lastWetL)));
    const float d = fixed[3].run (fixed[1].run (inR + saturate (feedback * lastWetR)));

    const float o = frequencyNow;
    float shift;
    if (tempoRange)
    {
        float p, sign = 1.0f;
        if (shifter != 0)
        {
            p = o >= 0.5f ? 7.0f - (o - 0.5f) * 14.0f : 7.0f - (0.5f - o) * 14.0f;
            sign = o >= 0.5f ? 1.0f : -1.0f;
        }
        else
            p = (1.0f - o) * 7.0f;
        const double period = sign * std::trunc (std::exp2 ((double) p) * 48.0) / 192.0;
        if (resetPending)
        {
            resetPending = false;
            if (period > 0.0)
                phase = fraction ((double) ((float) (position / period) + resetPhase));
            else
                phase = fraction ((double) (resetPhase + 1.0f - fraction ((float) (-position / period))));
        }
        increment = (float) ((nextPosition - position) / period);
        shift = (float) (increment * rate);
    }
    else
    {
        if (resetPending)
        {
            resetPending = false;
            phase = resetPhase;
        }
        const float e = range200 ? 10.965784f : 17.60964f;
        if (shifter != 0)
        {
            const float arg = o >= 0.5f ? e * 2.0f * (o - 0.5f) : e * 2.0f * (0.5f - o);
            shift = arg == 0.0f ? 0.0f : (o >= 0.5f ? 0.1f : -0.1f) * dsp::powf (2.0f, arg);
        }
        else
            shift = o == 0.0f ? 0.0f : 0.1f * dsp::powf (2.0f, e * o);
        increment = shift * invRate;
    }

    float wetL, wetR, dryL = inL, dryR = inR;
    if (shifter != 0)
    {
        float lanes[4] = { b, d, b, d };
        if (hq)
        {
            if (redesignCounter == 0)
            {
                crossFadeStep = shift >= 0.0f ? sweep : -sweep;
                const float e = std::abs (shift);
                const float f = std::clamp (22050.0f - e, 20.0f, 20000.0f), g = std::clamp (e, 20.0f, 20000.0f);
                banks[0].design (f, g);
                banks[1].design (g, g);
                banks[2].design (f, f);
                banks[3].design (f, f);
                banks[4].design (g, g);
            }
            redesignCounter = (redesignCounter + 1) & 31;
            float split[4], tmp[4], up[2], down[2];
            banks[0].process (lanes, split);
            const float lows[4] = { split[0], split[1], split[0], split[1] };
            banks[1].process (lows, tmp);
            up[0] = tmp[0] + tmp[2];
            up[1] = tmp[1] + tmp[3];
            const float highs[4] = { split[2], split[3], split[2], split[3] };
            banks[2].process (highs, tmp);
            down[0] = tmp[0] + tmp[2];
            down[1] = tmp[1] + tmp[3];
            const float dryIn[4] = { inL, inR, inL, inR };
            banks[3].process (dryIn, tmp);
            const float dryMid[4] = { tmp[0] + tmp[2], tmp[1] + tmp[3], tmp[0] + tmp[2], tmp[1] + tmp[3] };
            banks[4].process (dryMid, tmp);
            dryL = tmp[0] + tmp[2];
            dryR = tmp[1] + tmp[3];
            const float x = crossFade;
            lanes[0] = up[0] * x + down[0] * (1.0f - x);
            lanes[1] = up[1] * x + down[1] * (1.0f - x);
            lanes[2] = down[0] * x + up[0] * (1.0f - x);
            lanes[3] = down[1] * x + up[1] * (1.0f - x);
            crossFade = std::clamp (crossFade + crossFadeStep, 0.0f, 1.0f);
        }
        float i[4], q[4];
        hilbert.process (lanes, i, q);
        float sinT, cosT, sinP, cosP;
        dsp::fastSinCos ((float) twoPi * (float) phase, &sinT, &cosT);
        dsp::fastSinCos ((float) twoPi * fraction ((float) phase + lrOffset), &sinP, &cosP);
        wetL = lShape * (cosT * i[0] - sinT * q[0]) + oneMinusL * (cosT * i[2] + sinT * q[2]);
        wetR = rShape * (cosP * i[1] - sinP * q[1]) + oneMinusR * (cosP * i[3] + sinP * q[3]);
        phase = fraction (increment + 1000.0 + phase);
    }
    else
    {
        float s, c;
        dsp::fastSinCos ((float) twoPi * (float) phase, &s, &c);
        wetL = b * c;
        dsp::fastSinCos ((float) twoPi * fraction ((float) phase + lrOffset), &s, &c);
        wetR = d * c;
        phase = fraction (increment + phase);
    }
    lastWetL = wetL;
    lastWetR = wetR;
    const float l = dryL * dry + wetL * wet, r = dryR * dry + wetR * wet;
    *left = (1.0f - blend) * l + blend * r;
    *right = blend * l + (1.0f - blend) * r;
}

//==============================================================================
FreqShifterEffect::FreqShifterEffect() : engine (std::make_unique<Engine>()) {}

void FreqShifterEffect::prepare (double rate) noexcept
{
    sampleRate = rate;
    prepared = false;
}

void FreqShifterEffect::process (float* left, float* right, int n, const float* params, double tempo) noexcept
{
    std::array<std::int32_t, 10> values;
    for (int i = 0; i < 10; ++i)
        values[(size_t) i] = paramToInt (i, params[i]);
    const juce::ScopedNoDenormals noDenormals;
    if (! prepared)
    {
        // A fresh engine in the same storage: the record holds no heap memory.
        *engine = Engine();
        engine->prepare (sampleRate);
        for (int i = 0; i < 10; ++i)
            engine->setParameter (i, engineValue (i, values[(size_t) i]));
        lastValues = values;
        prepared = true;
        for (int i = 0; i < 1536; ++i)
        {
            float l = 0.0f, r = 0.0f;
            engine->processSample (&l, &r, tempo, -1.0, -1.0);
        }
    }
    else
        for (int i = 0; i < 10; ++i)
            if (values[(size_t) i] != lastValues[(size_t) i])
            {
                engine->setParameter (i, engineValue (i, values[(size_t) i]));
                lastValues[(size_t) i] = values[(size_t) i];
            }
    const double step = tempo / 60.0 / sampleRate;
    for (int i = 0; i < n; ++i)
    {
        const double position = positionValid == 1 ? positionBeats + i * step : -1.0;
        const double next = positionValid == 1 ? position + step : -1.0;
        engine->processSample (left + i, right + i, tempo, position, next);
    }
}

//==============================================================================
int paramToInt (int index, float value) noexcept
{
    const auto& r = ranges[std::clamp (index, 0, 9)];
    return r.lo + (int) std::lround ((double) (r.hi - r.lo) * dsp::drClamp01 (value));
}

float engineValue (int index, int value) noexcept
{
    const auto& r = ranges[std::clamp (index, 0, 9)];
    return (float) std::clamp ((double) (value - r.lo) / (r.hi - r.lo), 0.0, 1.0);
}

std::string formatParam (int index, float value)
{
    const double x = dsp::drClamp01 (value);
    switch (index)
    {
        case 1: return x < 0.33333334 ? "Frequency shifter HQ" : (x < 0.6666667 ? "Frequency shifter" : "Ring modulator");
        case 2:
        {
            const double a = 2.0 * x - 1.0;
            const double hz = a == 0.0 ? 0.0 : (a < 0.0 ? -0.1 : 0.1) * std::exp2 (17.60964 * std::abs (a));
            return dsp::drText ("%.1f Hz (20 kHz range)", hz);
        }
        case 3: return dsp::drText ("%.0f\xC2\xB0", 90.0 * x);
        case 6: return dsp::drText ("%+.0f%%", 100.0 * (2.0 * x - 1.0));
        case 8: return x < 0.33333334 ? "20 kHz" : (x < 0.6666667 ? "200 Hz" : "Tempo");
        case 9:
        {
            const double deg = x + 0.5 >= 1.0 ? 360.0 * (x + 0.5) - 360.0 : 360.0 * (x + 0.5);
            return dsp::drText ("%.0f\xC2\xB0", deg);
        }
        default: return dsp::drText ("%.0f%%", 100.0 * x);
    }
}

std::optional<State> parseState (const std::vector<std::uint8_t>& st)
{
    if (st.size() < 44 || drbytes::i32 (st, 0) > 4)
        return std::nullopt;
    State s;
    for (size_t i = 0; i < 10; ++i)
        s.values[i] = std::clamp (drbytes::i32 (st, 4 + 4 * i), ranges[i].lo, ranges[i].hi);
    s.parsed = true;
    return s;
}

void stateToParams (const State& s, float* params)
{
    for (size_t i = 0; i < 10; ++i)
        params[i] = (float) ((double) (s.values[i] - ranges[i].lo) / (ranges[i].hi - ranges[i].lo));
}

std::unique_ptr<Effect> createFreqShifterEffect() { return std::make_unique<FreqShifterEffect>(); }
} // namespace kelv::fsdr
