#include "instruments/vexic/VexicPlateReverb.h"

#include <algorithm>
#include <cmath>

namespace kelv::vexic
{
namespace
{
    constexpr int lineBases[12] = { 142, 107, 379, 277, 672, 4453, 1800, 3720, 908, 4217, 2656, 3163 };
    constexpr int tapBases[14] = { 266, 2974, 1913, 2496, 1690, 187, 1566, 353, 3627, 1728, 3173, 1811, 335, 621 };
    constexpr double pi = 3.141592653589793;

    float level (int tenthsDb, bool off, float scale)
    {
        return off || tenthsDb < -360 ? 0.0f : scale * (float) std::pow (10.0, 0.005 * tenthsDb);
    }

    float oneZero (int hundredsHz, double r)
    {
        if (hundredsHz >= 221)
            return 1.0f;
        const double q = std::cos (2.0 * pi * 100.0 * hundredsHz / r), u = 2.0 - q;
        return (float) (std::sqrt (u * u - 1.0) - u + 1.0);
    }
} // namespace

VexicPlateReverb::VexicPlateReverb() { prepare (44100.0); }

void VexicPlateReverb::prepare (double sampleRate)
{
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const long s = (long) std::floor (rate);
    for (int i = 0; i < 12; ++i)
    {
        lines[(size_t) i].memory.assign ((size_t) std::max (1L, s * lineBases[i] / 20000), 1.0e-30f);
        lines[(size_t) i].length = (int) lines[(size_t) i].memory.size();
        lines[(size_t) i].position = 0;
    }
    pre.memory.assign ((size_t) std::max (1L, s / 4), 1.0e-30f);
    pre.length = 1;
    pre.position = 0;
    const long x = (long) std::floor (0.3163265 * (double) s);
    const size_t earlySize = x == 0 ? 2 : (size_t) 1 << ((int) std::floor (std::log2 ((double) x)) + 2);
    early.assign (earlySize, 1.0e-30f);
    earlyMask = (int) earlySize - 1;
    earlyPosition = 0;
    for (int i = 0; i < 14; ++i)
        taps[(size_t) i] = (int) (s * tapBases[i] / 20000);
    lastSize = 0;
    dirty = true;
    reset();
}

void VexicPlateReverb::reset() noexcept
{
    for (auto& l : lines)
        std::fill (l.memory.begin(), l.memory.end(), 1.0e-30f);
    std::fill (pre.memory.begin(), pre.memory.end(), 1.0e-30f);
    std::fill (early.begin(), early.end(), 1.0e-30f);
    lp = ap = previousLp = 0.0f;
    zA = previousJA = sA = zB = previousJB = sB = 0.0f;
    smoothedWet = -1000.0f;
}

bool VexicPlateReverb::memoriesCleared() const noexcept
{
    for (const auto& l : lines)
        for (float v : l.memory)
            if (std::abs (v) > 1.0e-20f)
                return false;
    return true;
}

void VexicPlateReverb::setControls (float mix, float decay, float damping, float highCut) noexcept
{
    settings.wetLevel = (int) std::floor (421.0 * (0.999 * mix + 0.001) - 360.5);
    settings.decay = (int) std::floor (199.0 * 0.6 * (double) decay * decay * decay + 1.5);
    settings.damping = (int) std::floor (216.0 * (1.0 - damping) + 5.5);
    settings.inputHighCut = (int) std::floor (216.0 * (double) highCut * highCut * highCut + 5.5);
    settings.diffusion = 100;
    dirty = true;
}

void VexicPlateReverb::update() noexcept
{
    const auto& p = settings;
    const double r = rate;
    const long s = (long) std::floor (r);
    inGain = level (p.inputGain, p.inputOff, 1.0f);
    dry = level (p.dryLevel, p.dryOff, 1.0f);
    earlyGain = level (p.earlyLevel, p.earlyOff, 0.5f);
    wet = level (p.wetLevel, p.wetOff, 0.3f);

    if (p.lowCut >= 20)
    {
        const double t = std::tan (pi * std::min ((double) p.lowCut, r / 2.0) / r);
        lowCutCoefficient = (float) ((t - 1.0) / (t + 1.0));
    }
    else
        lowCutCoefficient = 0.0f;
    highCutCoefficient = oneZero (p.inputHighCut, r);
    dampingCoefficient = oneZero (p.damping, r);

    pre.length = (int) std::clamp (s * p.preDelay / 1000L, 1L, (long) pre.memory.size());
    pre.position %= pre.length;

    const long t = s * (p.size + 15) / 115;
    for (int i = 0; i < 12; ++i)
    {
        auto& l = lines[(size_t) i];
        l.length = (int) std::clamp (lineBases[i] * t / 20000L, 1L, (long) l.memory.size());
        l.position %= l.length;
    }
    for (int i = 0; i < 14; ++i)
        taps[(size_t) i] = (int) (tapBases[i] * t / 20000L);
    if (p.size != lastSize)
    {
        lastSize = p.size;
        for (auto& l : lines)
            std::fill (l.memory.begin(), l.memory.end(), 0.0f);
        std::fill (early.begin(), early.end(), 0.0f);
    }

    const float v = (float) std::floor ((double) (p.size + 3) * (double) s / 103.0);
    const int t1 = std::max (1, (int) std::floor (0.03748299f * v)), t2 = std::max (1, (int) std::floor (0.028469386f * v));
    const float e = (float) std::min (t1, t2) / 2.0f, e2 = 0.36f * (float) std::min (t1, t2);
    leftTaps[0] = t1;
    leftGains[0] = e / (float) t1;
    rightTaps[0] = t2;
    rightGains[0] = e2 / (float) t2;
    leftTapCount = rightTapCount = 1;
    if (p.reflections)
    {
        const float leftFactors[6] = { 0.098775506f, 0.12870747f, 0.16574828f, 0.19993196f, 0.2540816f, 0.30823126f };
        const float rightFactors[7] = { 0.048401356f, 0.097448975f, 0.13394557f, 0.1795238f, 0.20333332f, 0.25619045f, 0.315068f };
        const float leftSigns[7] = { 1, 1, -1, 1, 1, 1, 1 }, rightSigns[8] = { 1, -1, 1, 1, -1, 1, 1, -1 };
        leftGains[0] *= leftSigns[0];
        rightGains[0] *= rightSigns[0];
        for (int k = 0; k < 6; ++k)
        {
            leftTaps[(size_t) k + 1] = std::max (1, (int) std::floor (v * leftFactors[k]));
            leftGains[(size_t) k + 1] = leftSigns[k + 1] * e / (float) leftTaps[(size_t) k + 1];
        }
        for (int k = 0; k < 7; ++k)
        {
            rightTaps[(size_t) k + 1] = std::max (1, (int) std::floor (v * rightFactors[k]));
            rightGains[(size_t) k + 1] = rightSigns[k + 1] * e2 / (float) rightTaps[(size_t) k + 1];
        }
        leftTapCount = 7;
        rightTapCount = 8;
    }

    const double h = p.diffusion / 100.0;
    const auto len = [this] (int i) { return (double) lines[(size_t) i].length; };
    if (h != 0.0)
    {
        k1 = (float) std::exp (-49.34111 * (len (0) + len (1)) / (r * h));
        k2 = (float) std::exp (-31.398888 * (len (2) + len (3)) / (r * h));
        k3 = (float) std::exp (-3.4538777 * (len (4) + len (8)) / r * 2.857143 / h);
        k4 = (float) std::exp (-3.4538777 * (len (6) + len (10)) / r * 1.9607843 / h);
    }
    else
        k1 = k2 = k3 = k4 = 0.0f;

    const double j = -6.9077554 * (len (7) + len (9) + len (5) + len (11)) / r;
    const double seconds = p.decay * 0.1;
    const double g = std::pow (std::exp (j / seconds), 0.25);
    decayGain = (float) g;
    const double b = std::pow (std::exp (10.0 * j / (seconds * p.bassMultiplier)), 0.25) / g;
    bassTerm = (float) ((b - 1.0) / 2.0);
    const double tc = std::tan (pi * p.crossover / r), mb = std::min (b, 1.0);
    crossoverCoefficient = (float) ((tc - mb) / (tc + mb));
    dirty = false;
}

void VexicPlateReverb::process (float* left, float* right, int n) noexcept
{
    if (dirty)
        update();
    if (n < 1)
        return;
    const float g = decayGain;
    const float q1 = 0.25f * (1 - g) + g, q2 = 0.7f * (1 - g) + g, w1 = 0.2f * (1 - g) + g, w2 = 0.6f * (1 - g) + g, w3 = 0.5f * (1 - g) + g;
    const float width = (float) settings.width / 100.0f;
    auto& d = lines;
    for (int i = 0; i < n; ++i)
    {
        const float aL = left[i] * inGain, aR = right[i] * inGain;
        const float m = (aL + aR) / 2.0f + 1.0e-30f;
        lp += (m - lp) * highCutCoefficient;
        ap = (lp - ap) * lowCutCoefficient + previousLp;
        previousLp = lp;
        const float u = lowCutCoefficient == 0.0f ? lp : (lp - ap) / 2.0f + 1.0e-30f;

        float eL = 0.0f, eR = 0.0f;
        if (earlyGain != 0.0f)
        {
            for (int k = 0; k < leftTapCount; ++k)
                eL += early[(size_t) ((earlyPosition + leftTaps[(size_t) k]) & earlyMask)] * leftGains[(size_t) k];
            for (int k = 0; k < rightTapCount; ++k)
                eR += early[(size_t) ((earlyPosition + rightTaps[(size_t) k]) & earlyMask)] * rightGains[(size_t) k];
        }

        const float y1 = allPass (d[0], k1, u, k1);
        const float y2 = allPass (d[1], k2, y1, k1);
        early[(size_t) earlyPosition] = y1;
        const float y3 = allPass (d[2], k1, y2, k1);
        const float y4 = allPass (d[3], k2, y3, k1);

        const float h = pre.memory[(size_t) pre.position] + 1.0e-20f;
        pre.memory[(size_t) pre.position] = y4;

        const float out5 = d[5].memory[(size_t) d[5].position], out7 = d[7].memory[(size_t) d[7].position];
        const float out9 = d[9].memory[(size_t) d[9].position], out11 = d[11].memory[(size_t) d[11].position];

        const float jA = out11 * g;
        zA = (jA - zA) * crossoverCoefficient + previousJA;
        previousJA = jA;
        sA = ((zA + jA) * bassTerm + jA + h - sA) * dampingCoefficient + sA;
        d[5].memory[(size_t) d[5].position] = allPass (d[4], k3, sA, k3);
        d[7].memory[(size_t) d[7].position] = allPass (d[6], k4, out5 * g, k4);

        const float jB = out7 * g;
        zB = (jB - zB) * crossoverCoefficient + previousJB;
        previousJB = jB;
        sB = ((zB + jB) * bassTerm + jB + h - sB) * dampingCoefficient + sB;
        d[9].memory[(size_t) d[9].position] = allPass (d[8], k3, sB, k3);
        d[11].memory[(size_t) d[11].position] = allPass (d[10], k4, out9 * g, k4);

        for (auto& l : d)
            l.position = l.position == 0 ? l.length - 1 : l.position - 1;
        pre.position = pre.position == 0 ? pre.length - 1 : pre.position - 1;
        earlyPosition = earlyPosition == 0 ? earlyMask : earlyPosition - 1;

        smoothedWet = smoothedWet == -1000.0f ? wet : smoothedWet + (wet - smoothedWet) * 0.001f;
        const auto& t = taps;
        const float oA = eR * earlyGain
                         + smoothedWet
                               * (d[11].read (t[13]) * w3 + d[5].read (t[7]) + q1 * d[5].read (t[8]) - q2 * d[6].read (t[9])
                                  - w1 * d[7].read (t[10]) - w2 * d[9].read (t[11]) + d[10].read (t[12]));
        const float oB = eL * earlyGain
                         + smoothedWet
                               * (d[7].read (t[6]) * w3 + w2 * d[5].read (t[4]) + d[9].read (t[0]) - q1 * d[9].read (t[1])
                                  - q2 * d[10].read (t[2]) - w1 * d[11].read (t[3]) + d[6].read (t[5]));
        const float w = width * (oB - oA);
        left[i] = oA + oB + w + aL * dry;
        right[i] = oA + oB - w + aR * dry;
    }
}
} // namespace kelv::vexic
