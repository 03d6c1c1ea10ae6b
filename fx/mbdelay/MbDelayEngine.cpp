#include "fx/mbdelay/MbDelayEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace kelv::mbdelay
{
namespace
{
constexpr int dryLength = 1546;
constexpr float kDecayTimes[] = { 0.0f, 0.02f, 0.1f, 0.5f, 2.5f, 10.0f };

float level (float v) noexcept { return 0.34967893f * v - 0.32754314f * v * v + 1.3922914f * v * v * v; }
float smoothing (double seconds, double fs) noexcept { return (float) (1.0 - std::pow (0.1, 1.0 / (seconds * fs))); }
} // namespace

Engine::Engine()
{
    for (int i = 0; i < bankValueCount; ++i)
    {
        const int group = (i % 48) / 16;
        params[(size_t) i] = group == 0 ? (float) (i % 16) / 15.0f : (group == 1 ? 1.0f : 0.5f);
    }
    params[384] = 0.5f;
    params[387] = 0.25f;
    params[391] = 1.0f;
    prepare (44100.0);
}

void Engine::prepare (double fs)
{
    sampleRate = fs;
    piOverRate = (float) (1.0 / fs) * 3.14159265f;
    highPassDesigned = -1.0f; // the rate changed: redesign the high-pass
    const float bandCoef = (float) (1.0 - std::pow (0.1, 20.0 / fs));
    for (int p = 0; p < 8; ++p)
    {
        auto& pair = pairs[(size_t) p];
        std::fill (std::begin (pair.gainCoef), std::end (pair.gainCoef), bandCoef);
        const int wanted = std::max (1, (int) (1.0 * fs + 0.5));
        pair.size = 1;
        while (pair.size < wanted)
            pair.size *= 2;
        pair.mask = pair.size - 1;
        pair.line.assign ((size_t) pair.size * 4, 0.0f);
        pair.writePos = 0;
        pair.filters.design (p, fs);
    }
    for (int i = 0; i < valueCount; ++i)
        setParameter (i, params[(size_t) i]);
    attack = smoothing (0.01, fs);
    release = smoothing (0.1, fs);
    fadeRate = 1.0f / (float) (0.1 * fs);
    dryL.assign (dryLength, 0.0f);
    dryR.assign (dryLength, 0.0f);
    paramCoef = (float) (1.0 - std::pow (0.1, 200.0 / fs));
    if (dryWrite >= dryLength)
        dryWrite = 0;
}

void Engine::setParameter (int i, float x) noexcept
{
    if (i < 0 || i >= valueCount)
        return;
    params[(size_t) i] = x;
    if (i < 387 || i == 390 || i == 392 || i == 393)
        dirty = true;
    else if (i == 387)
        for (auto& p : pairs)
            p.glideCoef = x == 0.0f ? 1.0f : smoothing ((double) x, sampleRate);
    else if (i == 388)
    {
        const int mode = x < 0.333333f ? 2 : (x >= 0.666666f ? 1 : 0);
        for (auto& p : pairs)
            p.mode = mode;
        latency = mode == 1 ? 1536 : 0;
    }
    else if (i == 389)
    {
        const bool on = x > 0.5f;
        fade = 1.0f;
        crossfading = false;
        if (on && !keepPitch)
        {
            nextSet = 1;
            pending = false;
            fadeStep = 0.0f;
            for (auto& p : pairs)
                for (int b = 0; b < 2; ++b)
                {
                    p.delayNow[b] = p.delayTarget[b];
                    p.taps[0][b] = p.taps[1][b] = (int) p.delayTarget[b];
                }
        }
        else if (!on)
            nextSet = 0;
        keepPitch = on;
    }
    else if (i == 395)
        saturation = x < 0.333f ? 0 : (x >= 0.666f ? 3 : 2);
}

void Engine::updateBands() noexcept
{
    pending = true;
    const float u = params[384];
    const float m = params[390] * 7.0f;
    const int lo = std::clamp ((int) m, 0, 7);
    const float fr = lo == 7 ? 0.0f : m - (float) lo;
    const float fs = (float) sampleRate;
    auto blend = [&] (int group, int k)
    {
        const float a = params[(size_t) (lo * 48 + group * 16 + k)];
        return lo == 7 ? a : a * (1.0f - fr) + params[(size_t) ((lo + 1) * 48 + group * 16 + k)] * fr;
    };
    for (int k = 0; k < 16; ++k)
    {
        auto& pair = pairs[(size_t) (k / 2)];
        const int lane = 2 * (k % 2), band = k % 2;
        const float t = blend (0, k), v = blend (1, k);
        float p = blend (2, k);
        p = p >= 0.0f ? (p <= 1.0f ? p : 1.0f) : 0.0f; // NaN gives 0
        pair.gainTarget[lane] = std::sqrt (1.0f - p) * level (v);
        pair.gainTarget[lane + 1] = std::sqrt (p) * level (v);

        double s;
        if (params[392] >= 0.5f)
        {
            const int n = (int) ((u - 0.5f) * 96.0f);
            const float x = (float) -n / 12.0f - 4.0f * (t - 0.5f);
            s = (double) std::min (0.0019111279f * std::exp2 (x), 1.0f) * sampleRate;
        }
        else
            s = std::abs (2.0 * u - 1.0) * (u >= 0.5f ? t : 1.0f - t) * sampleRate * (params[385] >= 0.5f ? 0.1 : 1.0);
        double d = std::trunc (std::clamp (s, -1.0e9, 1.0e9));
        if (d < 2.0)
            d = 1.0;
        pair.delayTarget[band] = (float) d;

        const float f = params[386] * 0.95f;
        float feedback = f;
        if (params[393] >= 0.1f)
        {
            const int i = std::clamp ((int) (5.0f * f), 0, 4);
            const float w = 5.0f * f - (float) i;
            const float T = (1.0f - w) * kDecayTimes[i] + w * kDecayTimes[i + 1];
            const float L = std::max ((float) d, std::trunc (fs * 0.001f));
            feedback = T > 0.0f ? std::pow (0.1f, L / (fs * T)) : 0.0f;
        }
        pair.feedback[lane] = pair.feedback[lane + 1] = feedback;
    }
    dirty = false;
}

void Engine::reset() noexcept
{
    x1L = y1L = x1R = y1R = 0.0f;
    for (auto& p : pairs)
    {
        std::fill (p.line.begin(), p.line.end(), 0.0f);
        p.filters.convolvers[0].clear();
        p.filters.convolvers[1].clear();
    }
}

void Engine::process (float* left, float* right, int numSamples) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    if (dirty)
        updateBands();
    if (keepPitch && !crossfading && pending)
    {
        crossfading = true;
        pending = false;
        for (auto& p : pairs)
            for (int b = 0; b < 2; ++b)
            {
                p.delayNow[b] = p.delayTarget[b];
                p.taps[nextSet][b] = (int) p.delayTarget[b];
            }
        if (nextSet == 1)
        {
            nextSet = 0;
            fadeStep = -fadeRate;
        }
        else
        {
            fadeStep = fadeRate;
            nextSet = 1;
        }
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float L = left[i], R = right[i];
        float wetL = 0.0f, wetR = 0.0f;
        for (auto& p : pairs)
        {
            float lanes[4] = { L, R, L, R };
            p.filters.process (lanes, p.mode);
            float delayed[4];
            const float* line = p.line.data();
            for (int b = 0; b < 2; ++b)
            {
                auto frame = [&] (int offset) { return line + 4 * ((p.writePos - offset) & p.mask) + 2 * b; };
                if (keepPitch)
                {
                    const float* a = frame (p.taps[0][b]);
                    const float* c = frame (p.taps[1][b]);
                    for (int ch = 0; ch < 2; ++ch)
                        delayed[2 * b + ch] = fade == 1.0f ? a[ch] : (fade == 0.0f ? c[ch] : c[ch] * (1.0f - fade) + a[ch] * fade);
                }
                else
                {
                    p.delayNow[b] += (p.delayTarget[b] - p.delayNow[b]) * p.glideCoef;
                    const int di = (int) p.delayNow[b];
                    const float q = p.delayNow[b] - (float) di;
                    const float* a = frame (di);
                    const float* c = frame (di + 1);
                    for (int ch = 0; ch < 2; ++ch)
                        delayed[2 * b + ch] = (1.0f - q) * a[ch] + q * c[ch];
                }
            }
            float* write = p.line.data() + 4 * p.writePos;
            for (int lane = 0; lane < 4; ++lane)
            {
                const float fb = p.feedback[lane] * delayed[lane];
                write[lane] = (fb >= -1.0f ? (fb <= 1.0f ? fb : 1.0f) : -1.0f) + lanes[lane];
            }
            p.writePos = (p.writePos + 1) & p.mask;
            wetL += delayed[0] * p.gainNow[0] + delayed[2] * p.gainNow[2];
            wetR += delayed[1] * p.gainNow[1] + delayed[3] * p.gainNow[3];
            for (int lane = 0; lane < 4; ++lane)
                p.gainNow[lane] += (p.gainTarget[lane] - p.gainNow[lane]) * p.gainCoef[lane];
        }
        if (crossfading)
        {
            fade += fadeStep;
            if (fade < 0.0f || fade > 1.0f)
            {
                fade = fade < 0.0f ? 0.0f : 1.0f;
                crossfading = false;
            }
        }

        highPassNow += (params[391 + 3] - highPassNow) * paramCoef;
        if (highPassNow != highPassDesigned) // the glide settles, after which the design is kept
        {
            highPassDesigned = highPassNow;
            const double K = std::tan ((double) (10.0f * std::pow (10.0f, 2.0f * highPassNow) * piOverRate));
            highPassG = (float) (1.0 / (1.0 + K));
            highPassA = (float) ((1.0 - K) / (1.0 + K));
        }
        const float g = highPassG, a = highPassA;
        float yL = g * wetL - g * x1L + a * y1L;
        float yR = g * wetR - g * x1R + a * y1R;
        x1L = wetL;
        y1L = yL;
        x1R = wetR;
        y1R = yR;

        if (saturation == 3)
        {
            yL = yL >= -1.0f ? (yL <= 1.0f ? yL : 1.0f) : -1.0f;
            yR = yR >= -1.0f ? (yR <= 1.0f ? yR : 1.0f) : -1.0f;
        }
        else if (saturation == 2)
        {
            yL = std::tanh (yL);
            yR = std::tanh (yR);
        }
        else
        {
            auto compress = [this] (float& y, float& env)
            {
                const float m = std::abs (y);
                env += (m - env) * (env > m ? release : attack);
                if (env > 1.0f)
                    y /= env;
            };
            compress (yL, envL);
            compress (yR, envR);
        }

        dryL[(size_t) dryWrite] = L;
        dryR[(size_t) dryWrite] = R;
        int r = dryWrite - latency;
        while (r < 0)
            r += dryLength;
        if (++dryWrite >= dryLength)
            dryWrite = 0;
        mixNow += (params[391] - mixNow) * paramCoef;
        left[i] = dryL[(size_t) r] * (1.0f - mixNow) + yL * mixNow;
        right[i] = dryR[(size_t) r] * (1.0f - mixNow) + yR * mixNow;
    }
}
} // namespace kelv::mbdelay
