#include "fx/revora/ReverbCore.h"

#include <algorithm>
#include <cmath>

namespace kelv::dsp
{
namespace
{
constexpr int baseLengths[12] = { 142, 107, 379, 277, 672, 4453, 1800, 3720, 908, 4217, 2656, 3163 };
constexpr int referenceRate = 20000;
constexpr double pi = 3.14159265358979323846;

// Output taps: line, offset at the reference rate, weight (0 = 1, else X of wX = X + (1 - X) g), sign.
struct Tap
{
    int line, offset;
    float weight, sign;
};
constexpr Tap leftTaps[7] = { { 9, 266, 0.0f, 1.0f },     { 9, 2974, 0.25f, -1.0f }, { 10, 1913, 0.7f, -1.0f }, { 11, 2496, 0.2f, -1.0f },
                              { 5, 1690, 0.6f, 1.0f },     { 6, 187, 0.0f, 1.0f },    { 7, 1566, 0.5f, 1.0f } };
constexpr Tap rightTaps[7] = { { 5, 353, 0.0f, 1.0f },    { 5, 3627, 0.25f, 1.0f }, { 6, 1728, 0.7f, -1.0f }, { 7, 3173, 0.2f, -1.0f },
                               { 9, 1811, 0.6f, -1.0f },  { 10, 335, 0.0f, 1.0f },  { 11, 621, 0.5f, 1.0f } };

int roomRate (int sampleRate, int roomSize) noexcept
{
    return (int) (((std::int64_t) sampleRate * (roomSize + 15)) / 115);
}

float allpass (PlateTank::Line& l, float in, float k) noexcept
{
    const float out = l.buffer[(size_t) l.index] - k * in;
    l.buffer[(size_t) l.index] = in + k * out;
    return out;
}

float delay (PlateTank::Line& l, float in) noexcept
{
    const float out = l.buffer[(size_t) l.index];
    l.buffer[(size_t) l.index] = in;
    return out;
}

/** The value written offset - 1 samples before this sample's write. */
float tapOf (const PlateTank::Line& l, int offset) noexcept
{
    int i = l.index + offset - 1;
    if (i >= l.length)
        i -= l.length;
    return l.buffer[(size_t) i];
}

/** One-pole low-pass coefficient of the input and loop filters: 1 when off. */
float lowPassCoefficient (double hz, int sampleRate) noexcept
{
    if (hz <= 0.0)
        return 1.0f;
    const double gamma = 2.0 - std::cos (2.0 * pi * hz / sampleRate);
    return (float) (std::sqrt (gamma * gamma - 1.0) - gamma + 1.0);
}

/** First-order allpass coefficient of the input high-pass: 0 when off. */
float highPassCoefficient (double hz, int sampleRate) noexcept
{
    if (hz <= 0.0)
        return 0.0f;
    const double t = std::tan (pi * std::min (hz, sampleRate * 0.49) / sampleRate);
    return (float) ((t - 1.0) / (t + 1.0));
}

float level (int value, int scale) noexcept
{
    const float x = (float) value / (float) scale;
    return x == 1.0f ? 1.0f : (float) ((std::pow (11.0, (double) x) - 1.0) / 10.0);
}
} // namespace

//==============================================================================
void PlateTank::allocate (int sampleRate)
{
    for (int i = 0; i < 12; ++i)
    {
        const int full = std::max (1, (int) ((std::int64_t) baseLengths[i] * sampleRate / referenceRate));
        lines[i].buffer.assign ((size_t) full, 0.0f);
        lines[i].length = full;
        lines[i].index = 0;
    }
    setRoom (sampleRate, 100);
}

void PlateTank::zeroLines() noexcept { fillLines (0.0f); }

void PlateTank::fillLines (float value) noexcept
{
    for (auto& l : lines)
        std::fill (l.buffer.begin(), l.buffer.end(), value);
}

void PlateTank::clearStates() noexcept
{
    for (int s = 0; s < 2; ++s)
        shelf[s] = shelfPrevious[s] = loop[s] = 0.0f;
}

void PlateTank::setRoom (int sampleRate, int roomSize) noexcept
{
    const std::int64_t r = roomRate (sampleRate, roomSize);
    for (int i = 0; i < 12; ++i)
    {
        auto& l = lines[i];
        l.length = (int) std::clamp<std::int64_t> (baseLengths[i] * r / referenceRate, 1, (std::int64_t) l.buffer.size());
        l.index %= l.length;
    }
    for (int t = 0; t < 7; ++t)
    {
        taps[t] = (int) std::clamp<std::int64_t> (leftTaps[t].offset * r / referenceRate, 1, lines[leftTaps[t].line].length);
        taps[7 + t] = (int) std::clamp<std::int64_t> (rightTaps[t].offset * r / referenceRate, 1, lines[rightTaps[t].line].length);
    }
}

void PlateTank::setDiffusion (int sampleRate, int diffusion) noexcept
{
    const double o = diffusion / 100.0, sr = sampleRate, ln1000 = std::log (1000.0);
    if (o <= 0.0)
    {
        ain = d1 = d2 = 0.0f;
        return;
    }
    const auto coefficient = [&] (int a, int b, double scale)
    { return (float) std::exp (-ln1000 * ((lines[a].length + lines[b].length) / 2.0 / sr) / (scale * o)); };
    ain = coefficient (0, 1, 0.07);
    d1 = coefficient (4, 8, 0.35);
    d2 = coefficient (6, 10, 0.51);
}

void PlateTank::setDecay (double reverbTimeSamples, double bassMultiplier, double crossoverHz, int sampleRate) noexcept
{
    const double S = (double) lines[5].length + lines[7].length + lines[9].length + lines[11].length;
    const double time = std::max (1.0, reverbTimeSamples);
    const double gain = std::pow (0.001, S / (4.0 * time));
    const double gainLow = std::pow (0.001, S / (4.0 * time * std::max (1e-6, bassMultiplier)));
    const double rho = gainLow / gain;
    g = (float) gain;
    for (int t = 0; t < 7; ++t)
    {
        const auto weightOf = [this] (const Tap& tap) { return tap.sign * (tap.weight == 0.0f ? 1.0f : tap.weight + (1.0f - tap.weight) * g); };
        tapWeights[t] = weightOf (leftTaps[t]);
        tapWeights[7 + t] = weightOf (rightTaps[t]);
    }
    sh = (float) ((rho - 1.0) / 2.0);
    const double T = std::tan (pi * std::min (crossoverHz, sampleRate * 0.49) / sampleRate), m = std::min (rho, 1.0);
    ax = (float) ((T - m) / (T + m));
}

float PlateTank::diffuse (float x, float& firstOut) noexcept
{
    x = firstOut = allpass (lines[0], x, ain);
    x = allpass (lines[1], x, ain);
    x = allpass (lines[2], x, ain);
    return allpass (lines[3], x, ain);
}

void PlateTank::step (float p, float* modA, float* modB, int modWrite, float tau, float& outL, float& outR) noexcept
{
    const int n = (int) tau;
    const float f = tau - (float) n;
    const auto branch = [&] (int side, float w, float* mod)
    {
        shelf[side] = shelfPrevious[side] + ax * (w - shelf[side]);
        shelfPrevious[side] = w;
        const float z = w + sh * (w + shelf[side]) + p;
        loop[side] += dp * (z - loop[side]);
        if (mod == nullptr)
            return loop[side];
        mod[modWrite] = loop[side];
        return (1.0f - f) * mod[(modWrite - n) & 4095] + f * mod[(modWrite - n - 1) & 4095];
    };

    auto& l7 = lines[7];
    auto& l11 = lines[11];
    float x = branch (0, l11.buffer[(size_t) l11.index] * g, modA);
    x = allpass (lines[4], x, d1);
    x = delay (lines[5], x) * g;
    l7.buffer[(size_t) l7.index] = allpass (lines[6], x, d2);
    const float r = l7.buffer[(size_t) (l7.index == 0 ? l7.length - 1 : l7.index - 1)] * g;

    x = branch (1, r, modB);
    x = allpass (lines[8], x, d1);
    x = delay (lines[9], x) * g;
    l11.buffer[(size_t) l11.index] = allpass (lines[10], x, d2);

    float sumL = 0.0f, sumR = 0.0f;
    for (int t = 0; t < 7; ++t)
    {
        sumL += tapWeights[t] * tapOf (lines[leftTaps[t].line], taps[t]);
        sumR += tapWeights[7 + t] * tapOf (lines[rightTaps[t].line], taps[7 + t]);
    }
    outL = sumL;
    outR = sumR;
}

void PlateTank::advance() noexcept
{
    for (auto& l : lines)
        if (--l.index < 0)
            l.index = l.length - 1;
}

//==============================================================================
float ReverbCore::Ramp::next() noexcept
{
    const float d = target - current;
    current = std::abs (d) <= 0.001f ? target : current + (d > 0.0f ? 0.001f : -0.001f);
    return current;
}

void ReverbCore::prepare (int sampleRate, int maxBlock)
{
    setSampleRate (sampleRate);
    tank.allocate (rate);
    predelayCapacity = 2 * rate + 2;
    predelayLine.reserve ((size_t) predelayCapacity);
    predelayLine.assign (1, 0.0f);
    int bits = 0;
    for (long x = std::lround (0.3163265306122449 * rate); x > 0; x >>= 1)
        ++bits;
    early.assign ((size_t) 1 << (bits + 1), 0.0f);
    earlyMask = (int) early.size() - 1;
    modA.assign (4096, 0.0f);
    modB.assign (4096, 0.0f);
    chunk = std::max (1, maxBlock);
    for (auto* s : { &mono, &lateL, &lateR, &earlyL, &earlyR })
        s->assign ((size_t) chunk, 0.0f);
    dirty = true;
}

void ReverbCore::setup (const ReverbSettings& settings, float tempoBpm) noexcept
{
    current = settings;
    current.tempo = tempoBpm;
    predelaySamples = 1;
    rebuild();
    derive();
    computeOutputGains();
    jumpToTargets();
    clear();
}

void ReverbCore::update (const ReverbSettings& settings, float tempoBpm) noexcept
{
    const auto before = current;
    current = settings;
    current.tempo = tempoBpm;
    const bool same = before.lowCut == current.lowCut && before.highCut == current.highCut && before.predelay == current.predelay
                      && before.roomSize == current.roomSize && before.diffusion == current.diffusion && before.decay == current.decay
                      && before.highDamping == current.highDamping && before.bassMult == current.bassMult
                      && before.crossover == current.crossover && before.modSpeed == current.modSpeed
                      && before.modDepth == current.modDepth && before.tempoPredelay == current.tempoPredelay
                      && (! current.tempoPredelay || before.tempo == current.tempo);
    if (! same)
        derive();
    computeOutputGains();
}

void ReverbCore::jumpToTargets() noexcept
{
    dryGain.current = dryGain.target;
    for (int i = 0; i < 4; ++i)
    {
        earlyMatrix[i].current = earlyMatrix[i].target;
        lateMatrix[i].current = lateMatrix[i].target;
    }
}

void ReverbCore::clear() noexcept
{
    if (tank.lines[0].buffer.empty())
        return;
    tank.zeroLines();
    tank.clearStates();
    std::fill (predelayLine.begin(), predelayLine.end(), 0.0f);
    std::fill (early.begin(), early.end(), 0.0f);
    std::fill (modA.begin(), modA.end(), 0.0f);
    std::fill (modB.begin(), modB.end(), 0.0f);
    v = u = vPrevious = 0.0f;
    phase = 0.0;
    depth = 0.0f;
    clearedRoomSize = current.roomSize;
}

void ReverbCore::rebuild() noexcept
{
    if (tank.lines[0].buffer.empty())
        return;
    for (auto& l : tank.lines)
        l.index = 0;
    tank.setRoom (rate, 100);
    predelayLine.resize ((size_t) std::clamp (predelaySamples, 1, predelayCapacity)); // within the reserved capacity
    predelayIndex = 0;
    earlyIndex = 0;
    modWrite = 0;
    clear();
}

void ReverbCore::derive() noexcept
{
    const int wanted = current.tempoPredelay
                           ? (int) std::nearbyint ((float) rate * (float) current.predelay * 0.3125f / std::max (1.0f, current.tempo))
                           : (int) std::nearbyint ((float) rate * (float) current.predelay / 384.0f);
    const int length = std::clamp (wanted, 0, predelayCapacity);
    if (length != predelaySamples)
    {
        predelaySamples = length;
        rebuild();
    }
    reverbTime = (double) rate * current.decay * 0.1;
    bassMultiplier = current.bassMult * 0.01;
    crossoverHz = current.crossover;
    lowCutHz = current.lowCut == 19 ? 0.0f : (float) current.lowCut;
    highCutHz = current.highCut == 221 ? 0.0f : (float) current.highCut * 100.0f;
    dampingHz = current.highDamping == 221 ? 0.0f : (float) current.highDamping * 100.0f;
    modSpeed = (float) current.modSpeed / 2048.0f;
    modDepth = (float) current.modDepth / 2048.0f;
    dirty = true;
}

void ReverbCore::computeCoefficients() noexcept
{
    dirty = false;
    lc = highPassCoefficient (lowCutHz, rate);
    hc = lowPassCoefficient (highCutHz, rate);
    tank.dp = lowPassCoefficient (dampingHz, rate);
    tank.setRoom (rate, current.roomSize);
    if (current.roomSize != clearedRoomSize)
    {
        tank.zeroLines();
        std::fill (early.begin(), early.end(), 0.0f);
        clearedRoomSize = current.roomSize;
    }
    tank.setDiffusion (rate, current.diffusion);
    tank.setDecay (reverbTime, bassMultiplier, crossoverHz, rate);

    const float K = (float) ((current.roomSize + 3) * (double) rate * 3.3022917905026087e-7);
    earlyD = std::clamp ((int) std::nearbyint (1102.0f * K), 1, earlyMask);
    earlyE = std::clamp ((int) std::nearbyint (837.0f * K), 1, earlyMask);
    const float shorter = (float) std::min (earlyD, earlyE);
    gL = 0.5f * shorter / (float) earlyD;
    gR = 0.36f * shorter / (float) earlyE;
}

void ReverbCore::computeOutputGains() noexcept
{
    dryGain.target = level (current.dry, 128);
    const auto matrix = [this] (Ramp* m, float gain)
    {
        float mains = gain, crosses = 0.0f;
        if (current.stereoSep != 0 && gain != 0.0f)
        {
            float sigma = (float) current.stereoSep / 64.0f;
            if (sigma > 0.0f)
                sigma = (float) ((std::pow (5.0, (double) sigma) - 1.0) / 4.0);
            const float s = std::min (1.0f, sigma);
            mains = (1.0f - s / 2.0f) * gain;
            crosses = (s / 2.0f) * gain;
        }
        m[0].target = mains;
        m[1].target = current.midSideInput ? -mains : mains;
        m[2].target = crosses;
        m[3].target = current.midSideInput ? -crosses : crosses;
    };
    matrix (earlyMatrix, level (current.earlyRef, 256));
    matrix (lateMatrix, level (current.wet, 256));
}

void ReverbCore::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0 || mono.empty())
        return;
    if (dirty)
        computeCoefficients();
    for (int start = 0; start < numSamples; start += chunk)
        processChunk (left + start, right + start, std::min (chunk, numSamples - start));
}

void ReverbCore::processChunk (float* left, float* right, int n) noexcept
{
    bool earlyOn = false;
    for (const auto& m : earlyMatrix)
        earlyOn = earlyOn || m.target != 0.0f || m.current != 0.0f;

    const float kappa = (float) std::pow (0.01, 1.0 / (0.1 * rate));
    const float depthTarget = modDepth * (float) rate * 0.0045351475f;
    const double phaseStep = (0.1 + 9.9 * (double) modSpeed * modSpeed * modSpeed) / rate;
    const int predelayLength = (int) predelayLine.size();

    for (int i = 0; i < n; ++i)
    {
        mono[(size_t) i] = current.midSideInput ? left[i] - right[i] : left[i] + right[i];

        depth = std::abs (depthTarget - depth) < 0.01f ? depthTarget : depth + (1.0f - kappa) * (depthTarget - depth) + 1e-30f;
        const float q = depth != 0.0f ? (float) std::sin (2.0 * pi * phase) : 0.0f;

        v += hc * (mono[(size_t) i] + 1e-30f - v);
        u = vPrevious + lc * (v - u);
        vPrevious = v;
        const float x = lc == 0.0f ? v : (v - u) / 2.0f + 1e-30f;

        if (earlyOn)
        {
            earlyL[(size_t) i] = gL * early[(size_t) ((earlyIndex - earlyD) & earlyMask)];
            earlyR[(size_t) i] = gR * early[(size_t) ((earlyIndex - earlyE) & earlyMask)];
        }
        float first = 0.0f;
        const float diffused = tank.diffuse (x, first);
        early[(size_t) earlyIndex] = first;
        const float p = predelayLine[(size_t) predelayIndex] + 1e-20f;
        predelayLine[(size_t) predelayIndex] = diffused;

        tank.step (p, modA.data(), modB.data(), modWrite, (q + 1.0f) / 2.0f * depth, lateL[(size_t) i], lateR[(size_t) i]);

        modWrite = (modWrite + 1) & 4095;
        earlyIndex = (earlyIndex + 1) & earlyMask;
        if (--predelayIndex < 0)
            predelayIndex = predelayLength - 1;
        tank.advance();
        phase += phaseStep;
        if (phase >= 1.0)
            phase -= 1.0;
    }

    if (dryGain.flat())
    {
        if (dryGain.current == 0.0f)
        {
            std::fill (left, left + n, 0.0f);
            std::fill (right, right + n, 0.0f);
        }
        else if (dryGain.current != 1.0f)
            for (int i = 0; i < n; ++i)
            {
                left[i] *= dryGain.current;
                right[i] *= dryGain.current;
            }
    }
    else
        for (int i = 0; i < n; ++i)
        {
            const float gain = dryGain.next();
            left[i] *= gain;
            right[i] *= gain;
        }

    const auto mix = [&] (Ramp* m, const float* inL, const float* inR)
    {
        for (int i = 0; i < n; ++i)
        {
            const float mainL = m[0].next(), mainR = m[1].next(), crossRL = m[2].next(), crossLR = m[3].next();
            left[i] += mainL * inL[i] + crossRL * inR[i];
            right[i] += mainR * inR[i] + crossLR * inL[i];
        }
    };
    if (earlyOn)
        mix (earlyMatrix, earlyL.data(), earlyR.data());
    mix (lateMatrix, lateL.data(), lateR.data());
}

//==============================================================================
void ClassicReverbCore::prepare (int sampleRate, int)
{
    rate = std::max (1, sampleRate);
    tank.allocate (rate);
    predelayLine.assign ((size_t) std::max (1, rate / 4), 1e-30f);
    dirty = true;
}

void ClassicReverbCore::setup (const ClassicReverbSettings& settings) noexcept
{
    current = settings;
    for (auto& l : tank.lines)
        l.index = 0;
    predelayIndex = 0;
    clear();
    update (settings);
}

void ClassicReverbCore::update (const ClassicReverbSettings& settings) noexcept
{
    current = settings;
    predelayLength = std::clamp ((int) ((std::int64_t) current.predelay * rate / 1000), 1, std::max (1, (int) predelayLine.size()));
    predelayIndex %= predelayLength;
    dirty = true;
}

void ClassicReverbCore::clear() noexcept
{
    tank.fillLines (1e-30f);
    tank.clearStates();
    std::fill (predelayLine.begin(), predelayLine.end(), 1e-30f);
    v = u = vPrevious = 0.0f;
    clearedRoomSize = current.roomSize;
}

void ClassicReverbCore::computeCoefficients() noexcept
{
    dirty = false;
    lc = highPassCoefficient (current.lowCut < 20 ? 0.0 : current.lowCut, rate);
    hc = lowPassCoefficient (current.highCut > 220 ? 0.0 : current.highCut * 100.0, rate);
    tank.dp = lowPassCoefficient (current.highDamping > 220 ? 0.0 : current.highDamping * 100.0, rate);
    tank.setRoom (rate, current.roomSize);
    if (current.roomSize != clearedRoomSize)
    {
        tank.zeroLines();
        clearedRoomSize = current.roomSize;
    }
    tank.setDiffusion (rate, current.diffusion);
    static constexpr double colourMultipliers[5] = { 0.2, 0.6, 1.0, 1.5, 3.0 };
    tank.setDecay ((double) rate * current.decay * 0.1, colourMultipliers[std::clamp (current.colour, 0, 4)], 500.0, rate);
}

void ClassicReverbCore::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0 || tank.lines[0].buffer.empty())
        return;
    if (dirty)
        computeCoefficients();
    for (int i = 0; i < numSamples; ++i)
    {
        const float m = (left[i] + right[i]) / 2.0f + 1e-30f;
        v += hc * (m + 1e-30f - v);
        u = vPrevious + lc * (v - u);
        vPrevious = v;
        const float x = lc == 0.0f ? v : (v - u) / 2.0f + 1e-30f;
        float first = 0.0f;
        const float diffused = tank.diffuse (x, first);
        const float p = predelayLine[(size_t) predelayIndex];
        predelayLine[(size_t) predelayIndex] = diffused;
        float lateL = 0.0f, lateR = 0.0f;
        tank.step (p, nullptr, nullptr, 0, 0.0f, lateL, lateR);
        if (--predelayIndex < 0)
            predelayIndex = predelayLength - 1;
        tank.advance();
        left[i] = current.dry * left[i] + current.wet * lateL;
        right[i] = current.dry * right[i] + current.wet * lateR;
    }
}
} // namespace kelv::dsp
