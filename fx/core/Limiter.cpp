#include "fx/core/Limiter.h"

#include "fx/core/Biquad.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
Limiter::Limiter()
    : lineL ((size_t) capacity, 0.0f), lineR ((size_t) capacity, 0.0f), peaks ((size_t) capacity, 0.0f),
      peakTimes ((size_t) capacity, 0)
{
    reset();
}

void Limiter::prepare (double rate) noexcept
{
    sampleRate = rate;
    lookahead = (int) std::lround (rate * 0.0015);
    if (lookahead < 2)
        lookahead = 1;
    lookahead = std::min (lookahead, capacity);
    attackCoef = (float) (1.0 - std::exp (-1.0 / (lookahead * 0.3)));
    reset();
}

void Limiter::reset() noexcept
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    writePos = 0;
    gain = 1.0f;
    head = 0;
    count = 1;
    peaks[0] = 0.0f;
    peakTimes[0] = -1;
    sampleCounter = 0;
}

void Limiter::process (float* left, float* right, int n, const float* p, double) noexcept
{
    if (n <= 0)
        return;
    const float ceiling = (float) std::pow (10.0, (p[0] * 12.0 - 12.0) / 20.0);
    const float inputGain = (float) std::pow (10.0, p[1] * 24.0 / 20.0);
    const double releaseMs = std::pow (100.0, dsp::clamp01 (p[2])) * 10.0;
    const float releaseCoef = (float) (1.0 - std::exp (-1.0 / (releaseMs * 0.001 * sampleRate)));

    for (int i = 0; i < n; ++i)
    {
        const float gl = left[i] * inputGain, gr = right[i] * inputGain;
        const float l = std::max (std::abs (gl), std::abs (gr));

        // Sliding maximum over the last look-ahead samples (a monotonic ring).
        while (count > 0)
        {
            const int back = (head + count - 1) % capacity;
            if (peaks[(size_t) back] <= l)
                --count;
            else
                break;
        }
        const int slot = (head + count) % capacity;
        peaks[(size_t) slot] = l;
        peakTimes[(size_t) slot] = sampleCounter;
        ++count;
        if (peakTimes[(size_t) head] <= sampleCounter - lookahead)
        {
            head = (head + 1) % capacity;
            --count;
        }
        const float w = peaks[(size_t) head];
        ++sampleCounter;

        const float target = w > ceiling ? ceiling / w : 1.0f;
        gain += (target - gain) * (target < gain ? attackCoef : releaseCoef);

        const float dl = lineL[(size_t) writePos], dr = lineR[(size_t) writePos];
        lineL[(size_t) writePos] = gl;
        lineR[(size_t) writePos] = gr;
        writePos = (writePos + 1) % lookahead;
        left[i] = std::clamp (dl * gain, -ceiling, ceiling);
        right[i] = std::clamp (dr * gain, -ceiling, ceiling);
    }
}

void VolumeGate::process (float* left, float* right, int n, const float* p, double tempo) noexcept
{
    if (n <= 0)
        return;
    const double attackMs = std::max (0.05, std::pow (501.0, (double) p[33]) - 1.0);
    const double releaseMs = std::max (0.05, (std::pow (501.0, (double) p[34]) - 1.0) * 2.0);
    const float attackCoef = (float) std::exp (-1.0 / (attackMs * 0.001 * sampleRate));
    const float releaseCoef = (float) std::exp (-1.0 / (releaseMs * 0.001 * sampleRate));
    const double ticksPerSample = std::max (1.0, tempo) / 60.0 * 960.0 / sampleRate;
    double pos = std::fmod (std::max (0.0, positionTicks), 3840.0);
    const float m = dsp::clamp01f (p[32]);

    for (int i = 0; i < n; ++i)
    {
        const int step = std::clamp ((int) (pos / 3840.0 * 32.0), 0, 31);
        const float level = dsp::clamp01f (p[step]);
        const float target = 1.0f - m + level * m;
        gain += (target - gain) * (1.0f - (target > gain ? attackCoef : releaseCoef));
        left[i] *= gain;
        right[i] *= gain;
        pos += ticksPerSample;
        if (pos >= 3840.0)
            pos -= 3840.0;
    }
    positionTicks += ticksPerSample * n;
}

void PeakController::reset() noexcept
{
    peakLevel = 0.0;
    freePhase = 0.0;
    outputs[0] = outputs[1] = outputs[2] = -1.0f;
}

float PeakController::readout (int index) const noexcept
{
    return std::max (0.0f, outputs[std::clamp (index, 0, 2)]);
}

namespace
{
double tension (double k, double v) noexcept
{
    if (std::abs (k) < 1e-9)
        return v;
    const double a = (std::pow (1001.0, std::abs (k) / 128.0) - 1.0) * 0.1;
    return k > 0 ? 1.0 - (std::pow (1.0 + a, 1.0 - v) - 1.0) / a : (std::pow (1.0 + a, v) - 1.0) / a;
}

double sign (double x) noexcept { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }
} // namespace

void PeakController::process (float* left, float* right, int n, const float* p, double tempo) noexcept
{
    if (n <= 0)
        return;
    const double beats = n * (std::max (1.0, tempo) / 60.0) / sampleRate;

    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::max (std::abs (left[i]), std::abs (right[i])));
    const double decay = (std::pow (10001.0, (dsp::clamp01 (p[3]) * 123.0 + 5.0) / 128.0) - 1.0) * 0.0192;
    peakLevel = std::max ((double) peak, std::max (0.0, peakLevel - decay * beats));

    const double h = (dsp::clamp01 (p[1]) * 2.0 - 1.0) * 256.0;
    const double pv = tension ((dsp::clamp01 (p[2]) * 2.0 - 1.0) * 128.0, peakLevel);
    const double peakPart = dsp::clamp01 (p[0] + sign (h) * (std::pow (6.0, std::abs (h) / 256.0) - 1.0) * 0.4 * pv);

    const double period = std::max (0.03125, (std::pow (1001.0, (dsp::clamp01 (p[7]) * 65336.0 + 200.0) / 65536.0) - 1.0) * 0.128);
    double phase;
    if (playing != 0)
    {
        phase = positionBeats / period;
        positionBeats += beats;
    }
    else
    {
        freePhase += beats / period;
        phase = freePhase;
    }
    const double g = dsp::clamp01 (p[9]) + phase;
    const double f = g - std::floor (g);
    const int shape = std::clamp ((int) std::lround (4.0 * p[8]), 0, 4);
    double value = 0.0;
    switch (shape)
    {
        case 0: value = std::sin (2.0 * dsp::pi * f); break;
        case 1: value = 2.0 * std::abs (2.0 * f - 1.0) - 1.0; break;
        case 2: value = f < 0.5 ? 1.0 : -1.0; break;
        case 3: value = 2.0 * f - 1.0; break;
        default:
        {
            std::uint32_t hs = (std::uint32_t) (std::int32_t) (std::int64_t) std::floor (g);
            hs *= 0x9E3779B1u;
            hs ^= hs >> 15;
            hs *= 0x85EBCA77u;
            value = (double) ((hs & 0xFFFFFFu) ^ (hs >> 13)) * std::pow (2.0, -23.0) - 1.0;
            break;
        }
    }
    const double k = (dsp::clamp01 (p[5]) * 2.0 - 1.0) * 256.0;
    const double lfoPart = dsp::clamp01 (p[4] + sign (k) * (std::pow (6.0, std::abs (k) / 256.0) - 1.0) * 0.2
                                                    * tension ((dsp::clamp01 (p[6]) * 2.0 - 1.0) * 128.0, (value + 1.0) / 2.0));
    double next[3] = { std::min (1.0, lfoPart + peakPart), peakPart, lfoPart };

    if (p[11] >= 0.5f)
    {
        const double maxStep = 12.0 * beats;
        for (int i = 0; i < 3; ++i)
            if (outputs[i] >= 0.0f)
                next[i] = std::clamp (next[i], outputs[i] - maxStep, outputs[i] + maxStep);
    }
    for (int i = 0; i < 3; ++i)
        outputs[i] = (float) next[i];

    if (p[10] >= 0.5f)
        for (int i = 0; i < n; ++i)
            left[i] = right[i] = 0.0f;
}
} // namespace kelv
