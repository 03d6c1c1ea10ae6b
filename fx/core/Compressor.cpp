#include "fx/core/Compressor.h"

#include "fx/core/Biquad.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
void Compressor::prepare (double rate) noexcept
{
    sampleRate = rate;
    voiced.prepare (rate);
    reset();
}

void Compressor::reset() noexcept
{
    envelope = 0.0f;
    inputPower = outputPower = 0.0f;
    autoGain = 1.0f;
    voiced.reset();
    limiterGain = 1.0f;
}

float Compressor::readout (int index) const noexcept
{
    switch (index)
    {
        case 0: return readouts[0];
        case 2: return readouts[1];
        case 3: return readouts[2];
        case 4: return readouts[3];
        case 5: return readouts[4];
        default: return 0.0f;
    }
}

void Compressor::setSidechain (const float* left, const float* right) noexcept
{
    sideLeft = left;
    sideRight = right;
    sideChainSet = true;
}

void Compressor::limiterStage (float* left, float* right, int n) noexcept
{
    const float coef = (float) std::exp (-1.0 / (sampleRate * 0.05));
    float smallest = 1.0f;
    for (int i = 0; i < n; ++i)
    {
        const float peak = std::max (std::abs (left[i]), std::abs (right[i]));
        float g = (1.0f - limiterGain) * (1.0f - coef) + limiterGain;
        if (peak * g > 1.0f)
            g = 1.0f / peak;
        limiterGain = g;
        left[i] *= g;
        right[i] *= g;
        smallest = std::min (smallest, g);
    }
    readouts[3] = (float) dsp::clamp01 (-20.0 * std::log10 (std::max ((double) smallest, 1e-6)) / 12.0);
}

void Compressor::process (float* left, float* right, int n, const float* p, double) noexcept
{
    if (n <= 0)
        return;

    const double T = p[0] * 60.0 - 60.0;
    double ratio, attackMs, releaseMs, makeupDb;
    if (p[13] < 0.5f)
    {
        ratio = p[1] * 19.0 + 1.0;
        attackMs = std::pow (1000.0, dsp::clamp01 (p[2])) * 0.1;
        releaseMs = std::pow (100.0, dsp::clamp01 (p[3])) * 10.0;
        makeupDb = p[4] * 24.0;
    }
    else
    {
        const double u = dsp::clamp01 (p[14]);
        ratio = std::exp (u <= 0.625 ? (1.0 - u / 0.625) * 3.912023005428146 : (u - 0.625) * (-0.6931471805599453) / 0.375);
        attackMs = std::pow (1000.0, dsp::clamp01 (p[16])) * 0.5;
        releaseMs = std::pow (1000.0, dsp::clamp01 (p[17])) * 5.0;
        makeupDb = dsp::clamp01 (p[15]) * 60.0 - 30.0;
    }
    const float mix = (float) dsp::clamp01 (p[6]);
    const double trimDb = dsp::clamp01 (p[7]) * 36.0 - 18.0;
    const float trimGain = (float) std::pow (10.0, trimDb / 20.0);
    const float makeupGain = (float) std::pow (10.0, makeupDb / 20.0);
    const double slope = ratio < 1.0 ? 1.0 / ratio - 1.0 : 1.0 - 1.0 / ratio;
    const float attackCoef = (float) std::exp (-1.0 / (attackMs * 0.001 * sampleRate));
    const float releaseCoef = (float) std::exp (-1.0 / (releaseMs * 0.001 * sampleRate));

    float inPeak = 0.0f, largestEnvelope = 0.0f;

    if (p[8] >= 0.5f)
    {
        latency = voiced.lookahead;
        sideChainSet = false;
        for (int i = 0; i < n; ++i)
            inPeak = std::max ({ inPeak, std::abs (left[i]), std::abs (right[i]) });
        mixsuite::VoicedCompressorSettings settings;
        settings.thresholdDb = T;
        settings.ratio = ratio;
        settings.attackMs = attackMs;
        settings.releaseMs = releaseMs;
        settings.makeupDb = makeupDb;
        settings.mix = mix;
        settings.outputDb = trimDb;
        settings.manualRelease = p[9] >= 0.5f;
        settings.releaseCurve = p[10] >= 0.5f;
        settings.character = p[11] >= 0.5f;
        settings.vintageCurve = p[18] >= 0.5f;
        voiced.process (left, right, n, settings);
        finishBlock (left, right, n, p[12] >= 0.5f, (float) dsp::clamp01 (voiced.blockMaxReduction / 30.0), voiced.blockExtreme, inPeak);
        return;
    }

    latency = 0;
    const float powerCoef = (float) std::exp (-1.0 / (sampleRate * 1.5));
    const float autoCoef = (float) std::exp (-1.0 / (sampleRate * 0.05));
    const float thresholdLin = (float) std::pow (10.0, T / 20.0);
    const bool useSide = sideChainSet;
    sideChainSet = false;
    const bool autoOn = p[5] >= 0.5f;

    for (int i = 0; i < n; ++i)
    {
        const float L = left[i], R = right[i];
        const float x = std::max (std::abs (L), std::abs (R));
        float d = x;
        if (useSide)
            d = sideLeft != nullptr && sideRight != nullptr ? std::max (std::abs (sideLeft[i]), std::abs (sideRight[i])) : 0.0f;
        const float e = d > thresholdLin ? (float) ((20.0 * std::log10 (std::max ((double) d, 1e-9)) - T) * slope) : 0.0f;
        envelope = (envelope - e) * (e > envelope ? attackCoef : releaseCoef) + e;
        if (envelope < 1e-4f)
            envelope = 0.0f;
        float gain = makeupGain;
        if (envelope != 0.0f)
            gain *= (float) std::pow (10.0, (ratio >= 1.0 ? -envelope : envelope) / 20.0);
        if (autoOn)
        {
            const float pw = (L * L + R * R) * 0.5f;
            inputPower = (inputPower - pw) * powerCoef + pw;
            const float opw = gain * gain * pw;
            outputPower = (outputPower - opw) * powerCoef + opw;
            float target = autoGain;
            if (inputPower > 1e-8f && outputPower > 1e-12f)
                target = std::clamp (std::sqrt (inputPower / outputPower), 0.25f, 4.0f);
            autoGain = (autoGain - target) * autoCoef + target;
            gain *= autoGain;
        }
        left[i] = (gain * L * mix + L * (1.0f - mix)) * trimGain;
        right[i] = (gain * R * mix + R * (1.0f - mix)) * trimGain;
        inPeak = std::max (inPeak, x);
        largestEnvelope = std::max (largestEnvelope, envelope);
    }

    finishBlock (left, right, n, p[12] >= 0.5f, ratio < 1.0 ? 0.0f : (float) dsp::clamp01 (largestEnvelope / 30.0),
                 ratio >= 1.0 ? -largestEnvelope : largestEnvelope, inPeak);
}

void Compressor::finishBlock (float* left, float* right, int n, bool limiter, float reduction, float change, float inPeak) noexcept
{
    if (limiter)
        limiterStage (left, right, n);
    else
        readouts[3] = 0.0f;
    float outPeak = 0.0f;
    for (int i = 0; i < n; ++i)
        outPeak = std::max (outPeak, std::max (std::abs (left[i]), std::abs (right[i])));
    readouts[0] = reduction;
    readouts[4] = change;
    readouts[1] = std::min (1.0f, inPeak);
    readouts[2] = std::min (1.0f, outPeak);
}
} // namespace kelv
