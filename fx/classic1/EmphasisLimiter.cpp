#include "fx/classic1/EmphasisLimiter.h"

#include "fx/dsp/ClassicMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace kelv::emphasis
{
namespace
{
constexpr float dbToGain = 0.115129255f; // ln 10 / 20
constexpr float highestCeiling = 0.99966854f;
constexpr float attackScale[10] = { 3.0f, 2.0f, 1.5f, 1.25f, 1.125f, 1.0625f, 1.03125f, 1.01562f, 1.00781f, 1.00391f };
constexpr float midSideTimes[10] = { 0.032f, 0.016f, 0.008f, 0.004f, 0.002f, 0.001f, 0.0005f, 0.00025f, 0.000125f, 0.0f };

float nearest (float v) noexcept { return std::round (v); }

/** The rational tanh approximation of the spectral analysis. */
float softLimit (float x) noexcept
{
    const float x2 = x * x;
    return x * (((x2 + 378.0f) * x2 + 17325.0f) * x2 + 135135.0f) / (((28.0f * x2 + 3150.0f) * x2 + 62370.0f) * x2 + 135135.0f);
}

/** The peak-stage window of a hardness: 32 ms halved per step. */
float windowOf (float hardness) noexcept { return 0.032f * dsp::powf (2.0f, -hardness); }
} // namespace

Limiter::Limiter()
{
    params[7] = params[8] = 1.0f;
    params[11] = 2.0f;
    params[12] = 7.0f;
    params[26] = params[27] = 1.0f;
    for (auto& c : channels)
        c.truePeak.buildKernel();
}

void Limiter::reserve (int size)
{
    const auto bs = (size_t) std::max (size, 1);
    for (auto& c : channels)
    {
        for (auto* v : { &c.x, &c.dry, &c.ref, &c.gain, &c.level, &c.analysis })
            v->assign (bs, 0.0f);
        c.over.assign (16 * bs, 0.0f);
        c.overGain.assign (16 * bs, 0.0f);
        c.lookahead.allocate();
        c.peakDelay.allocate();
        c.msDelay.allocate();
        c.finalDelay.allocate();
        c.dryDelay.allocate();
    }
    sharedGain.assign (bs, 0.0f);
    scratch.assign (16 * bs, 0.0f);
    truePeakScratch.assign (4 * bs, 0.0f);
}

void Limiter::configure (float fs, int newBlockSize)
{
    blockSize = std::max (newBlockSize, 1);
    reserve (blockSize);

    sampleRate = fs;
    invSampleRate = 1.0f / fs;
    const float oversampled = (float) std::max (1, factor) * fs;
    for (auto& c : channels)
    {
        c.levelling.setRate (fs);
        c.levelling.setOrder (1);
        c.levelling.setRate (fs);
        c.peakStage.setRate (oversampled);
        c.msStage.setRate (fs);
        c.finalStage.setRate (fs);
        c.lookahead.setRate (fs);
        c.peakDelay.setRate (oversampled);
        c.msDelay.setRate (fs);
        c.finalDelay.setRate (fs);
        c.dryDelay.setRate (fs);

        c.lookahead.setDelaySamples (std::round (0.05 * fs));
        c.msStage.setTimes (0.008f, 0.008f, 0.008f);
        c.msStage.setRate (fs);
        c.msDelay.setTime (0.008f);
        c.msDelay.setRate (fs);
        c.finalStage.setTimes (0.004f, 0.004f, 0.004f);
        c.finalStage.setRate (fs);
        c.finalDelay.setTime (0.004f);
        c.finalDelay.setRate (fs);

        const std::pair<OnePole*, float> cutoffs[] = { { &c.dcLowpass, 5.0f },  { &c.analysisLowpass, 320.0f }, { &c.lowPower, 5.0f },
                                                       { &c.highPower, 5.0f }, { &c.refPower, 0.125f },       { &c.outPower, 0.125f } };
        for (auto [pole, hz] : cutoffs)
        {
            pole->setRate (fs);
            pole->setCutoff (hz);
        }
    }
    const std::pair<OnePole*, float> shared[] = { { &fade1, 100.0f },           { &fade2, 100.0f },          { &bypassSmoother, 20.0f },
                                                  { &inputGainSmoother, 20.0f }, { &ceilingSmoother, 20.0f }, { &releaseSmoother, 1000.0f } };
    for (auto [pole, hz] : shared)
    {
        pole->setRate (fs);
        pole->setCutoff (hz);
    }
    tiltSmoother.setCoefficient (std::exp (-6.283185307179586 / (fs * 0.05)));
    configured = true;
    applyAll();
}

void Limiter::applyAll() noexcept
{
    for (int i = 0; i <= 12; ++i)
        apply (i, params[(size_t) i]);
    for (int i : { 25, 27, 26 })
        apply (i, params[(size_t) i]);
}

void Limiter::setParameter (int index, float value) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    apply (index, value);
}

void Limiter::updateLatency() noexcept
{
    latencySamples = latency();
    for (auto& c : channels)
    {
        c.dryDelay.setDelay ((std::uint64_t) latencySamples);
        c.dryDelay.setTime ((float) latencySamples / sampleRate);
    }
}

template <typename Action>
void Limiter::restartGated (Action&& action) noexcept
{
    if (ready)
    {
        action();
        updateLatency();
        running = true;
    }
    else
    {
        pending = true;
        running = false;
    }
}

void Limiter::applyCeiling() noexcept
{
    if (params[1] <= 0.5f)
        ceilingLin = std::min (dsp::expf (params[9] * dbToGain), highestCeiling);
    else
        ceilingLin = params[10] < 0.5f ? invInputGain : 1.0f;
}

void Limiter::apply (int index, float v) noexcept
{
    const auto eachLevelling = [this] (auto&& fn) {
        for (auto& c : channels)
            fn (c.levelling);
    };
    switch (index)
    {
        case 0: params[0] = v; break;
        case 1:
            params[1] = nearest (v);
            restartGated ([this] {
                deltaActive = params[1];
                applyCeiling();
            });
            break;
        case 2:
        {
            params[2] = nearest (v);
            const int order = (int) params[2] + 1;
            eachLevelling ([order] (LevellingStage& l) { l.setOrder (order); });
            apply (8, params[8]);
            apply (26, params[26]);
            break;
        }
        case 3:
            params[3] = v;
            restartGated ([this, v] { truePeakActive = v; });
            break;
        case 4:
            params[4] = v;
            restartGated ([this, v] {
                midSideActive = v;
                const float u = v <= 0.5f ? 0.008f : midSideTimes[std::clamp ((int) params[12], 2, 9)];
                for (auto& c : channels)
                {
                    c.msStage.setTimes (u, u, u);
                    c.msStage.setRate (sampleRate);
                    c.msDelay.setTime (u);
                    c.msDelay.setRate (sampleRate);
                }
            });
            break;
        case 5:
            params[5] = nearest (v);
            adaptive = params[5] > 1.0f ? 0 : 1;
            apply (8, params[8]);
            apply (6, params[6]);
            break;
        case 6:
            params[6] = v;
            inputGainLin = dsp::expf (v * dbToGain);
            invInputGain = 1.0f / inputGainLin;
            eachLevelling ([v] (LevellingStage& l) { l.setInputGain (v, dsp::expf (-v * dbToGain)); });
            apply (9, params[9]);
            break;
        case 7: params[7] = v; break;
        case 8:
            params[8] = v;
            switch ((int) params[5])
            {
                case 0:
                    kneeSlope = 1.0f;
                    kneeThreshold = (inputGainLin - 1.0f) * kneeSlope + 1.0f;
                    apply (20, 1.0f);
                    eachLevelling ([] (LevellingStage& l) { l.setRecoveryScale (1.0f); }); // multipliers 0.15 and 0.6
                    break;
                case 1:
                    apply (22, v);
                    apply (20, 0.0f);
                    apply (19, 1.0f);
                    break;
                case 2:
                    apply (22, 0.0f);
                    apply (20, v);
                    apply (19, v);
                    break;
                default:
                    apply (22, v);
                    apply (20, 0.0f);
                    apply (19, v);
                    break;
            }
            break;
        case 9:
            params[9] = v;
            applyCeiling();
            break;
        case 10:
            params[10] = nearest (v);
            applyCeiling();
            break;
        case 11:
            params[11] = nearest (v);
            restartGated ([this] {
                factor = 1 << std::clamp ((int) params[11], 0, 4);
                const float rate = std::max ((float) factor * sampleRate, 44100.0f);
                for (auto& c : channels)
                {
                    c.peakStage.setRate (rate);
                    c.peakDelay.setRate (rate);
                }
            });
            break;
        case 12:
        {
            params[12] = nearest (v);
            const int h = std::clamp ((int) params[12], 0, 9);
            const float g = windowOf (params[12]), m = std::min (g, 0.008f);
            const auto e = (double) wholeSamples (g, sampleRate), f = (double) wholeSamples (0.05, sampleRate);
            for (auto& c : channels)
            {
                c.lookahead.setDelaySamples (f - e);
                const float rate = c.peakStage.rate();
                c.peakStage.setTimes (attackScale[h] * g, g, g);
                c.peakStage.setRate (rate);
                c.peakDelay.setDelaySamples (e * factor);
                c.msStage.setTimes (m, m, m);
                c.msStage.setRate (sampleRate);
                c.msDelay.setTime (m);
                c.msDelay.setDelay ((std::uint64_t) (m * sampleRate));
            }
            updateLatency();
            break;
        }
        case 19:
        {
            float j = 1.0f - v;
            if (params[5] != 0.0f && params[5] != 1.0f)
                j *= j;
            const float scale = 2.5f * j * j + 1.0f;
            eachLevelling ([scale] (LevellingStage& l) { l.setRecoveryScale (scale); });
            break;
        }
        case 20:
        {
            static constexpr float orderTerm[4] = { 1.0f, 0.41421357f, 0.25992104f, 0.18920712f };
            const float term = orderTerm[std::clamp ((int) params[2], 0, 3)];
            releaseBase = term * 10.0f * (dsp::powf (10.0f, 0.8f * v + 0.2f) - 1.0f) / 9.0f + 0.05f;
            const float t = releaseBase;
            eachLevelling ([t] (LevellingStage& l) { l.setAttackTime (t); });
            break;
        }
        case 22:
            kneeSlope = 1.0f - 0.41703239f * dsp::logf (10.0f * v + 1.0f);
            kneeThreshold = (inputGainLin - 1.0f) * kneeSlope + 1.0f;
            break;
        case 25:
            params[25] = v;
            restartGated ([this, v] { loudnessCompActive = v; });
            break;
        case 26:
            params[26] = v > 0.5f ? 1.0f : 0.0f;
            restartGated ([this, &eachLevelling] {
                instantRecoveryActive = params[26];
                const float recovery = 10.0f / (params[2] + 1.0f);
                const bool instant = instantRecoveryActive != 0.0f;
                eachLevelling ([recovery] (LevellingStage& l) { l.setRecoveryMultiplier (recovery); });
                apply (8, params[8]);
                eachLevelling ([instant] (LevellingStage& l) { l.setInstant (instant); });
            });
            break;
        case 27: params[27] = v > 0.5f ? 1.0f : 0.0f; break;
        default: break;
    }
}

std::int64_t Limiter::latency() const noexcept
{
    const auto& c = channels[0];
    const std::int64_t a = (loudnessCompActive == 0.0f || instantRecoveryActive == 1.0f) ? (std::int64_t) c.lookahead.targetDelay() : 0;
    const std::int64_t b = midSideActive == 1.0f ? (std::int64_t) c.msDelay.delaySamples() : 0;
    const std::int64_t p = (std::int64_t) c.peakDelay.targetDelay() / std::max (1, factor);
    const auto d = (std::int64_t) c.finalDelay.delaySamples();
    return a + b + p + d;
}

int latencyFromParams (float fs, const float* p) noexcept
{
    const bool instant = p[26] > 0.5f;
    const int factor = 1 << std::clamp ((int) std::round (p[11]), 0, 4);
    const float g = windowOf (p[12]), m = std::min (g, 0.008f);
    const auto e = (std::int64_t) wholeSamples (g, fs), f = (std::int64_t) wholeSamples (0.05, fs);
    const std::int64_t a = (p[25] == 0.0f || instant) ? f - e : 0;
    const std::int64_t peak = (e * factor) / factor;
    const std::int64_t b = p[4] == 1.0f ? (std::int64_t) (m * fs) : 0;
    const auto d = (std::int64_t) wholeSamples (0.004, fs);
    return (int) (a + b + peak + d);
}

void Limiter::clearState() noexcept
{
    for (auto& c : channels)
    {
        c.lookahead.clear();
        c.peakDelay.clear();
        c.msDelay.clear();
        c.finalDelay.clear();
        c.dryDelay.clear();
        c.upsampler.clear();
        c.downsampler.clear();
        c.dryUpsampler.clear();
        c.dryDownsampler.clear();
    }
}

void Limiter::process (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    if (n < 1)
        return;
    if (! configured)
    {
        std::fill (outL, outL + n, 0.0f);
        std::fill (outR, outR + n, 0.0f);
        return;
    }
    const juce::ScopedNoDenormals noDenormals;
    for (int start = 0; start < n; start += blockSize)
    {
        const int count = std::min (blockSize, n - start);
        processChunk (inL + start, inR + start, outL + start, outR + start, count);
    }
}

void Limiter::analyse (int n) noexcept
{
    const float br = params[5] == 0.0f ? 10.0f : 40.0f;
    const float tmin = instantRecoveryActive != 0.0f ? 0.05f : 0.5f;
    const bool both = channels[0].peakStage.overFraction() > 0.9f && channels[1].peakStage.overFraction() > 0.9f;
    for (auto& c : channels)
        for (int i = 0; i < n; ++i)
        {
            const float x = c.x[(size_t) i];
            const float lp = c.analysisLowpass.lowpass (x), h = x - lp;
            const float pl = c.lowPower.lowpass (lp * lp), ph = c.highPower.lowpass (h * h);
            const float ratio = std::sqrt (pl) / std::max (std::sqrt (ph), gainFloor);
            c.analysis[(size_t) i] = softLimit ((1.0f - softLimit (ratio)) * br);
        }
    float v = 1.0f, tr = releaseBase, tilt = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        v = std::min (channels[0].analysis[(size_t) i], channels[1].analysis[(size_t) i]);
        const float target = both ? std::max (std::sqrt (v) * releaseBase, tmin) : releaseBase;
        tr = releaseSmoother.lowpass (target);
        tilt = tiltSmoother.lowpass (both ? std::max (v, 1e-6f) : 1.0f);
    }
    float arg;
    if (params[5] == 0.0f)
    {
        for (auto& c : channels)
            c.levelling.setAttackTime (tr);
        arg = std::sqrt (std::sqrt (v) * std::min ((24.0f - params[6]) / 24.0f, 1.0f));
    }
    else
        arg = std::sqrt (std::sqrt (std::max (tilt, 0.0f)));
    apply (22, arg);
}

void Limiter::processChunk (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    auto& left = channels[0];
    auto& right = channels[1];
    const auto un = (size_t) n;
    std::copy (inL, inL + n, left.x.begin());
    std::copy (inR, inR + n, right.x.begin());

    if (params[27] != 0.0f)
        for (auto& c : channels)
            for (size_t i = 0; i < un; ++i)
                c.x[i] = c.dcLowpass.dcBlock (c.x[i]);

    if (adaptive == 1)
        analyse (n);

    for (auto& c : channels)
    {
        c.dryDelay.process (c.x.data(), c.dry.data(), n);
        if (factor > 1 && params[1] > 0.0f)
        {
            c.dryUpsampler.upsample (c.dry.data(), c.over.data(), n, factor, scratch.data());
            c.dryDownsampler.downsample (c.over.data(), c.dry.data(), n, factor, scratch.data());
        }
        std::copy (c.x.begin(), c.x.begin() + n, c.ref.begin());
    }

    // Input stage and detector.
    const bool midSide = midSideActive > 0.5f;
    const float gainTarget = midSide ? 0.5f * inputGainLin : inputGainLin;
    for (size_t i = 0; i < un; ++i)
    {
        const float g = inputGainSmoother.lowpass (gainTarget);
        const float xl = left.x[i], xr = right.x[i];
        left.x[i] = midSide ? g * (xl + xr) : g * xl;
        right.x[i] = midSide ? g * (xl - xr) : g * xr;
        float dl = std::abs (left.x[i]), dr = std::abs (right.x[i]);
        const float m = std::max (dl, dr);
        dl += (m - dl) * params[7];
        dr += (m - dr) * params[7];
        if (dl > kneeThreshold)
            dl = kneeThreshold + (dl - kneeThreshold) * kneeSlope;
        if (dr > kneeThreshold)
            dr = kneeThreshold + (dr - kneeThreshold) * kneeSlope;
        left.level[i] = dl;
        right.level[i] = dr;
    }

    const bool useLookahead = loudnessCompActive == 0.0f || instantRecoveryActive != 0.0f;
    for (auto& c : channels)
    {
        c.levelling.process (c.level.data(), n);
        if (useLookahead)
            c.lookahead.process (c.x.data(), c.x.data(), n);
        for (size_t i = 0; i < un; ++i)
            c.x[i] *= c.level[i];
        if (factor <= 1)
        {
            for (size_t i = 0; i < un; ++i)
                c.gain[i] = std::abs (c.x[i]);
            c.peakStage.process (c.gain.data(), c.gain.data(), n);
            c.peakDelay.process (c.x.data(), c.x.data(), n);
            for (size_t i = 0; i < un; ++i)
                c.x[i] *= c.gain[i];
        }
        else
        {
            const int m = n * factor;
            c.upsampler.upsample (c.x.data(), c.over.data(), n, factor, scratch.data());
            for (int i = 0; i < m; ++i)
                c.overGain[(size_t) i] = std::abs (c.over[(size_t) i]);
            c.peakStage.process (c.overGain.data(), c.overGain.data(), m);
            c.peakDelay.process (c.over.data(), c.over.data(), m);
            for (int i = 0; i < m; ++i)
                c.over[(size_t) i] *= c.overGain[(size_t) i];
            c.downsampler.downsample (c.over.data(), c.x.data(), n, factor, scratch.data());
        }
    }

    if (midSide)
        for (size_t i = 0; i < un; ++i)
        {
            const float l = left.x[i], r = right.x[i];
            left.x[i] = l + r;
            right.x[i] = l - r;
        }

    const bool truePeak = std::abs (truePeakActive - 1.0f) < 1.19e-7f;
    for (auto& c : channels)
    {
        if (midSideActive == 1.0f)
        {
            for (size_t i = 0; i < un; ++i)
                c.gain[i] = std::abs (c.x[i]);
            c.msStage.process (c.gain.data(), c.gain.data(), n);
            c.msDelay.process (c.x.data(), c.x.data(), n);
            for (size_t i = 0; i < un; ++i)
                c.x[i] *= c.gain[i];
        }
        if (truePeak)
            c.truePeak.process (c.x.data(), c.gain.data(), truePeakScratch.data(), n);
        else
            for (size_t i = 0; i < un; ++i)
                c.gain[i] = std::abs (c.x[i]);
        c.finalStage.process (c.gain.data(), c.gain.data(), n);
        c.finalDelay.process (c.x.data(), c.x.data(), n);
        for (size_t i = 0; i < un; ++i)
            c.x[i] *= c.gain[i];
    }

    for (size_t i = 0; i < un; ++i)
        sharedGain[i] = ceilingSmoother.lowpass (ceilingLin);
    for (auto& c : channels)
        for (size_t i = 0; i < un; ++i)
            c.x[i] *= sharedGain[i];

    if (params[10] > 0.5f)
        for (auto& c : channels)
            for (size_t i = 0; i < un; ++i)
            {
                const float pr = c.refPower.lowpass (c.ref[i] * c.ref[i]), po = c.outPower.lowpass (c.x[i] * c.x[i]);
                const float q = std::sqrt (pr) / std::sqrt (po);
                c.x[i] *= std::isnan (q) ? 2.0f : std::min (q, 2.0f);
            }

    if (std::abs (deltaActive - 1.0f) < 1.19e-7f)
        for (auto& c : channels)
            for (size_t i = 0; i < un; ++i)
                c.x[i] = c.dry[i] - c.x[i];

    const bool bypassed = params[0] > 0.5f;
    for (size_t i = 0; i < un; ++i)
    {
        const float b = bypassSmoother.lowpass (bypassed ? 1.0f : 0.0f);
        float l = left.x[i] + (left.dry[i] - left.x[i]) * b;
        float r = right.x[i] + (right.dry[i] - right.x[i]) * b;
        if (! bypassed)
        {
            muteCounter = (muteCounter + 1) * (running ? 1u : 0u);
            const float t = (double) muteCounter >= 0.1 * sampleRate ? 1.0f : 0.0f;
            const float f = fade2.lowpass (fade1.lowpass (t));
            l *= f;
            r *= f;
        }
        outL[i] = l;
        outR[i] = r;
    }

    ready = fade2.value() < 1.19e-7f;
    if (pending && ready)
    {
        clearState();
        applyAll();
        pending = false;
    }
}
} // namespace kelv::emphasis
