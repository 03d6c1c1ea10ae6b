#include "fx/blocks/RackUnits.h"

#include <algorithm>
#include <cmath>

namespace kelv::hlfx
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr float tiny = 5.9604644775390625e-08f;
constexpr double twoTo31 = 2147483648.0;
constexpr double spreadTable[20] = { 0.967, 1.039, 1.021, 0.1013, 0.977, 1.033, 0.997, 0.971, 1.061, 0.947,
                                     1.031, 0.1009, 1.063, 0.953, 0.991, 1.049, 0.983, 1.051, 1.019, 1.069 };

double nint (double v) noexcept { return std::nearbyint (v); }

/** One-pole coefficient of a cut-off in units of 100 Hz: 1 (no filtering) for 0. */
float cutCoefficient (float hundreds, int rate) noexcept
{
    if (hundreds == 0.0f)
        return 1.0f;
    const double v = 2.0 - std::cos (2.0 * pi * 100.0 * std::min ((double) hundreds, rate / 2.0) / rate);
    return (float) (std::sqrt (v * v - 1.0) - v + 1.0);
}
} // namespace

//==============================================================================
template <bool Add>
void GainRamp::run (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    if (std::abs (targetL - currentL) < tiny && std::abs (targetR - currentR) < tiny)
    {
        currentL = targetL;
        currentR = targetR;
        if (Add && targetL == 0.0f && targetR == 0.0f)
            return;
        for (int i = 0; i < n; ++i)
        {
            const float l = targetL * inL[i], r = targetR * inR[i];
            outL[i] = Add ? outL[i] + l : l;
            outR[i] = Add ? outR[i] + r : r;
        }
        return;
    }
    float eL = currentL - targetL, eR = currentR - targetR;
    for (int i = 0; i < n; ++i)
    {
        eL *= k;
        eR *= k;
        const float l = (targetL + eL) * inL[i], r = (targetR + eR) * inR[i];
        outL[i] = Add ? outL[i] + l : l;
        outR[i] = Add ? outR[i] + r : r;
    }
    currentL = targetL + eL;
    currentR = targetR + eR;
}

void GainRamp::apply (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept { run<false> (inL, inR, outL, outR, n); }
void GainRamp::accumulate (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept { run<true> (inL, inR, outL, outR, n); }

//==============================================================================
void Chorus::build (int voices, float depth, float rate, float delay, float variation, float pan, float dryGain, float wetGain, double sampleRate)
{
    const int v = std::max (voices, 1);
    const double g = 44100.0 / sampleRate;
    const double e1 = std::pow (11.0, depth), f1 = std::pow (101.0, 1.0 - rate), e2 = std::pow (11.0, delay);
    const double h = (std::pow (1001.0, variation) - 1.0) / 1000.0;
    const double f = twoTo31 / ((f1 - 1.0) * 75000.0 + 50000.0) * 500.0;
    const double m = (e1 - 1.0) * 109.25, o = f / (10.0 + m) * (1.0 - h), t = (e2 - 1.0) * 441.0, u = t * (1.0 - h);

    voiceList.assign ((size_t) (2 * v), {});
    double largest = 0.0, sum = 0.0;
    for (int i = 0; i < 2 * v; ++i)
    {
        auto& voice = voiceList[(size_t) i];
        const bool right = i >= v;
        voice.side = right ? 1 : 0;
        const double a = right ? 1.0 - (double) (2 * v - 1 - i) / v : 1.0 - (double) i / v;
        const double b = a * pan;
        voice.leftGain = right ? (float) b : 1.0f;
        voice.rightGain = right ? 1.0f : (float) b;
        const double r = spreadTable[i % 20], spread = r * r * h + (1.0 - h);
        const double swing = (a * m + 10.0) / g, k = std::sqrt (4.0 * swing);
        voice.amplitude = (float) k;
        voice.halfAmplitude = (float) (k / 2.0);
        voice.scale = (float) (k / twoTo31);
        voice.centre = (float) (std::max ((a * t * spread * h + u) / g, 8.0) + swing);
        voice.phase = (std::uint32_t) (std::int64_t) (nint (h * a * twoTo31 / 256.0) * 256.0) + (right ? 0x80000000u : 0u);
        voice.increment = (std::uint32_t) (std::int64_t) nint ((spread * f / (a * m + 10.0) * h + o) * g);
        largest = std::max (largest, swing + voice.centre);
        sum += 1.0 + std::abs (b);
    }
    const auto s = (float) ((1.0 - (std::pow (1001.0, 1.0 - 1.0 / sum) - 1.0) / 1000.0) * wetGain);
    for (auto& voice : voiceList)
    {
        voice.leftGain *= s;
        voice.rightGain *= s;
    }
    dry = dryGain;
    maxDelay = (std::int32_t) nint (largest) + 8;
    int size = 1;
    while (size < (int) nint (largest) + 528)
        size <<= 1;
    ringL.assign ((size_t) size, 0.0f);
    ringR.assign ((size_t) size, 0.0f);
    mask = size - 1;
    position = 0;
}

void Chorus::process (const float* inL, const float* inR, float* wetL, float* wetR, int n) noexcept
{
    // The rings keep 528 samples beyond the longest delay, so chunks of up to 512 never overwrite
    // what they still have to read.
    for (int start = 0; start < n; start += 512)
        processChunk (inL + start, inR + start, wetL + start, wetR + start, std::min (512, n - start));
}

void Chorus::processChunk (const float* inL, const float* inR, float* wetL, float* wetR, int n) noexcept
{
    if (ringL.empty())
    {
        std::fill (wetL, wetL + n, 0.0f);
        std::fill (wetR, wetR + n, 0.0f);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        ringL[(size_t) ((position + i) & mask)] = inL[i];
        ringR[(size_t) ((position + i) & mask)] = inR[i];
        wetL[i] = wetR[i] = 0.0f;
    }
    for (auto& voice : voiceList)
    {
        const auto& ring = voice.side == 0 ? ringL : ringR;
        for (int i = 0; i < n; ++i)
        {
            const float x = voice.scale * (float) (std::int32_t) voice.phase;
            const float tau = std::abs (x) - voice.halfAmplitude;
            const float delay = voice.centre + (voice.amplitude - std::abs (tau)) * tau;
            const float whole = std::floor (delay);
            const int r = position + i - (int) whole;
            const float a = ring[(size_t) (r & mask)], b = ring[(size_t) ((r - 1) & mask)];
            const float value = a + (delay - whole) * (b - a);
            wetL[i] += value * voice.leftGain;
            wetR[i] += value * voice.rightGain;
            voice.phase += voice.increment;
        }
    }
    position = (position + n) & mask;
}

void Chorus::advance (int n) noexcept
{
    for (auto& voice : voiceList)
        voice.phase += voice.increment * (std::uint32_t) std::max (n, 0);
}

void mixChorus (Chorus& chorus, float* left, float* right, float* wetL, float* wetR, int n) noexcept
{
    chorus.process (left, right, wetL, wetR, n);
    const float dry = chorus.dryGain();
    for (int i = 0; i < n; ++i)
    {
        left[i] = (dry != 1.0f ? left[i] * dry : left[i]) + wetL[i];
        right[i] = (dry != 1.0f ? right[i] * dry : right[i]) + wetR[i];
    }
}

bool rackBlockSounds (const float* left, const float* right, int n, bool notesActive) noexcept
{
    bool loud = notesActive;
    for (int i = 0; i < n && ! loud; ++i)
        loud = std::abs (left[i]) > 1e-7f || std::abs (right[i]) > 1e-7f;
    return loud;
}

Chorus makeHarmovaChorus (int preset, float mix, double sampleRate)
{
    struct Row
    {
        int voices, depth, rate, delay, variation, pan;
    };
    static constexpr Row rows[8] = { { 4, 512, 768, 8, 128, -32 }, { 5, 1024, 856, 0, 128, 68 }, { 7, 512, 512, 128, 128, 54 }, { 6, 561, 854, 0, 0, 38 },
                                     { 1, 136, 312, 0, 0, 128 },   { 2, 86, 632, 0, 0, 0 },      { 1, 42, 944, 0, 0, -22 },     { 9, 81, 170, 0, 0, -66 } };
    const auto& row = rows[std::clamp (preset, 1, 8) - 1];
    const double x = std::clamp ((double) mix, 0.0, 1.0);
    const auto dryGain = (float) (1.0 - (std::pow (5.0, x) - 1.0) / 4.0), wetGain = (float) (1.0 - (std::pow (5.0, 1.0 - x) - 1.0) / 4.0);
    Chorus chorus;
    chorus.build (row.voices, row.depth / 1024.0f, row.rate / 1024.0f, row.delay / 128.0f, row.variation / 128.0f, row.pan / 128.0f, dryGain, wetGain,
                  sampleRate);
    return chorus;
}

//==============================================================================
void EchoDelay::build (int preset, int inputLevel, int feedbackWord, int time, double sampleRate, double tempo)
{
    static constexpr int offsetsMs[3] = { 0, 1, -20 };
    static constexpr bool pingPongs[3] = { false, true, true };
    const int p = std::clamp (preset, 1, 3) - 1;
    const int offset = (int) nint (std::abs (offsetsMs[p]) * 0.001 * sampleRate);
    leftOffset = offsetsMs[p] < 0 ? offset : 0;
    rightOffset = offsetsMs[p] > 0 ? offset : 0;
    pingPong = pingPongs[p];
    echo = std::max ((int) nint (time * sampleRate * 0.3125 / std::max (tempo, 1.0)), 1);
    inputGain = inputLevel == 1000 ? 1.0f : (float) ((std::exp (inputLevel / 1000.0 * 2.397895336151123) - 1.0) * 0.1);
    targetFeedback = (float) (feedbackWord / 1000.0);
    feedback = targetFeedback;
    maxChange = 44.1 / sampleRate;
    length = offset + echo + 520;
    ringL.assign ((size_t) length, 0.0f);
    ringR.assign ((size_t) length, 0.0f);
    position = 0;
}

void EchoDelay::feed (const float* inL, const float* inR, int n) noexcept
{
    if (ringL.empty())
        return;
    for (int i = 0; i < n; ++i)
    {
        ringL[(size_t) ((position + echo + leftOffset + i) % length)] += inL[i] * inputGain;
        ringR[(size_t) ((position + echo + rightOffset + i) % length)] += inR[i] * inputGain;
    }
}

void EchoDelay::process (float* wetL, float* wetR, int n) noexcept
{
    if (ringL.empty() || n <= 0)
        return;
    const double step = std::clamp ((targetFeedback - feedback) / n, -maxChange, maxChange);
    double fb = feedback;
    for (int i = 0; i < n; ++i)
    {
        const auto p = (size_t) position;
        const float a = ringL[p], b = ringR[p];
        ringL[p] = ringR[p] = 0.0f;
        const float first = pingPong ? b : a, second = pingPong ? a : b;
        wetL[i] = first;
        wetR[i] = second;
        const auto w = (size_t) ((position + echo) % length);
        const auto l = (float) (ringL[w] + first * fb), r = (float) (ringR[w] + second * fb);
        ringL[w] = std::abs (l) < tiny ? 0.0f : l;
        ringR[w] = std::abs (r) < tiny ? 0.0f : r;
        position = (position + 1) % length;
        fb += step;
    }
    feedback = fb;
}

void EchoDelay::skip (int n) noexcept
{
    const double limit = maxChange * std::max (n, 0);
    feedback += std::clamp ((double) targetFeedback - feedback, -limit, limit);
}

//==============================================================================
float PlateReverb::Ring::tap (int d) const noexcept
{
    const auto size = (int) data.size();
    return data[(size_t) ((position + std::max (d, 1) - 1) % size)];
}

float PlateReverb::diffuse (Ring& r, float g, float in) noexcept
{
    const float v = r.read() - g * in;
    r.write (g * v + in);
    return v;
}

void PlateReverb::build (float lowCutHz, float highCut, int preDelay, int size, int diffusion, float decaySamples, float damping, int lowDecayIndex,
                         double sampleRate)
{
    const int s = std::max (1, (int) sampleRate);
    if (lowCutHz != 0.0f)
    {
        const double r = std::tan (pi * std::min ((double) lowCutHz, s / 2.0) / s);
        lowCut = (float) ((r - 1.0) / (r + 1.0));
    }
    else
        lowCut = 0.0f;
    highCutCoefficient = cutCoefficient (highCut, s);
    dampingCoefficient = cutCoefficient (damping, s);

    const auto scale = (std::int64_t) ((double) s * (size + 15) / 115.0);
    const auto lengthOf = [scale] (int n) { return std::max<std::int64_t> (1, scale * n / 20000); };
    static constexpr int bases[12] = { 142, 107, 379, 277, 672, 4453, 1800, 3720, 908, 4217, 2656, 3163 };
    for (size_t i = 0; i < 12; ++i)
    {
        rings[i].data.assign ((size_t) lengthOf (bases[i]), 0.0f);
        rings[i].position = 0;
    }
    static constexpr int tapBases[14] = { 266, 2974, 1913, 2496, 1690, 187, 1566, 353, 3627, 1728, 3173, 1811, 335, 621 };
    for (size_t i = 0; i < 14; ++i)
        taps[i] = (int) (scale * tapBases[i] / 20000);

    const double q = diffusion / 100.0;
    const auto coefficientFor = [q, s] (int a, int b, double spread, const std::array<Ring, 12>& r) {
        if (q == 0.0)
            return 0.0f;
        const double t = (double) (r[(size_t) a].data.size() + r[(size_t) b].data.size()) * 0.5 / s;
        return (float) std::exp (-6.907755278982137 * t / (spread * q));
    };
    inputDiffusion = coefficientFor (1, 0, 0.07, rings);
    firstDiffusion = coefficientFor (8, 4, 0.35, rings);
    secondDiffusion = coefficientFor (10, 6, 0.51, rings);

    const double longs = (double) (rings[5].data.size() + rings[7].data.size() + rings[9].data.size() + rings[11].data.size());
    const double decaySafe = std::max ((double) decaySamples, 1.0);
    decay = (float) std::pow (std::exp (-6.907755278982137 * longs / decaySafe), 0.25);
    static constexpr double lowMultipliers[5] = { 0.2, 0.6, 1.0, 1.5, 3.0 };
    const double lowDecay = std::pow (std::exp (-6.907755278982137 * longs / (decaySafe * lowMultipliers[std::clamp (lowDecayIndex, 0, 4)])), 0.25);
    const double v = decay > 0.0f ? lowDecay / decay : 1.0;
    shelfMix = (float) ((v - 1.0) / 2.0);
    const double w = std::tan (pi * 500.0 / s), wv = std::min (v, 1.0);
    shelfCoefficient = (float) ((w - wv) / (wv + w));

    preDelayRing.data.assign ((size_t) std::max (preDelay, 1), 0.0f);
    preDelayRing.position = 0;
    highState = lowCutIn = lowCutOut = 0.0f;
    shelfIn = shelfOut = damped = {};
}

void PlateReverb::process (const float* monoIn, float* outL, float* outR, int n) noexcept
{
    if (preDelayRing.data.empty())
    {
        std::fill (outL, outL + n, 0.0f);
        std::fill (outR, outR + n, 0.0f);
        return;
    }
    const auto weight = [this] (float r) { return r * (1.0f - decay) + decay; };
    for (int i = 0; i < n; ++i)
    {
        highState += (monoIn[i] + 1e-30f - highState) * highCutCoefficient;
        float y = highState;
        if (lowCut != 0.0f)
        {
            const float ap = (highState - lowCutOut) * lowCut + lowCutIn;
            lowCutIn = highState;
            lowCutOut = ap;
            y = (highState - ap) * 0.5f + 1e-30f;
        }
        for (size_t d = 0; d < 4; ++d)
            y = diffuse (rings[d], inputDiffusion, y);
        const float x = preDelayRing.read();
        preDelayRing.write (y);

        const float fromB = rings[11].read(), fromA = rings[7].read();
        for (size_t branch = 0; branch < 2; ++branch)
        {
            const size_t base = 4 + 4 * branch;
            const float z = (branch == 0 ? fromB : fromA) * decay;
            const float ap = (z - shelfOut[branch]) * shelfCoefficient + shelfIn[branch];
            shelfIn[branch] = z;
            shelfOut[branch] = ap;
            const float shelved = z + shelfMix * (z + ap);
            damped[branch] += (shelved + x - damped[branch]) * dampingCoefficient;
            float v = diffuse (rings[base], firstDiffusion, damped[branch]);
            const float longOut = rings[base + 1].read();
            rings[base + 1].write (v);
            v = diffuse (rings[base + 2], secondDiffusion, longOut * decay);
            rings[base + 3].write (v);
        }

        // Taps: A long 5, A diffuser 6, A second 7; B long 9, B diffuser 10, B second 11.
        const auto& t = taps;
        outL[i] = rings[7].tap (t[6]) * weight (0.5f) + rings[5].tap (t[4]) * weight (0.6f) - rings[11].tap (t[3]) * weight (0.2f)
                - rings[10].tap (t[2]) * weight (0.7f) - rings[9].tap (t[1]) * weight (0.25f) + rings[9].tap (t[0]) + rings[6].tap (t[5]);
        outR[i] = rings[11].tap (t[13]) * weight (0.5f) - rings[9].tap (t[11]) * weight (0.6f) - rings[7].tap (t[10]) * weight (0.2f)
                - rings[6].tap (t[9]) * weight (0.7f) + rings[5].tap (t[8]) * weight (0.25f) + rings[5].tap (t[7]) + rings[10].tap (t[12]);

        for (auto& r : rings)
            r.step();
        preDelayRing.step();
    }
}

void makeHarmovaReverb (PlateReverb& reverb, int preset, double sampleRate)
{
    struct Row
    {
        float lowCut, highCut;
        int preDelay, size, diffusion, decay;
        float damping;
        int lowDecay;
    };
    static constexpr Row rows[6] = { { 75, 40, 0, 40, 100, 15, 40, 2 },  { 0, 115, 18, 40, 100, 22, 50, 2 }, { 34, 21, 27, 90, 100, 45, 31, 3 },
                                     { 400, 60, 31, 60, 65, 23, 37, 1 }, { 100, 36, 0, 35, 100, 6, 36, 2 },  { 100, 60, 0, 17, 100, 5, 30, 2 } };
    const auto& row = rows[std::clamp (preset, 1, 6) - 1];
    const int s = std::max (1, (int) sampleRate);
    reverb.build (row.lowCut, row.highCut, (int) nint (row.preDelay * (double) s / 384.0), row.size, row.diffusion, (float) (row.decay * (double) s / 10.0),
                  row.damping, row.lowDecay, sampleRate);
}
} // namespace kelv::hlfx
