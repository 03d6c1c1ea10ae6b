#include "fx/emitora/EmitoraEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace kelv::emitora
{
namespace
{
constexpr float epsilon = 1.1920929e-7f;
constexpr double pi = 3.141592653589793;
constexpr float twoR = 1.4142135f;
constexpr double crossoverHz[7] = { 640.0, 113.1, 47.57, 269.1, 3620.4, 1522.2, 8611.0 };

float smootherCoefficient (double fs) noexcept
{
    const double t = std::tan (62.831856 / fs);
    return (float) (t / (1.0 + t));
}

// One-pole stage of the detector: attack when rising, release when falling.
float follow (float& state, float input, float attack, float release) noexcept
{
    const float c = input > state ? attack : release;
    state = state * c + (1.0f - c) * input;
    return state;
}
} // namespace

int stepsOf (int index) noexcept
{
    if (index >= 0 && index <= 32)
        return 10000;
    if (index == 35)
        return 2;
    if (index == 38 || index == 39)
        return 5;
    return 1;
}

float paramValue (int index, int n) noexcept
{
    if (index < 0 || index > 32)
        return (float) n;
    const auto r = (float) ((double) std::clamp (n, 0, 10000) * 0.0001);
    const auto curve = [r] (double low, double high, double k) {
        return r <= 0.0f ? (float) low : (float) (low + (high - low) * std::exp (std::log ((double) r) / k));
    };
    switch (index)
    {
        case 1:
        case 2: return 1.0f + 249.0f * r;
        case 3:
        case 4: return curve (-120.0, 12.0, 4.0);
        case 5:
        case 6: return -6.0f + 12.0f * r;
        case 8:
        case 11: return 0.99f * r;
        case 9:
        case 12: return (float) std::pow (10.0, 2.0 * r - 1.0);
        case 14:
        case 17: return 18.0f * r;
        case 20:
        case 21:
        case 23:
        case 24: return -1.0f + 2.0f * r;
        case 26:
        case 30: return r <= 0.0f ? 0.001f : (float) (std::exp (std::log ((double) r) / 0.5) * 1.999 + 0.001);
        case 27:
        case 31: return 16.0f * r;
        default: return r;
    }
}

void EmitoraEngine::Svf::tick (float x, float& lp, float& hp) noexcept
{
    hp = (x - (twoR + g) * s1 - s2) * h;
    const float bp = g * hp + s1;
    s1 = g * hp + bp;
    lp = g * bp + s2;
    s2 = g * bp + lp;
}

EmitoraEngine::EmitoraEngine()
{
    for (auto& line : lookahead)
        line.line.assign (65536, 0.0f);
    for (auto& part : parts)
        part.assign (maxRun, 0.0f);
    envelope.assign (maxRun, 0.0f);
    for (int i = 0; i < paramCount; ++i)
        values[(size_t) i] = 0.0f;
}

void EmitoraEngine::clearDetector() noexcept
{
    for (auto& x : crossovers)
        for (auto& s : x.stages)
            s.s1 = s.s2 = 0.0f;
    for (auto& b : bands)
    {
        std::fill (std::begin (b.env), std::end (b.env), 0.0f);
        b.previousLog = 0.0f;
    }
    energy = 0.0f;
    std::fill (std::begin (fluxMean), std::end (fluxMean), 0.0f);
    firstSample = true;
    cachedMode = -1;
    sinceOnset = 0;
    lookaheadTime.state = holdTime.state = releaseTime.state = 0.0f;
    holds = {};
    std::fill (std::begin (envelopeStages), std::end (envelopeStages), 0.0f);
}

void EmitoraEngine::prepare (double sampleRate)
{
    fs = std::clamp (sampleRate, 1.0, 192000.0);
    for (int x = 0; x < 7; ++x)
    {
        const auto g = (float) std::tan (pi * crossoverHz[x] / fs);
        for (auto& s : crossovers[(size_t) x].stages)
        {
            s.g = g;
            s.h = 1.0f / ((twoR + g) * g + 1.0f);
        }
    }
    beta = (float) (14.444787 / fs);
    energyPole = (float) std::exp (-125.663704 / fs);
    const float a20 = smootherCoefficient (fs);
    lookaheadTime.a = holdTime.a = releaseTime.a = a20;
    for (auto& line : lookahead)
    {
        line.delay.a = a20;
        line.line.assign (65536, 0.0f);
    }
    for (int p = 0; p < 2; ++p)
    {
        tilt[(size_t) p].prepare (fs);
        saturation[(size_t) p].prepare (fs);
        bounce[(size_t) p].prepare (fs);
        diffusion[(size_t) p].prepare (fs);
        delay[(size_t) p].prepare (fs);
    }
    const double x = 125.663704 / fs;
    outputPole = (float) (1.0 / ((0.5 * x + 1.0) * x + 1.0));
    reset();
}

void EmitoraEngine::reset() noexcept
{
    clearDetector();
    for (auto& line : lookahead)
    {
        std::fill (line.line.begin(), line.line.end(), 0.0f);
        line.counter = 0;
        line.delay.state = 0.0f;
    }
    for (int p = 0; p < 2; ++p)
    {
        tilt[(size_t) p].reset();
        saturation[(size_t) p].reset();
        bounce[(size_t) p].reset();
        diffusion[(size_t) p].reset();
        delay[(size_t) p].reset();
    }
    levelT = levelS = 0.0f;
    onT = onS = 1.0f;
}

void EmitoraEngine::setTempo (double bpm) noexcept
{
    tempo = std::max (bpm, 10.0);
}

void EmitoraEngine::setParameter (int index, int n) noexcept
{
    if (index >= 0 && index < paramCount)
        values[(size_t) index] = paramValue (index, n);
}

void EmitoraEngine::setParameterValue (int index, float value) noexcept
{
    if (index >= 0 && index < paramCount)
        values[(size_t) index] = value;
}

void EmitoraEngine::setParameters (const float* normalised) noexcept
{
    for (int i = 0; i < paramCount; ++i)
        setParameter (i, (int) std::lround ((float) stepsOf (i) * std::clamp (normalised[i], 0.0f, 1.0f)));
}

int EmitoraEngine::latencySamples() const noexcept
{
    return values[33] > 0.5f ? (int) std::lround (fs * 0.002) : 0;
}

const float* EmitoraEngine::outputBuffer (int part, int channel) const noexcept
{
    return parts[(size_t) (std::clamp (part, 0, 1) * 2 + std::clamp (channel, 0, 1))].data();
}

float EmitoraEngine::detect (float d) noexcept
{
    // Eight bands from a tree of seven crossovers, each a low side and a high side of two stages.
    const auto split = [this] (int x, float in, float& low, float& high) {
        auto& s = crossovers[(size_t) x].stages;
        float lp, hp;
        s[0].tick (in, lp, hp);
        s[1].tick (lp, low, hp);
        float lp2;
        s[2].tick (in, lp2, hp);
        s[3].tick (hp, lp2, high);
    };
    float lo, hi, lolo, lohi, hilo, hihi;
    float band[8];
    split (0, d, lo, hi);
    split (1, lo, lolo, lohi);
    split (2, lolo, band[0], band[1]);
    split (3, lohi, band[2], band[3]);
    split (4, hi, hilo, hihi);
    split (5, hilo, band[4], band[5]);
    split (6, hihi, band[6], band[7]);

    float flux = 0.0f;
    for (int k = 0; k < 8; ++k)
    {
        auto& b = bands[(size_t) k];
        const float e = band[k] * band[k];
        const float ratio = std::max (e / (b.env[3] > epsilon ? b.env[3] : epsilon), epsilon);
        // Below e the logarithm is at most 1 and the attack is the band's plain one: skip both.
        float attack = plainAttack;
        if (ratio > 2.7182817f)
        {
            const float r = std::max (1.0f, std::log (ratio));
            attack = std::exp (-beta / std::max (baseTime / (r * r), epsilon));
        }
        float x = e;
        for (auto& stage : b.env)
            x = follow (stage, x, attack, b.release);
        const float level = std::log (std::max (b.env[3], epsilon));
        flux += std::max (0.0f, level - b.previousLog);
        b.previousLog = level;
    }

    energy = energyPole * energy + (1.0f - energyPole) * d * d;
    const float meanTime0 = firstSample ? 0.0f : 3.0f;
    firstSample = false;
    const float tau = std::max (energy >= 1e-6f ? meanTime0 : meanTime0 / epsilon, epsilon);
    const float meanPole = std::exp (-beta / tau);
    float m = flux;
    for (auto& stage : fluxMean)
    {
        stage = meanPole * stage + (1.0f - meanPole) * m;
        m = stage;
    }

    float gate = 0.0f;
    if ((flux - 7.0f * m) * 10.0f > threshold - 1.0f && (float) sinceOnset >= minInterval)
    {
        gate = 1.0f;
        sinceOnset = 0;
    }
    else
        ++sinceOnset;

    const float lambda = lookaheadTime.step (lookaheadTarget);
    const float eta = holdTime.step (holdTarget);
    const auto holdSamples = (std::int64_t) std::nearbyint (fs * 0.125 * (eta + lambda));
    for (auto& h : holds)
    {
        if (h.count < holdSamples)
        {
            h.count = gate >= h.held ? 0 : h.count + 1;
            gate = std::max (gate, h.held);
        }
        else
            h.count = 0;
        h.held = gate;
    }

    const float rho = releaseTime.step (releaseTarget);
    const float attack = std::exp (-beta / std::max (lambda, epsilon));
    const float release = std::exp (-beta / std::max (rho, epsilon));
    float v = gate;
    for (auto& stage : envelopeStages)
        v = follow (stage, v, attack, release);
    return v;
}

void EmitoraEngine::process (const float* inL, const float* inR, float* outL, float* outR, int count, bool sidechainSet,
                             const float* sideL, const float* sideR) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    for (int start = 0; start < count; start += maxRun)
    {
        const int n = std::min (maxRun, count - start);
        run (inL + start, inR + start, outL + start, outR + start, n, sidechainSet, sideL != nullptr ? sideL + start : nullptr,
             sideR != nullptr ? sideR + start : nullptr);
    }
}

void EmitoraEngine::run (const float* inL, const float* inR, float* outL, float* outR, int count, bool sidechainSet,
                         const float* sideL, const float* sideR) noexcept
{
    if (count < 1)
        return;
    const int mode = (int) std::lround (values[35]);
    if (mode != cachedMode)
    {
        cachedMode = mode;
        const float u = mode < 1 ? 0.05f : (mode == 1 ? 0.02f : 0.005f);
        baseTime = mode < 1 ? 0.1f : (mode == 1 ? 0.05f : 0.04f);
        minInterval = (float) (u * fs - 1.0);
        plainAttack = std::exp (-beta / std::max (baseTime, epsilon));
        for (int k = 0; k < 8; ++k)
            bands[(size_t) k].release = std::exp (-beta / std::max (2.0f * baseTime - 0.01f * (float) k, epsilon));
    }
    const float inverse = 1.0f - values[0];
    threshold = std::exp (4.0f * inverse * inverse);
    holdTarget = values[1] * 0.001f;
    releaseTarget = values[2] * 0.001f;
    lookaheadTarget = values[33] > 0.5f ? 0.002f : 0.0f;

    auto& tl = parts[0];
    auto& tr = parts[1];
    auto& sl = parts[2];
    auto& sr = parts[3];
    const bool sideMissing = sidechainSet && (sideL == nullptr || sideR == nullptr);
    for (int i = 0; i < count; ++i)
    {
        const float d = ! sidechainSet ? (inL[i] + inR[i]) * 0.5f : (sideMissing ? 0.0f : (sideL[i] + sideR[i]) * 0.5f);
        const float v = detect (d);
        envelope[(size_t) i] = v;

        float delayed[2];
        const float input[2] = { inL[i], inR[i] };
        for (int c = 0; c < 2; ++c)
        {
            auto& line = lookahead[(size_t) c];
            line.line[line.counter & 0xFFFFu] = input[c];
            const float seconds = line.delay.step (lookaheadTarget);
            const auto samples = (std::uint32_t) std::clamp ((long) std::lround (seconds * fs), 0L, 48000L);
            delayed[c] = line.line[(line.counter - samples) & 0xFFFFu];
            ++line.counter;
        }
        tl[(size_t) i] = delayed[0] * v;
        tr[(size_t) i] = delayed[1] * v;
        sl[(size_t) i] = (1.0f - v) * delayed[0];
        sr[(size_t) i] = (1.0f - v) * delayed[1];
    }

    tilt[0].process (tl.data(), tr.data(), count, values[5]);
    tilt[1].process (sl.data(), sr.data(), count, values[6]);
    for (int p = 0; p < 2; ++p)
    {
        float* left = parts[(size_t) (2 * p)].data();
        float* right = parts[(size_t) (2 * p + 1)].data();
        const int base = p == 0 ? 0 : 1; // offsets of the part's own parameters
        switch ((int) values[(size_t) (38 + p)])
        {
            case 0:
                saturation[(size_t) p].process (left, right, count, values[(size_t) (13 + 3 * base)], values[(size_t) (14 + 3 * base)],
                                                values[(size_t) (15 + 3 * base)]);
                break;
            case 1:
                bounce[(size_t) p].process (left, right, count, values[(size_t) (19 + 3 * base)], values[(size_t) (20 + 3 * base)],
                                            values[(size_t) (21 + 3 * base)]);
                break;
            case 2:
                diffusion[(size_t) p].process (left, right, count, values[(size_t) (7 + 3 * base)], values[(size_t) (8 + 3 * base)],
                                               values[(size_t) (9 + 3 * base)]);
                break;
            case 4:
                delay[(size_t) p].process (left, right, count, values[(size_t) (25 + 4 * base)], values[(size_t) (26 + 4 * base)],
                                           values[(size_t) (27 + 4 * base)], values[(size_t) (28 + 4 * base)],
                                           values[(size_t) (40 + p)] > 0.5f, tempo);
                break;
            default: break; // blur and off leave the part as it is
        }
    }

    const float targetT = std::exp (values[3] * 0.115129255f), targetS = std::exp (values[4] * 0.115129255f);
    const float targetOnT = values[36], targetOnS = values[37];
    for (int i = 0; i < count; ++i)
    {
        levelT = (levelT - targetT) * outputPole + targetT;
        levelS = (levelS - targetS) * outputPole + targetS;
        onT = (onT - targetOnT) * outputPole + targetOnT;
        onS = (onS - targetOnS) * outputPole + targetOnS;
        outL[i] = sl[(size_t) i] * levelS * onS + tl[(size_t) i] * levelT * onT;
        outR[i] = sr[(size_t) i] * levelS * onS + tr[(size_t) i] * levelT * onT;
    }
}
} // namespace kelv::emitora
