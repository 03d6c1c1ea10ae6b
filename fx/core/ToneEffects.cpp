#include "fx/core/ToneEffects.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
void Filter::prepare (double rate) noexcept
{
    sampleRate = rate;
    copy.fill (-1.0f);
    biquad.clear();
}

void Filter::process (float* left, float* right, int n, const float* p, double) noexcept
{
    if (n <= 0)
        return;
    if (dsp::differs (p[0], copy[0]) || dsp::differs (p[1], copy[1]) || dsp::differs (p[2], copy[2]))
    {
        std::copy (p, p + 192, copy.begin());
        const double f = std::min (0.45 * sampleRate, 20.0 * std::pow (1000.0, dsp::clamp01 (p[1])));
        const double q = 0.5 * std::pow (24.0, dsp::clamp01 (p[2]));
        const int t = (int) (p[0] * 3.0f);
        biquad.c = t == 1 ? dsp::highPass (f, q, sampleRate) : (t == 2 || t == 3) ? dsp::bandPass (f, q, sampleRate) : dsp::lowPass (f, q, sampleRate);
    }
    const float mix = p[3];
    for (int i = 0; i < n; ++i)
    {
        const float yl = (float) biquad.left (left[i]);
        const float yr = (float) biquad.right (right[i]);
        left[i] += (yl - left[i]) * mix;
        right[i] += (yr - right[i]) * mix;
    }
}

void Distortion::prepare (double rate) noexcept
{
    sampleRate = rate;
    lastTone = -1.0f;
    tone.clear();
}

namespace
{
inline float shaper (float x) noexcept
{
    if (x > 3.0f)
        return 1.0f;
    if (x < -3.0f)
        return -1.0f;
    return x * (x * x + 27.0f) / (9.0f * x * x + 27.0f);
}
} // namespace

void Distortion::process (float* left, float* right, int n, const float* p, double) noexcept
{
    if (n <= 0)
        return;
    if (dsp::differs (p[1], lastTone))
    {
        lastTone = p[1];
        const double f = std::min (0.45 * sampleRate, 800.0 * std::pow (25.0, dsp::clamp01 (p[1])));
        tone.c = dsp::lowPass (f, 1.414 / 2.0, sampleRate); // alpha = sin w0 / 1.414
    }
    const float drive = (float) std::pow (10.0, p[0] * 36.0 / 20.0);
    const float output = (float) std::pow (10.0, (p[3] - 0.5) * 24.0 / 20.0);
    const float md = std::max (1.0f, drive);
    const float norm = md > 3.0f ? 1.0f : 1.0f / shaper (md);
    const float mix = p[2];
    for (int i = 0; i < n; ++i)
    {
        const float xl = left[i], xr = right[i];
        const float yl = (float) tone.left (shaper (drive * xl) * norm);
        const float yr = (float) tone.right (shaper (drive * xr) * norm);
        left[i] = ((yl - xl) * mix + xl) * output;
        right[i] = ((yr - xr) * mix + xr) * output;
    }
}

void LoFi::process (float* left, float* right, int n, const float* p, double) noexcept
{
    if (n <= 0)
        return;
    const float step = 2.0f / (65536.0f / (2048.0f * p[1] * p[1] + 1.0f));
    const float mix = p[2];
    for (int i = 0; i < n; ++i)
    {
        if (holdCount < 2)
        {
            heldLeft = std::floor (left[i] / step + 0.5f) * step;
            heldRight = std::floor (right[i] / step + 0.5f) * step;
            holdCount = (int) (128.0f * p[0] * p[0] * p[0]) + 1;
        }
        else
        {
            --holdCount;
        }
        left[i] += (heldLeft - left[i]) * mix;
        right[i] += (heldRight - right[i]) * mix;
    }
}

void Utility::process (float* left, float* right, int n, const float* p, double) noexcept
{
    if (n <= 0)
        return;
    if (dsp::differs (p[0], lastGainParam))
    {
        lastGainParam = p[0];
        gain = p[0] <= 0.0f ? 0.0f : (float) std::pow (10.0, (p[0] - 0.5) * 48.0 / 20.0);
    }
    const float b = std::clamp (2.0f * p[1] - 1.0f, -1.0f, 1.0f);
    const float gainLeft = gain * (b > 0.0f ? 1.0f - b : 1.0f);
    const float gainRight = gain * (b < 0.0f ? 1.0f + b : 1.0f);
    const float ll = 4.0f * p[2] - 2.0f, rl = 4.0f * p[3] - 2.0f, lr = 4.0f * p[4] - 2.0f, rr = 4.0f * p[5] - 2.0f;

    if (gainLeft == 0.0f && gainRight == 0.0f)
    {
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
    }
    else if (rl == 0.0f && lr == 0.0f)
    {
        const float gl = ll * gainLeft, gr = rr * gainRight;
        if (gl == 1.0f && gr == 1.0f)
            return;
        for (int i = 0; i < n; ++i)
        {
            left[i] *= gl;
            right[i] *= gr;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const float L = left[i], R = right[i];
            left[i] = (ll * L + rl * R) * gainLeft;
            right[i] = (lr * L + rr * R) * gainRight;
        }
    }
}

void Crossover::prepare (double rate) noexcept
{
    sampleRate = rate;
    last.fill (-1.0f);
    reset();
}

void Crossover::reset() noexcept
{
    for (auto* s : { &high, &low })
    {
        for (auto& b : s->biquads)
            b.clear();
        s->lastIn[0] = s->lastIn[1] = s->lastOut[0] = s->lastOut[1] = 0.0;
    }
}

void Crossover::build (Section& s, bool isHighPass, bool enabled, float cutoffParam, float slopeParam) noexcept
{
    s.enabled = enabled;
    s.isHighPass = isHighPass;
    if (! enabled)
        return;
    static const double qs[8][8] = {
        {},
        { 0.5 },
        { 1.0 },
        { 0.70710678, 0.70710678 },
        { 0.5412, 1.3066, 0.707 },
        { 0.5412, 1.3066, 0.5412, 1.3066 },
        { 0.5176, 0.7071, 1.9319, 0.5176, 0.7071, 1.9319 },
        { 0.5098, 0.6013, 0.9, 2.5629, 0.5098, 0.6013, 0.9, 2.5629 },
    };
    static const int counts[8] = { 0, 1, 1, 2, 3, 4, 6, 8 };
    const double cutoff = 30.0 * std::pow (2.0, 9.0589 * dsp::clamp01 (cutoffParam));
    const int slope = std::clamp ((int) std::lround (7.0 * slopeParam), 0, 7);
    const double f = std::max (10.0, std::min (0.49 * sampleRate, cutoff));
    const double g = std::tan (dsp::pi * f / sampleRate);
    s.firstOrderCoef = g / (1.0 + g);
    s.hasFirstOrder = slope == 0 || slope == 2;
    s.polarity = (isHighPass && (slope == 1 || slope == 4)) ? -1.0 : 1.0;
    s.biquadCount = counts[slope];
    const double fb = std::min (0.45 * sampleRate, f);
    for (int i = 0; i < s.biquadCount; ++i)
        s.biquads[i].c = isHighPass ? dsp::highPass (fb, qs[slope][i], sampleRate) : dsp::lowPass (fb, qs[slope][i], sampleRate);
}

float Crossover::run (Section& s, float x, int side) noexcept
{
    if (s.hasFirstOrder)
    {
        const double y = (x + s.lastIn[side]) * s.firstOrderCoef + (1.0 - 2.0 * s.firstOrderCoef) * s.lastOut[side];
        s.lastIn[side] = x;
        s.lastOut[side] = y;
        x = (float) (s.isHighPass ? x - y : y);
    }
    for (int i = 0; i < s.biquadCount; ++i)
        x = (float) (side == 0 ? s.biquads[i].left (x) : s.biquads[i].right (x));
    return (float) (x * s.polarity);
}

void Crossover::process (float* left, float* right, int n, const float* p, double) noexcept
{
    if (n <= 0)
        return;
    bool changed = false;
    for (int i = 0; i < 6; ++i)
        changed = changed || dsp::differs (p[i], last[(size_t) i]);
    if (changed)
    {
        std::copy (p, p + 6, last.begin());
        build (high, true, p[0] > 0.5f, p[1], p[2]);
        build (low, false, p[3] > 0.5f, p[4], p[5]);
    }
    if (! high.enabled && ! low.enabled)
        return;
    for (int i = 0; i < n; ++i)
    {
        float l = left[i], r = right[i];
        if (high.enabled)
        {
            l = run (high, l, 0);
            r = run (high, r, 1);
        }
        if (low.enabled)
        {
            l = run (low, l, 0);
            r = run (low, r, 1);
        }
        left[i] = l;
        right[i] = r;
    }
}

float RhythmGain::curve (const float* p, double x) noexcept
{
    const int count = std::min (12, (int) std::lround (12.0 * p[1]));
    if (count <= 0)
        return 1.0f;
    auto pos = [p] (int k) { return (double) p[2 + 3 * k]; };
    auto level = [p] (int k) { return (double) p[3 + 3 * k]; };
    auto ten = [p] (int k) { return (double) p[4 + 3 * k]; };
    if (x < pos (0))
        return (float) level (0);
    if (x >= pos (count - 1))
        return (float) level (count - 1);
    for (int k = 0; k + 1 < count; ++k)
    {
        if (x >= pos (k) && x < pos (k + 1))
        {
            const double span = pos (k + 1) - pos (k);
            double u = span == 0.0 ? 1.0 : (x - pos (k)) / span;
            const double g = 2.0 * ten (k + 1) - 1.0;
            if (std::abs (g) >= 1e-6)
            {
                const double h = std::pow (1000001.0, std::abs (g)) - 1.0;
                u = g > 0 ? 1.0 - (std::pow (1.0 + h, 1.0 - u) - 1.0) / h : (std::pow (1.0 + h, u) - 1.0) / h;
            }
            return (float) (level (k) + (level (k + 1) - level (k)) * u);
        }
    }
    return (float) level (count - 1); // positions out of order
}

void RhythmGain::process (float* left, float* right, int n, const float* p, double tempo) noexcept
{
    if (n <= 0)
        return;
    const double beatsPerSample = std::max (1.0, tempo) / 60.0 / sampleRate;
    const double period = std::max (0.001, 64.0 * (double) p[0]);
    auto valueAt = [p, period] (double b) {
        const double phase = (b - std::floor (b / period) * period) / period;
        return curve (p, phase);
    };
    if (p[38] > 0.5f)
    {
        currentValue = valueAt (positionBeats + beatsPerSample * n);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        currentValue = valueAt (positionBeats + i * beatsPerSample);
        left[i] *= currentValue;
        right[i] *= currentValue;
    }
}
} // namespace kelv
