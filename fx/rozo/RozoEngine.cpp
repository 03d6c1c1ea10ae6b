#include "fx/rozo/RozoEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define KELV_ROZO_FTZ 1
#endif

namespace kelv::rozofx
{
namespace
{
constexpr double chainA[3] = { 0.039151597734460045, 0.3026468483284934, 0.6746159185469639 };
constexpr double chainB[3] = { 0.1473771136010466, 0.48246854276970014, 0.8830050257693731 };
constexpr double pi = 3.14159265358979323846;

/** Three first-order allpass sections: y = g (x - yPrevious) + xPrevious. */
double allpassChain (const double* g, double x, double* out, double* in) noexcept
{
    for (int s = 0; s < 3; ++s)
    {
        const double y = g[s] * (x - out[s]) + in[s];
        in[s] = x;
        out[s] = y;
        x = y;
    }
    return x;
}

template <typename Stage>
void flushStage (Stage& st) noexcept
{
    for (auto& ch : st.out)
        for (auto& chain : ch)
            for (auto& v : chain)
                if (std::abs (v) < 0x1p-24)
                    v = 0.0;
}

/** The ramp of one gain over n frames: returns the start value and step, stores the end value. */
struct Ramp
{
    float start, step;
};
Ramp ramp (float& g, float target, int n, float limit) noexcept
{
    Ramp r { g, 0.0f };
    const float d = (target - g) / (float) n;
    if (d == 0.0f)
        return r;
    r.step = d;
    g = target;
    if (std::abs (d) > limit)
    {
        r.step = std::copysign (limit, d);
        g = r.start + r.step * (float) n;
        if (std::abs (g) <= 5.9604641e-8f)
        {
            g = 0.0f;
            r.step = -r.start / (float) n;
        }
    }
    return r;
}

struct FlushToZero
{
#ifdef KELV_ROZO_FTZ
    unsigned saved = _mm_getcsr();
    FlushToZero() { _mm_setcsr (saved | 0x8040); }
    ~FlushToZero() { _mm_setcsr (saved); }
#endif
};
} // namespace

RozoEngine::RozoEngine()
{
    const size_t most = (size_t) 2048 << maxExponent;
    for (auto* v : { &scratchA, &scratchB, &accumulator, &bandOut })
        v->reserve (most);
    input.assign (1024, 0.0f);
    upStages.reserve (maxExponent);
    downStages.reserve (maxExponent);
    for (auto& band : glide)
        band[0] = 1.0, band[1] = 0.0, band[2] = 1.0;
    configure();
    clear();
}

void RozoEngine::prepare (double rate, bool quality)
{
    sampleRate = rate > 0.0 ? std::round (rate) : 44100.0;
    highQuality = quality;
    tailLength = (int) std::nearbyint (sampleRate / 5.0);
    configure();
    clear();
}

void RozoEngine::configure() noexcept
{
    exponent = highQuality ? 1 : std::max (state.oversample, 0);
    exponent = std::min (exponent, maxExponent);
    factor = 1 << exponent;
    maxStep = (float) (44100.0 / (double) ((int) sampleRate << exponent) * 0.001);
    upStages.assign ((size_t) exponent, HalfbandStage {});
    downStages.assign ((size_t) exponent, HalfbandStage {});
    const size_t size = (size_t) 2048 << std::max (exponent, 1);
    for (auto* v : { &scratchA, &scratchB, &accumulator, &bandOut })
        v->assign (size, 0.0f); // within the capacity reserved at construction
    std::fill (input.begin(), input.end(), 0.0f);

    const float a = (float) state.bandwidth / 100.0f;
    bandNorm = 0.70794576f / a;
    const int R = (int) sampleRate * factor;
    for (int i = 0; i < 31; ++i)
    {
        auto& band = bands[i];
        band.centre = (float) (20.0 * std::pow (2.0, i / 3.0));
        band.disabled = band.centre >= (float) R * 0.5f;
        if (band.disabled)
            continue;
        band.doubleRate = band.centre > (float) (factor * 22100) * 0.5f;
        const double fd = band.doubleRate ? band.centre * 0.5 : band.centre;
        const long double w0 = 2.0L * (long double) pi * fd / R;
        const double s = (double) std::sin (w0), k = (double) std::cos (w0);
        const double x = (double) w0 * (a / 3.0) * (std::log (2.0) / 2.0) / s;
        const double sinhX = std::abs (x) <= 1e-12 ? 0.0 : (std::exp (x) - std::exp (-x)) / 2.0;
        const double alpha = s * sinhX, o = 1.0 / (1.0 + alpha);
        band.b0 = alpha * o;
        band.b2 = -alpha * o;
        band.a1 = -2.0 * k * o;
        band.a2 = (1.0 - alpha) * o;
    }
    recomputeCurve();
}

void RozoEngine::recomputeCurve() noexcept
{
    computeTargets (state, targets);
    volumeTarget = volumeGain (state.volume);
    const double x = std::abs (state.smoothness) / 1024.0;
    const double S = samplesPerTick > 0.0 ? samplesPerTick : 196.875;
    const double T = (std::exp (x * std::log (11.0)) - 1.0) * 40000.0 / S;
    glideActive = T > 0.0;
    glideCoef = glideActive ? std::exp (-std::log (100.0) / std::max (T, 1.0)) : 0.0;
}

void RozoEngine::clear() noexcept
{
    for (auto& band : bands)
    {
        for (int ch = 0; ch < 2; ++ch)
            band.x1[ch] = band.x2[ch] = band.y1[ch] = band.y2[ch] = 0.0;
        band.rampLeft = band.rampRight = 0.0f;
    }
    for (auto& st : upStages)
        st = {};
    for (auto& st : downStages)
        st = {};
    volumeCurrent = 0.0f;
    jumpGains = false;
    silenceCountdown = 0;
}

void RozoEngine::snapGlide() noexcept
{
    // The accumulators snap too: otherwise the first glide step would pull the values back
    // towards whatever the accumulators held before.
    std::memcpy (current, targets, sizeof (current));
    for (int b = 0; b < 31; ++b)
        for (int c = 0; c < 3; ++c)
            glide[b][c] = targets[b][c];
}

void RozoEngine::applyScalars (const RozoState& n) noexcept
{
    const bool reconfigure = n.bandwidth != state.bandwidth || n.oversample != state.oversample;
    state.volume = n.volume, state.bandShift = n.bandShift, state.bandMix = n.bandMix, state.morph = n.morph;
    state.smoothness = n.smoothness, state.oversample = n.oversample, state.bandwidth = n.bandwidth;
    state.sendOnly = n.sendOnly, state.addMode = n.addMode;
    if (! reconfigure)
    {
        recomputeCurve();
        return;
    }
    HalfbandStage savedUp[maxExponent], savedDown[maxExponent];
    const size_t savedCount = upStages.size();
    std::copy (upStages.begin(), upStages.end(), savedUp);
    std::copy (downStages.begin(), downStages.end(), savedDown);
    configure();
    for (size_t i = 0; i < std::min (savedCount, upStages.size()); ++i)
    {
        upStages[i] = savedUp[i];
        downStages[i] = savedDown[i];
    }
}

void RozoEngine::applyBandData (const RozoState& n) noexcept
{
    std::memcpy (state.bands, n.bands, sizeof (state.bands));
    std::memcpy (state.banks, n.banks, sizeof (state.banks));
    recomputeCurve();
}

void RozoEngine::setTempo (double spt) noexcept
{
    if (spt == samplesPerTick)
        return;
    if (spt <= 0.0 || samplesPerTick <= 0.0)
        tickCountdown = 0.0;
    samplesPerTick = spt;
    recomputeCurve();
}

void RozoEngine::glideStep() noexcept
{
    for (int b = 0; b < 31; ++b)
        for (int c = 0; c < 3; ++c)
        {
            if (glideActive)
            {
                glide[b][c] = targets[b][c] + (glide[b][c] - targets[b][c]) * glideCoef;
                current[b][c] = (float) glide[b][c];
            }
            else
                current[b][c] = targets[b][c];
        }
}

void RozoEngine::process (float* left, float* right, int numSamples) noexcept
{
    const FlushToZero ftz;
    for (int start = 0; start < numSamples;)
    {
        int length = std::min (512, numSamples - start);
        if (samplesPerTick > 0.0)
        {
            double q;
            if (tickCountdown <= 0.0)
            {
                glideStep();
                q = samplesPerTick + tickCountdown;
            }
            else
                q = tickCountdown;
            length = std::min (length, std::max ((int) std::ceil (q), 1));
            tickCountdown = q - length;
        }
        for (int i = 0; i < length; ++i)
        {
            input[(size_t) (2 * i)] = left[start + i];
            input[(size_t) (2 * i + 1)] = right[start + i];
        }
        renderChunk (input.data(), length);
        for (int i = 0; i < length; ++i)
        {
            left[start + i] = input[(size_t) (2 * i)];
            right[start + i] = input[(size_t) (2 * i + 1)];
        }
        start += length;
    }
}

void RozoEngine::filterBand (Band& band, const float* in, int frames) noexcept
{
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            const double x = in[2 * i + ch];
            const double y = band.b0 * x + band.b2 * band.x2[ch] - band.a1 * band.y1[ch] - band.a2 * band.y2[ch];
            band.x2[ch] = band.x1[ch];
            band.x1[ch] = x;
            band.y2[ch] = band.y1[ch];
            band.y1[ch] = y;
            bandOut[(size_t) (2 * i + ch)] = (float) y;
        }
}

void RozoEngine::renderChunk (float* frames, int n) noexcept
{
    bool loud = false;
    for (int i = 0; i < 2 * n && ! loud; ++i)
        loud = std::abs (frames[i]) >= 1e-6f;
    silenceCountdown = loud ? tailLength : silenceCountdown - n;
    if (silenceCountdown <= -n)
    {
        jumpGains = true;
        return;
    }

    // Up-sampling.
    const float* bandInput = frames;
    int N = n;
    const bool oversampling = state.oversample > 0 && exponent > 0;
    if (oversampling)
    {
        std::vector<float>* target = &scratchA;
        for (int s = (int) upStages.size() - 1; s >= 0; --s)
        {
            auto& st = upStages[(size_t) s];
            float* out = target->data();
            for (int i = 0; i < N; ++i)
                for (int ch = 0; ch < 2; ++ch)
                {
                    const double x = bandInput[2 * i + ch];
                    out[4 * i + ch] = (float) allpassChain (chainA, x, st.out[ch][0], st.in[ch][0]);
                    out[4 * i + 2 + ch] = (float) allpassChain (chainB, x, st.out[ch][1], st.in[ch][1]);
                }
            flushStage (st);
            bandInput = out;
            N *= 2;
            target = target == &scratchA ? &scratchB : &scratchA;
        }
    }

    float* acc = accumulator.data();
    if (state.addMode)
        std::copy (bandInput, bandInput + 2 * N, acc);
    else
        std::fill (acc, acc + 2 * N, 0.0f);

    for (int b = 0; b < 31; ++b)
    {
        auto& band = bands[b];
        if ((state.bands[b][0].mode == 1 && state.bands[b][1].mode == 1) || band.disabled)
            continue;
        if (band.doubleRate)
        {
            // Each frame twice, filtered in place, then the mean of each pair.
            float* twice = bandOut.data();
            for (int i = N - 1; i >= 0; --i)
                for (int ch = 0; ch < 2; ++ch)
                    twice[4 * i + ch] = twice[4 * i + 2 + ch] = bandInput[2 * i + ch];
            filterBand (band, twice, 2 * N);
            for (int i = 0; i < N; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    bandOut[(size_t) (2 * i + ch)] = (bandOut[(size_t) (4 * i + ch)] + bandOut[(size_t) (4 * i + 2 + ch)]) * 0.5f;
        }
        else
            filterBand (band, bandInput, N);

        if (state.bands[b][0].mode == 1 || state.sendOnly)
            continue;
        const double G = (double) current[b][0] * bandNorm, p = current[b][1];
        float gl, gr;
        if (! std::signbit (p))
            gl = (float) ((1.0 - p) * G), gr = (float) G;
        else
            gl = (float) G, gr = (float) ((1.0 + p) * G);
        if (state.addMode)
            gl -= bandNorm, gr -= bandNorm;
        if (jumpGains)
            band.rampLeft = gl, band.rampRight = gr;
        const Ramp rl = ramp (band.rampLeft, gl, N, maxStep), rr = ramp (band.rampRight, gr, N, maxStep);
        const float* bo = bandOut.data();
        if (rl.step == 0.0f && rr.step == 0.0f)
        {
            if (rl.start == 0.0f && rr.start == 0.0f)
                continue;
            for (int i = 0; i < N; ++i)
            {
                acc[2 * i] += rl.start * bo[2 * i];
                acc[2 * i + 1] += rr.start * bo[2 * i + 1];
            }
        }
        else
            for (int i = 0; i < N; ++i)
            {
                acc[2 * i] += (rl.start + (float) i * rl.step) * bo[2 * i];
                acc[2 * i + 1] += (rr.start + (float) i * rr.step) * bo[2 * i + 1];
            }
    }

    if (! state.sendOnly)
    {
        if (oversampling)
        {
            for (int s = (int) downStages.size() - 1; s >= 0; --s)
            {
                auto& st = downStages[(size_t) s];
                float* out = s == 0 ? frames : acc;
                const int half = N / 2;
                for (int i = 0; i < half; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        const double even = allpassChain (chainB, acc[4 * i + ch], st.out[ch][1], st.in[ch][1]);
                        const double odd = allpassChain (chainA, acc[4 * i + 2 + ch], st.out[ch][0], st.in[ch][0]);
                        out[2 * i + ch] = (float) (0.5 * (even + odd));
                    }
                flushStage (st);
                N = half;
            }
        }
        else
            std::copy (acc, acc + 2 * N, frames);
    }

    if (jumpGains)
    {
        volumeCurrent = volumeTarget;
        jumpGains = false;
    }
    const Ramp v = ramp (volumeCurrent, volumeTarget, n, maxStep / (float) factor);
    if (v.step != 0.0f)
        for (int i = 0; i < n; ++i)
        {
            const float g = v.start + (float) i * v.step;
            frames[2 * i] *= g;
            frames[2 * i + 1] *= g;
        }
    else if (v.start == 0.0f)
        std::fill (frames, frames + 2 * n, 0.0f);
    else if (v.start != 1.0f)
        for (int i = 0; i < 2 * n; ++i)
            frames[i] *= v.start;
}
} // namespace kelv::rozofx
