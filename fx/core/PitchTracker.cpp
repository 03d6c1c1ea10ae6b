#include "fx/core/PitchTracker.h"

#include "fx/core/Biquad.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
PitchTracker::PitchTracker()
{
    for (auto& c : channels)
    {
        c.history.assign ((size_t) maxWindow + 4, 0.0f);
        c.sums.assign ((size_t) maxWindow + 4, 0.0f);
        c.delay.assign ((size_t) (2 * maxWindow + 8), 0.0f);
        c.raw.assign ((size_t) maxRing + 6, 0.0f);
        c.filtered.assign ((size_t) maxRing + 6, 0.0f);
        c.output.assign ((size_t) maxRing + 4, 0.0f);
    }
    grain.assign ((size_t) (2 * maxWindow + 12), 0.0f);
    for (int i = 0; i < 256; ++i)
        hann[(size_t) i] = (float) ((1.0 - std::cos (2.0 * dsp::pi * i / 256.0)) / 2.0);
}

void PitchTracker::resetShifters() noexcept
{
    for (auto& c : channels)
    {
        std::fill (c.delay.begin(), c.delay.end(), 0.0f);
        std::fill (c.raw.begin(), c.raw.end(), 0.0f);
        std::fill (c.filtered.begin(), c.filtered.end(), 0.0f);
        std::fill (c.output.begin(), c.output.end(), 0.0f);
        for (int v = 0; v < voices; ++v)
        {
            c.readPos[v] = c.oldPos[v] = (float) (delayLength - 10);
            c.fade[v] = 0;
            c.spliceQ[v] = c.psolaQ[v] = 0.0f;
            c.spliceRatio[v] = c.psolaRatio[v] = 1.0f;
            c.spliceGain[v] = c.psolaGain[v] = 0.0f;
            c.countdown[v] = 0;
        }
    }
    delayWrite = psolaWrite = 0;
}

void PitchTracker::rebuild (int newWindow) noexcept
{
    window = std::clamp (newWindow, 0, maxWindow);
    delayLength = 2 * window;
    psolaRing = std::min (maxRing, (int) (0.1 * sampleRate));
    for (auto& c : channels)
    {
        std::fill (c.history.begin(), c.history.end(), 0.0f);
        std::fill (c.sums.begin(), c.sums.end(), 0.0f);
        c.hp = 0.0f;
        std::fill (std::begin (c.cascade), std::end (c.cascade), 0.0);
        c.frequency = c.period = 0.0f;
        c.targetCorrection = c.currentCorrection = 0.0f;
        c.pitchClass = -1.0f;
        c.octave = -1;
    }
    ringIndex = counter = 0;
    resetShifters();
}

float PitchTracker::readDelay (const Channel& c, float u) const noexcept
{
    if (u < 0.0f)
        return 0.0f;
    const int base = (int) std::floor (u);
    const float t = u - (float) base;
    auto at = [&] (int k) {
        int i = base + k;
        while (i >= delayLength)
            i -= delayLength;
        while (i < 0)
            i += delayLength;
        return c.delay[(size_t) i];
    };
    const float y0 = at (0), y1 = at (1), y2 = at (2), y3 = at (3);
    // Catmull-Rom between y1 and y2.
    return y1 + 0.5f * t * (y2 - y0 + t * (2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3 + t * (3.0f * (y1 - y2) + y3 - y0)));
}

float PitchTracker::splice (Channel& c, int v) noexcept
{
    const float P = c.period;
    float ratio = 1.0f;
    if (P != 0.0f)
    {
        const float q = std::clamp (c.shift[v], -12.0f, 12.0f) / 12.0f;
        if (q != c.spliceQ[v])
        {
            c.spliceQ[v] = q;
            c.spliceRatio[v] = std::pow (2.0f, q);
        }
        ratio = c.spliceRatio[v];
    }
    const bool audible = c.gain[v] != 0.0f || c.spliceGain[v] > 1e-6f;
    float& U = c.readPos[v];
    const float L = (float) delayLength;
    auto wrap = [L] (float x) noexcept {
        // Positions stay within a period or two of the line, so a few steps suffice.
        while (x >= L)
            x -= L;
        while (x < 0.0f)
            x += L;
        return x;
    };
    float value = audible ? readDelay (c, U) : 0.0f;

    const float a = wrap (U - (float) delayWrite);
    if ((ratio < 1.0f && a <= 128.0f) || (ratio > 1.0f && a >= L - 128.0f))
    {
        c.oldPos[v] = U;
        c.fade[v] = 128;
        U = wrap (ratio < 1.0f ? U + P : U - P);
    }
    if (c.fade[v] > 0)
    {
        const float f = (float) c.fade[v] / 128.0f;
        if (audible)
            value = value * (1.0f - f) + readDelay (c, c.oldPos[v]) * f;
        c.oldPos[v] = wrap (c.oldPos[v] + ratio);
        --c.fade[v];
    }
    U = wrap (U) + ratio;
    c.spliceGain[v] += (c.gain[v] - c.spliceGain[v]) * 0.007f;
    return value * c.spliceGain[v];
}

float PitchTracker::psola (Channel& c, float x) noexcept
{
    const int ring = psolaRing;
    const float P = c.period;
    const int N = (int) (2.0f * P);
    const int h = N / 2;
    auto wrap = [ring] (int i) { return ((i % ring) + ring) % ring; };

    for (int v = 0; v < voices; ++v)
    {
        const float st = c.shift[v];
        float ratio = 1.0f;
        if (P != 0.0f)
        {
            const float q = -st / 12.0f;
            if (q != c.psolaQ[v])
            {
                c.psolaQ[v] = q;
                c.psolaRatio[v] = std::pow (2.0f, q);
            }
            ratio = c.psolaRatio[v];
        }
        const int was = c.countdown[v]--;
        const bool audible = c.gain[v] != 0.0f || c.psolaGain[v] > 1e-6f;
        if (was <= 1)
        {
            if (P != 0.0f && st != 0.0f)
            {
                int mark = -1;
                float best = 0.0f;
                const int last = h + (int) (1.1f * P);
                for (int d = h + 1; d <= last && N > 0; ++d)
                {
                    const int idx = wrap (psolaWrite - d);
                    const float value = c.filtered[(size_t) idx];
                    if (value > 0.0f && value > best && value > c.filtered[(size_t) wrap (idx - 1)]
                        && value > c.filtered[(size_t) wrap (idx + 1)])
                    {
                        best = value;
                        mark = d;
                    }
                }
                if (mark < 0 || N <= 0)
                {
                    c.countdown[v] = (int) (ratio * P);
                }
                else
                {
                    const int start = psolaWrite - mark - h - 70;
                    const int n = std::min (N, (int) grain.size());
                    for (int i = 0; i < n; ++i)
                        grain[(size_t) i] = (float) ((1.0 - std::cos (2.0 * dsp::pi * i / N)) / 2.0) * c.raw[(size_t) wrap (start + i)];
                    if (audible)
                    {
                        const float r = formantRatio;
                        const float g = c.psolaGain[v];
                        if (r <= 0.0f)
                        {
                            for (int i = 0; i < n && i < ring; ++i)
                                c.output[(size_t) wrap (psolaWrite + i)] += grain[(size_t) i] * g;
                        }
                        else
                        {
                            int k = 0;
                            for (float pos = 0.0f; pos < (float) n && k < ring; pos += r, ++k)
                            {
                                const int i0 = (int) pos;
                                const float frac = pos - (float) i0;
                                const float s0 = grain[(size_t) i0];
                                const float s1 = i0 + 1 < n ? grain[(size_t) i0 + 1] : s0;
                                c.output[(size_t) wrap (psolaWrite + k)] += (s0 + (s1 - s0) * frac) * g;
                            }
                        }
                    }
                    c.countdown[v] = (int) (ratio * P);
                }
            }
            else
            {
                if (audible)
                    for (int i = 0; i < 256; ++i)
                        c.output[(size_t) wrap (psolaWrite + i)] += hann[(size_t) i] * c.raw[(size_t) wrap (psolaWrite - 257 + i)] * c.psolaGain[v];
                c.countdown[v] = 128;
            }
        }
        c.psolaGain[v] += (c.gain[v] - c.psolaGain[v]) * 0.007f;
    }
    c.raw[(size_t) psolaWrite] = x;
    const float result = c.output[(size_t) psolaWrite];
    c.output[(size_t) psolaWrite] = 0.0f;
    return result;
}

namespace
{
// The inner loop of the distance search: sums[j] += |values[j] - g|. Written for the
// compiler's vectoriser (no aliasing, no wrap-around).
__attribute__ ((optimize ("tree-vectorize"))) void accumulateDistances (float* __restrict sums, const float* __restrict values, float g,
                                                                          int count) noexcept
{
    for (int j = 0; j < count; ++j)
    {
        const float d = values[j] - g;
        sums[j] += d < 0.0f ? -d : d;
    }
}
} // namespace

void PitchTracker::detect (Channel& c, float x) noexcept
{
    c.hp = c.hp + (x - c.hp) * 0.6f;
    if (std::abs (c.hp) < 1e-9f)
        c.hp = 0.0f;
    float in = x - c.hp;
    for (auto& s : c.cascade)
    {
        s = s + ((double) in - s) * 0.125;
        if (std::abs (s) < 1e-9)
            s = 0.0;
        in = (float) s;
    }
    const float g = in;
    if (psolaRing > 0)
        c.filtered[(size_t) psolaWrite] = g;
    // Two contiguous runs instead of a wrapped index, so the loop vectorises.
    float* __restrict sums = c.sums.data();
    const float* __restrict history = c.history.data();
    const int firstRun = window - ringIndex;
    accumulateDistances (sums, history + ringIndex, g, firstRun);
    accumulateDistances (sums + firstRun, history, g, window - firstRun);
    c.history[(size_t) ringIndex] = g;
}

void PitchTracker::analyse (Channel& c) noexcept
{
    float m = 0.0f;
    for (int j = 0; j < window; ++j)
        m = std::max (m, c.sums[(size_t) j]);
    c.frequency = c.period = 0.0f;
    if (m > 0.0f)
    {
        for (int j = 0; j < window; ++j)
            c.sums[(size_t) j] /= m;
        for (int j = window - 2; j >= 1; --j)
        {
            const float s = c.sums[(size_t) j];
            if (c.sums[(size_t) j - 1] > s && s < c.sums[(size_t) j + 1] && s < 0.3f)
            {
                c.period = (float) (window - j);
                c.frequency = (float) (sampleRate / c.period);
                break;
            }
        }
        if (c.frequency > 1000.0f || c.frequency < minFrequency)
            c.frequency = c.period = 0.0f;
    }
    std::fill (c.sums.begin(), c.sums.begin() + window, 0.0f);
}

bool PitchTracker::step (float& left, float& right) noexcept
{
    const float inL = left, inR = right;
    float outL = 0.0f, outR = 0.0f;
    if (psolaMode)
    {
        if (pitchRef == 2)
            std::copy (std::begin (channels[1].countdown), std::end (channels[1].countdown), channels[0].countdown);
        else if (pitchRef == 0)
            std::copy (std::begin (channels[0].countdown), std::end (channels[0].countdown), channels[1].countdown);
        outL = psola (channels[0], inL);
        outR = psola (channels[1], inR);
        psolaWrite = psolaRing > 0 ? (psolaWrite + 1) % psolaRing : 0;
    }
    else
    {
        auto copyPositions = [] (Channel& from, Channel& to) {
            std::copy (std::begin (from.readPos), std::end (from.readPos), to.readPos);
            std::copy (std::begin (from.oldPos), std::end (from.oldPos), to.oldPos);
            std::copy (std::begin (from.fade), std::end (from.fade), to.fade);
        };
        if (pitchRef == 2)
            copyPositions (channels[1], channels[0]);
        else if (pitchRef == 0)
            copyPositions (channels[0], channels[1]);
        for (int v = 0; v < voices; ++v)
        {
            outL += splice (channels[0], v);
            outR += splice (channels[1], v);
        }
        channels[0].delay[(size_t) delayWrite] = inL;
        channels[1].delay[(size_t) delayWrite] = inR;
        delayWrite = (delayWrite + 1) % delayLength;
    }
    if (addDry)
    {
        outL += inL;
        outR += inR;
    }
    left = outL;
    right = outR;

    detect (channels[0], inL);
    detect (channels[1], inR);
    smoothCorrections();
    ringIndex = (ringIndex + 1) % window;
    if (++counter >= window)
    {
        analyse (channels[0]);
        analyse (channels[1]);
        counter = 0;
        return true;
    }
    return false;
}

void PitchTracker::smoothCorrections() noexcept
{
    for (auto& c : channels)
    {
        if (c.frequency != 0.0f)
            c.currentCorrection += (c.targetCorrection - c.currentCorrection) * smoothing;
        else
            c.currentCorrection = 0.0f;
    }
}
} // namespace kelv
