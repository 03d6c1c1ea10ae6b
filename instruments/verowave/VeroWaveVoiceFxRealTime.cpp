// Render-thread side of a VeroWave voice after its sample read: the two filters with their
// limiter, and the ring modulator, decimator, bit crusher and phaser.
#include "instruments/verowave/VeroWaveDsp.h"
#include "instruments/verowave/VeroWaveEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::dw
{
namespace
{
constexpr double pi = 3.141592653589793;

void smoothTowards (float& value, float target, float smoothing) noexcept { value = target + smoothing * (value - target) + 1.0e-14f; }
} // namespace

Biquad biquadFor (int type, float hz, float quality, float sampleRate) noexcept
{
    Biquad q;
    if (type < 1 || type > 5)
        return q;
    // Kept below the Nyquist frequency: past it the sections turn unstable at low rates.
    const float f = std::min (hz, 0.49f * sampleRate);
    const float w = (float) (2.0 * pi) * f / sampleRate;
    const float cw = std::cos (w), sw = std::sin (w);
    const float alpha = sw / (2.0f * quality);
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    switch (type)
    {
        case 1: b0 = b2 = (1.0f - cw) / 2.0f, b1 = 1.0f - cw; break;
        case 2: b0 = b2 = (1.0f + cw) / 2.0f, b1 = -(1.0f + cw); break;
        case 3: b0 = sw / 2.0f, b1 = 0.0f, b2 = -sw / 2.0f; break;
        case 4: b0 = b2 = 1.0f, b1 = -2.0f * cw; break;
        default: b0 = 1.0f - alpha, b1 = -2.0f * cw, b2 = 1.0f + alpha; break;
    }
    const float a0 = 1.0f + alpha;
    q.b0 = b0 / a0;
    q.b1 = b1 / a0;
    q.b2 = b2 / a0;
    q.a1 = -2.0f * cw / a0;
    q.a2 = (1.0f - alpha) / a0;
    return q;
}

void LadderFilter::setCutoff (float hz, float resonance) noexcept
{
    const double g = std::clamp ((double) std::min (hz, 20000.0f) * 6.25 / (sampleRate * 4096.0), 0.0, 1.0);
    const double k = -4.05 * (double) resonance;
    // One sub-step as an affine map on (s0, s1, s2, s3, u), each stage feeding the next.
    double m[5][5] {};
    m[0][0] = 1.0 - g;
    m[0][3] = g * k;
    m[0][4] = g;
    for (int row = 1; row < 4; ++row)
    {
        for (int c = 0; c < 5; ++c)
            m[row][c] = g * m[row - 1][c];
        m[row][row] += 1.0 - g;
    }
    m[4][4] = 1.0;
    for (int square = 0; square < 12; ++square)
    {
        double p[5][5] {};
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                for (int l = 0; l < 5; ++l)
                    p[i][j] += m[i][l] * m[l][j];
        std::copy (&p[0][0], &p[0][0] + 25, &m[0][0]);
    }
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
            transition[i][j] = m[i][j];
        input[i] = m[i][4];
    }
}

float LadderFilter::process (int channel, float x) noexcept
{
    auto& s = stages[channel & 1];
    const double u = ((double) x + 0.35) * 0.2;
    double next[4];
    for (int i = 0; i < 4; ++i)
        next[i] = transition[i][0] * s[0] + transition[i][1] * s[1] + transition[i][2] * s[2] + transition[i][3] * s[3] + input[i] * u;
    next[0] = next[0] / (next[0] * next[0] + 1.0);
    std::copy (next, next + 4, s);
    const double y = next[3] / (double) 0.2f;
    dc += (y - dc) * 0.005;
    return (float) (y - dc);
}

void FormantFilter::set (float rate, float vowelPosition, float formantShift) noexcept
{
    static constexpr float v1[8] = { 700, 1250, 2500, 3500, 4200, 8500, 10000, 12000 };
    static constexpr float v2[8] = { 250, 700, 2500, 3500, 4200, 8500, 10000, 12000 };
    static constexpr float v3[8] = { 250, 2500, 2700, 3500, 4200, 8500, 10000, 12000 };
    sampleRate = rate;
    vowel = vowelPosition;
    shift = formantShift;
    const float a = std::exp2 ((shift - 0.5f) * 1.7f);
    const float v = 3.0f * vowel;
    int segment = (int) std::trunc (v);
    if (segment >= 3 || segment < 0)
        segment = 0;
    const float t = v - std::trunc (v);
    weight = 1.0f - (float) segment / 8.0f;
    for (int band = 0; band < 8; ++band)
    {
        float hz = segment == 0 ? v1[band] * t + v2[band] * (1.0f - t)
                 : segment == 1 ? v1[band] * (1.0f - t) + v3[band] * t
                                : v2[band] * t + v3[band] * (1.0f - t);
        hz = std::min (hz * a, 0.49f * sampleRate); // a band past the Nyquist frequency would be unstable
        for (auto& b : bands[band])
            if (b.hz != hz || b.q != 12.0f || b.rate != sampleRate)
            {
                const double w = 2.0 * pi * (double) hz / (double) sampleRate;
                const double alpha = std::sin (w) / 24.0;
                b.b0 = (float) (std::sin (w) / 2.0 / (1.0 + alpha));
                b.a1 = (float) (2.0 * std::cos (w) / (1.0 + alpha));
                b.a2 = (float) ((1.0 - alpha) / (1.0 + alpha));
                b.hz = hz, b.q = 12.0f, b.rate = sampleRate;
            }
    }
}

void FormantFilter::process (float& left, float& right) noexcept
{
    float sum[2] {};
    const float in[2] = { left, right };
    for (auto& band : bands)
        for (int c = 0; c < 2; ++c)
        {
            auto& b = band[c];
            const float y = b.b0 * (in[c] - b.x2) + b.a1 * b.y1 - b.a2 * b.y2;
            b.x2 = b.x1, b.x1 = in[c], b.y2 = b.y1, b.y1 = y;
            sum[c] += y;
        }
    left = sum[0] * weight;
    right = sum[1] * weight;
}

void Engine::runFilters (Voice& v, const Zone& zone, const float* d, float controlRate, int n) noexcept
{
    const int type1 = zone.filters[0].type, type2 = zone.filters[1].type;
    if (type1 == 0 && type2 == 0)
        return;
    auto& r = v.r;
    const float e = std::exp (-1.0f / (0.005f * controlRate));
    const float cutoff[2] = { r.cutoff1, r.cutoff2 };
    const int types[2] = { type1, type2 };
    Biquad q[2];
    float clip[2];
    for (int f = 0; f < 2; ++f)
    {
        const float hz = cutoffHz (std::clamp (cutoff[f], 0.0f, 1.0f));
        const float resonance = d[8 + 3 * f];
        clip[f] = d[9 + 3 * f];
        q[f] = biquadFor (types[f], hz, 0.70710677f / (1.01f - std::clamp (resonance, 0.0f, 1.0f)), sampleRate);
        if (types[f] == 6)
        {
            v.ladders[(size_t) f].sampleRate = sampleRate;
            v.ladders[(size_t) f].setCutoff (hz, std::clamp (resonance, 0.0f, 1.0f));
        }
        else if (types[f] == 7)
        {
            v.formants[(size_t) f].set (sampleRate, cutoff[f], resonance);
        }
    }
    r.cutoff1 = d[7] + (r.cutoff1 - d[7]) * e;
    r.cutoff2 = d[10] + (r.cutoff2 - d[10]) * e;

    const auto run = [&] (int f, float& left, float& right) {
        const int type = types[f];
        if (type <= 5)
        {
            left = q[f].run (q[f].run (left, r.biquad[f][0][0]), r.biquad[f][0][1]);
            right = q[f].run (q[f].run (right, r.biquad[f][1][0]), r.biquad[f][1][1]);
            if (clip[f] > 0.0f)
            {
                const float limit = 1.0f - clip[f];
                left = std::clamp (left, -limit, limit);
                right = std::clamp (right, -limit, limit);
            }
        }
        else if (type == 6)
        {
            left = v.ladders[(size_t) f].process (0, left);
            right = v.ladders[(size_t) f].process (1, right);
        }
        else if (type == 7)
            v.formants[(size_t) f].process (left, right);
        else if (f == 0)
            left = right = 0.0f; // codes past the known types: silence in the first filter, a pass in the second
    };

    for (int i = 0; i < n; ++i)
    {
        const float noise = 1.0e-14f * draw();
        const float inL = scratchLeft[i] + noise, inR = scratchRight[i] + noise;
        float l = inL, rr = inR;
        run (0, l, rr);
        if (zone.parallelFilters)
        {
            float l2 = inL, r2 = inR;
            run (1, l2, r2);
            l += l2, rr += r2;
        }
        else
            run (1, l, rr);
        const float p = std::max (std::abs (l), std::abs (rr));
        r.filterLimiter = p + (r.filterLimiter - p) * (p > r.filterLimiter ? limiterAttack : limiterRelease);
        if (r.filterLimiter > 1.0f)
        {
            const float g = 1.0f / r.filterLimiter;
            l *= g, rr *= g;
        }
        scratchLeft[i] = l;
        scratchRight[i] = rr;
    }
}

void Engine::runEffects (Voice& v, const Zone& zone, const float* d, int n) noexcept
{
    auto& r = v.r;
    if (zone.effectOn[0] != 0)
    {
        const float increment = cutoffHz (std::clamp (d[17], 0.0f, 1.0f)) * radiansPerSample;
        for (int i = 0; i < n; ++i)
        {
            const float carrier = std::sin (r.ringPhase);
            scratchLeft[i] = scratchLeft[i] * carrier * r.ringMix + scratchLeft[i] * (1.0f - r.ringMix);
            scratchRight[i] = scratchRight[i] * carrier * r.ringMix + scratchRight[i] * (1.0f - r.ringMix);
            r.ringPhase += increment;
            if (r.ringPhase >= 6.2831855f)
                r.ringPhase = std::fmod (r.ringPhase - 6.2831855f, 6.2831855f);
            smoothTowards (r.ringMix, d[18], smoothing);
        }
    }
    if (zone.effectOn[1] != 0)
    {
        const float increment = 1.0f - 0.99f * d[19];
        for (int i = 0; i < n; ++i)
        {
            if (r.holdCounter >= 1.0f)
            {
                r.heldLeft = scratchLeft[i];
                r.heldRight = scratchRight[i];
                r.holdCounter -= 1.0f;
            }
            scratchLeft[i] = (1.0f - r.decimatorMix) * scratchLeft[i] + r.decimatorMix * r.heldLeft;
            scratchRight[i] = (1.0f - r.decimatorMix) * scratchRight[i] + r.decimatorMix * r.heldRight;
            r.holdCounter += increment;
            smoothTowards (r.decimatorMix, d[20], smoothing);
        }
    }
    if (zone.effectOn[2] != 0)
    {
        const int bits = 3 + (int) std::trunc (13.0f * (1.0f - std::clamp (d[21], 0.0f, 1.0f)));
        const auto levels = (float) (1 << bits);
        for (int i = 0; i < n; ++i)
        {
            scratchLeft[i] = (1.0f - r.crusherMix) * scratchLeft[i] + r.crusherMix * std::trunc (levels * scratchLeft[i]) / levels;
            scratchRight[i] = (1.0f - r.crusherMix) * scratchRight[i] + r.crusherMix * std::trunc (levels * scratchRight[i]) / levels;
            smoothTowards (r.crusherMix, d[22], smoothing);
        }
    }
    if (zone.effectOn[3] != 0)
    {
        float* io[2] = { scratchLeft, scratchRight };
        for (int i = 0; i < n; ++i)
        {
            const float p = std::clamp (r.phaserPosition, 0.0f, 1.0f);
            const float a = (1.0f - p) / (1.0f + p);
            const float noise[2] = { 1.0e-14f * draw(), 1.0e-14f * draw() };
            for (int c = 0; c < 2; ++c)
            {
                float x = io[c][i] + noise[c] + 0.5f * r.phaserFeedback[c];
                for (auto& s : r.phaserStages[c])
                {
                    const float y = s - a * x;
                    s = x + a * y;
                    x = y;
                }
                r.phaserFeedback[c] = x;
                io[c][i] += x * r.phaserMix;
            }
            const float peak = std::max (std::abs (scratchLeft[i]), std::abs (scratchRight[i]));
            r.phaserLimiter = peak + (r.phaserLimiter - peak) * (peak > r.phaserLimiter ? limiterAttack : limiterRelease);
            if (r.phaserLimiter > 1.0f)
            {
                scratchLeft[i] /= r.phaserLimiter;
                scratchRight[i] /= r.phaserLimiter;
            }
            smoothTowards (r.phaserPosition, d[23], smoothing);
            smoothTowards (r.phaserMix, d[24], smoothing);
        }
    }
}
} // namespace kelv::dw
