// The Darazadevo Zide delay and plate reverb; everything but the constructors runs on the audio thread.
#include "instruments/tranzirabass/TranziraBassEffects.h"

#include <algorithm>
#include <cmath>

namespace kelv::tranzirabass
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr std::uint32_t ringMask = (1u << 18) - 1, preMask = (1u << 15) - 1;
constexpr double syncTable[18] = { 1.0 / 64, 1.0 / 32, 1.0 / 24, 3.0 / 64, 1.0 / 16, 1.0 / 12, 3.0 / 32, 1.0 / 3, 1.0 / 8,
                                   1.0 / 6,  3.0 / 16, 1.0 / 4,  1.0 / 3,  3.0 / 8,  1.0 / 2,  2.0 / 3, 3.0 / 4, 1.0 };
constexpr float toneBreakpoints[5] = { 270.0f, 480.0f, 1300.0f, 7000.0f, 22000.0f };
constexpr int sectionLengths[12] = { 142, 107, 379, 277, 672, 4453, 1800, 3720, 908, 4217, 2656, 3163 };
constexpr int tapLengths[14] = { 266, 2974, 1913, 2496, 1690, 187, 1566, 353, 3627, 1728, 3173, 1811, 335, 621 };
constexpr float lnThousandth = -6.9077554f;
} // namespace

TranziraDelay::TranziraDelay (double sampleRate)
    : rate (sampleRate), ring (ringMask + 1, 0.0f), preRing (preMask + 1, 0.0f),
      attackCoef ((float) (1.0L - std::pow (0.1L, 1.0L / 441.0L))), releaseCoef ((float) (1.0L - std::pow (0.1L, 1.0L / 4410.0L))),
      fadeLength (std::max (1, (int) (0.3 * sampleRate))), fadeStep (1.0f / (float) fadeLength)
{
    const float k = (float) std::tan (pi * 20.0 / rate);
    for (auto* f : { &outA, &outB })
    {
        f->b0 = 1.0f / (1.0f + k);
        f->b1 = -f->b0;
        f->a1 = (1.0f - k) / (1.0f + k);
    }
}

void TranziraDelay::setParam (int index, float v) noexcept
{
    switch (index)
    {
        case 32: on = v >= 0.5f; break;
        case 33: sync = v >= 0.5f; break;
        case 34: amount = v; break;
        case 35:
            syncBeats = 4.0 * syncTable[std::clamp ((int) (17.0f * v + 0.5f), 0, 17)];
            freeSeconds = 0.49 * v + 0.01;
            break;
        case 36: rightTap = v; break;
        case 37: feedback = v; break;
        case 38: tone = v; break;
        case 39:
            stereoA = 0.5f + v / 2.0f;
            stereoB = 1.0f - stereoA;
            break;
        default: break;
    }
}

void TranziraDelay::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    std::fill (preRing.begin(), preRing.end(), 0.0f);
    blockerIn = blockerOut = 0.0f;
    toneLow = toneBand = 0.0f;
}

void TranziraDelay::setUpSet (int set, double seconds, float right) noexcept
{
    tapTime[(size_t) set] = seconds;
    tapRight[(size_t) set] = right;
    tapLenA[(size_t) set] = rate * seconds + 1.0;
    tapLenB[(size_t) set] = (1.0 - right / 2.0) * (tapLenA[(size_t) set] - 0.9999) + 1.0;
}

void TranziraDelay::beginChunk (double tempo) noexcept
{
    const double t = sync ? syncBeats * 60.0 / std::max (tempo, 1e-3) : freeSeconds;
    if (currentTime == 0.0)
    {
        currentTime = t;
        setUpSet (0, t, currentRight);
        setUpSet (1, t, currentRight);
    }
    else if (! fading && (t != currentTime || rightTap != currentRight))
    {
        targetSet = activeSet ^ 1;
        fadeCounter = 0;
        fading = true;
        currentTime = t;
        currentRight = rightTap;
        setUpSet (targetSet, t, rightTap);
    }
}

float TranziraDelay::readTap (int set, double position) const noexcept
{
    const auto whole = (std::uint32_t) (std::int64_t) position;
    if (set == 1)
        return ring[(write - whole) & ringMask];
    const float f = (float) (position - (double) (std::int64_t) position);
    return ring[(write - whole) & ringMask] * (1.0f - f) + ring[(write - whole - 1) & ringMask] * f;
}

void TranziraDelay::process (float& left, float& right) noexcept
{
    const float tapA = fadeGain[0] * readTap (0, tapLenA[0]) + fadeGain[1] * readTap (1, tapLenA[1]);
    const float tapB = fadeGain[0] * readTap (0, tapLenB[0]) + fadeGain[1] * readTap (1, tapLenB[1]);

    const float fed = tapA * feedback / std::max (1.0f, drive * makeup);
    const float y = 0.99928814f * (fed - blockerIn) + 0.99857622f * blockerOut;
    blockerIn = fed;
    blockerOut = y;
    const float u = (left + right) / 2.0f * amount + y;

    if (toneCounter == 0)
    {
        const float p = tone < 0.0f ? 0.0f : std::min (tone, 1.0f) * 3.999f;
        const int i = (int) p;
        const float f = toneBreakpoints[i] + (toneBreakpoints[i + 1] - toneBreakpoints[i]) * (p - (float) i);
        if (f != toneLastFrequency)
        {
            toneF = (float) (2.0 * std::sin (pi * std::min (f / (2.0 * rate), 0.25)));
            toneLastFrequency = f;
        }
        toneQ = std::min (2.0f, 2.0f / toneF - toneF / 2.0f);
    }
    toneCounter = (toneCounter + 1) & 3;
    float lowSum = 0.0f;
    for (int pass = 0; pass < 2; ++pass)
    {
        toneLow += toneF * toneBand;
        const float high = u - toneQ * toneBand - toneLow;
        toneBand += toneF * high;
        lowSum += toneLow;
    }
    const float filtered = lowSum * 0.5f;

    const float v = drive * filtered;
    const float sat = v < -3.0f ? -1.0f : (v > 3.0f ? 1.0f : v * (v * v + 27.0f) / (9.0f * v * v + 27.0f));
    float output = sat * makeup;
    const float level = std::abs (output);
    limiterEnv += (level - limiterEnv) * (level >= limiterEnv ? attackCoef : releaseCoef);
    if (limiterEnv > 1.0f)
        output /= limiterEnv;

    preRing[preWrite] = output;
    ring[write] = preRing[(preWrite - 65) & preMask];
    preWrite = (preWrite + 1) & preMask;
    write = (write + 1) & ringMask;

    const float a = outA.process (tapA), b = outB.process (tapB);
    left += stereoA * a + stereoB * b;
    right += stereoA * b + stereoB * a;

    if (fading)
    {
        const float x = (float) fadeCounter * fadeStep;
        fadeGain = activeSet == 0 ? std::array<float, 2> { 1.0f - x, x } : std::array<float, 2> { x, 1.0f - x };
        if (++fadeCounter >= fadeLength)
        {
            fading = false;
            for (auto& g : fadeGain)
                g = g < 0.5f ? 0.0f : 1.0f;
            activeSet = targetSet;
        }
    }
}

// ---------------------------------------------------------------------------------------------

TranziraReverb::TranziraReverb (double sampleRate) : rate (sampleRate)
{
    const auto r = (std::int64_t) sampleRate;
    std::int64_t total = 0;
    std::array<int, 12> capacity {};
    for (size_t i = 0; i < 12; ++i)
    {
        capacity[i] = (int) std::max<std::int64_t> (1, r * sectionLengths[i] / 20000);
        total += capacity[i];
    }
    const int predelayCapacity = (int) std::max<std::int64_t> (1, r / 4);
    const auto w = (std::int64_t) (r * 13950 / 44100);
    int earlySize = 2;
    if (w >= 1)
        earlySize = 1 << ((int) std::floor (std::log2 ((double) (w | 1))) + 2);
    buffer.assign ((size_t) (total + predelayCapacity + earlySize), 0.0f);
    float* at = buffer.data();
    for (size_t i = 0; i < 12; ++i)
    {
        sections[i] = { at, capacity[i], capacity[i], 0 };
        at += capacity[i];
    }
    predelay = { at, predelayCapacity, 1, 0 };
    at += predelayCapacity;
    earlyLine = { at, earlySize, earlySize, 0 };
    earlyMask = earlySize - 1;
}

void TranziraReverb::setParam (int index, float x) noexcept
{
    switch (index)
    {
        case 15: lowCutHz = (int) std::floor (2981.0f * x + 19.5f); break;
        case 16: highCut = (int) std::floor (216.0f * x + 5.5f); break;
        case 17: predelayMs = (int) std::floor (250.0f * x + 0.5f); break;
        case 18: predelayFeedback = x; break;
        case 19: size = (int) std::floor (99.0f * x + 1.5f); break;
        case 20: diffusion = (int) std::floor (100.0f * x + 0.5f); break;
        case 21: decay = (int) std::floor (199.0f * x * x + 1.5f); break;
        case 22: damping = (int) std::floor (216.0f * x + 5.5f); break;
        case 23: widthPercent = (int) std::floor (200.0f * x + 0.5f); break;
        case 24: dry = (int) std::floor (421.0f * x - 360.5f); break;
        case 25: early = (int) std::floor (421.0f * x - 360.5f); break;
        case 26: wet = (int) std::floor (421.0f * x - 360.5f); break;
        default: return;
    }
    dirty = true;
}

void TranziraReverb::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 1e-30f);
    lp = lp1 = ap1 = damp1 = damp2 = 0.0f;
    wetUnset = true;
    dirty = true;
}

void TranziraReverb::update() noexcept
{
    const float r = (float) rate;
    const auto ri = (std::int64_t) rate;
    const auto smoothing = [r] (int hundredsHz) {
        if (hundredsHz >= 221)
            return 1.0f;
        const float c = 2.0f - std::cos (2.0f * (float) pi * (float) hundredsHz * 100.0f / r);
        return std::sqrt (c * c - 1.0f) - c + 1.0f;
    };
    highCutCoef = smoothing (highCut);
    if (lowCutHz < 20)
        lowCutCoef = 0.0f;
    else
    {
        const float k = std::tan ((float) pi * std::min ((float) lowCutHz, r / 2.0f) / r);
        lowCutCoef = (k - 1.0f) / (k + 1.0f);
    }
    predelay.length = (int) std::clamp<std::int64_t> (ri * predelayMs / 1000, 1, predelay.capacity);
    predelay.index %= predelay.length;
    const std::int64_t g = ri * (size + 15) / 115;
    std::array<int, 12> len {};
    for (size_t i = 0; i < 12; ++i)
    {
        auto& s = sections[i];
        s.length = (int) std::clamp<std::int64_t> (sectionLengths[i] * g / 20000, 1, s.capacity);
        s.index %= s.length;
        len[i] = s.length;
    }
    for (size_t i = 0; i < 14; ++i)
        taps[i] = (int) (tapLengths[i] * g / 20000);
    const float h = (float) (ri * (size + 3) / 103);
    const float left[4] = { 1653.0f, 4356.0f, 5676.0f, 7309.5f }, right[4] = { 1255.5f, 2134.5f, 4297.5f, 5907.0f };
    for (size_t j = 0; j < 4; ++j)
    {
        eA[j] = std::clamp ((int) (h * left[j] / 44100.0f), 1, earlyMask);
        eB[j] = std::clamp ((int) (h * right[j] / 44100.0f), 1, earlyMask);
    }
    const float m = (float) std::min (eA[0], eB[0]);
    for (size_t j = 0; j < 4; ++j)
    {
        gA[j] = 0.5f * m / (float) eA[j];
        gB[j] = 0.36f * m / (float) eB[j];
    }
    if (size != clearedSize)
    {
        clearedSize = size;
        for (auto& s : sections)
            std::fill (s.data, s.data + s.capacity, 0.0f);
        std::fill (earlyLine.data, earlyLine.data + earlyLine.capacity, 0.0f);
    }
    const float d = (float) diffusion / 100.0f;
    if (diffusion == 0)
        c1 = c2 = dd1 = dd2 = 0.0f;
    else
    {
        c1 = std::exp ((float) (len[0] + len[1]) / 2.0f / r * lnThousandth / (0.07f * d));
        c2 = std::exp ((float) (len[2] + len[3]) / 2.0f / r * lnThousandth / (0.11f * d));
        dd1 = std::exp ((float) (len[4] + len[8]) / 2.0f / r * lnThousandth / (0.35f * d));
        dd2 = std::exp ((float) (len[6] + len[10]) / 2.0f / r * lnThousandth / (0.51f * d));
    }
    decayGain = std::pow (std::exp ((float) (len[5] + len[7] + len[9] + len[11]) / r * lnThousandth / ((float) decay / 10.0f)), 0.25f);
    dampingCoef = smoothing (damping);
    dryGain = dry == -361 ? 0.0f : std::pow (10.0f, (float) dry / 200.0f);
    earlyGain = early == -361 ? 0.0f : 0.5f * std::pow (10.0f, (float) early / 200.0f);
    wetTarget = wet == -361 ? 0.0f : 0.3f * std::pow (10.0f, (float) wet / 200.0f);
    dirty = false;
}

float TranziraReverb::allpass (Line& l, float in, float a, float b) noexcept
{
    const float delayed = l.data[l.index];
    const float out = delayed - a * in;
    l.data[l.index] = in + b * out;
    if (--l.index < 0)
        l.index = l.length - 1;
    return out;
}

float TranziraReverb::tapOf (const Line& l, int t) const noexcept { return l.data[(l.index + t) % l.length]; }

void TranziraReverb::process (float* left, float* right, int n) noexcept
{
    if (dirty)
        update();
    const float k = decayGain;
    const float wa = k + (1 - k) / 2, wb = k + (1 - k) / 4, wc = k + 0.7f * (1 - k), wd = k + 0.2f * (1 - k), we = k + 0.6f * (1 - k);
    auto& s = sections;
    for (int i = 0; i < n; ++i)
    {
        const float mono = (left[i] + right[i]) / 2.0f + 1e-30f;
        lp += (mono - lp) * highCutCoef;
        float in = lp;
        if (lowCutCoef != 0.0f)
        {
            const float ap = lowCutCoef * (lp - ap1) + lp1;
            lp1 = lp;
            ap1 = ap;
            in = (lp - ap) / 2.0f + 1e-30f;
        }
        float earlyL = 0.0f, earlyR = 0.0f;
        if (earlyGain != 0.0f)
        {
            const auto e = [this] (int back) { return earlyLine.data[(earlyLine.index - back) & earlyMask]; };
            earlyL = gA[0] * e (eA[0]) + gA[1] * e (eA[1]) - gA[2] * e (eA[2]) + gA[3] * e (eA[3]);
            earlyR = gB[0] * e (eB[0]) - gB[1] * e (eB[1]) + gB[2] * e (eB[2]) + gB[3] * e (eB[3]);
        }
        float x = allpass (s[0], in, c1, c1);
        earlyLine.data[earlyLine.index] = x;
        earlyLine.index = (earlyLine.index + 1) & earlyMask;
        x = allpass (s[1], x, c2, c1);
        x = allpass (s[2], x, c1, c1);
        x = allpass (s[3], x, c2, c1);

        const float delayed = predelay.data[predelay.index];
        predelay.data[predelay.index] = x + predelayFeedback * delayed;
        if (--predelay.index < 0)
            predelay.index = predelay.length - 1;
        const float pre = delayed + 1e-20f;

        const float loopBack = s[11].data[s[11].index];
        damp1 += (k * loopBack + pre - damp1) * dampingCoef;
        float t = allpass (s[4], damp1, dd1, dd1);
        const float old5 = s[5].data[s[5].index];
        s[5].data[s[5].index] = t;
        if (--s[5].index < 0)
            s[5].index = s[5].length - 1;
        t = allpass (s[6], old5 * k, dd2, dd2);
        s[7].data[s[7].index] = t;
        if (--s[7].index < 0)
            s[7].index = s[7].length - 1;
        const float out7 = s[7].data[s[7].index];

        damp2 += (k * out7 + pre - damp2) * dampingCoef;
        t = allpass (s[8], damp2, dd1, dd1);
        const float old9 = s[9].data[s[9].index];
        s[9].data[s[9].index] = t;
        if (--s[9].index < 0)
            s[9].index = s[9].length - 1;
        t = allpass (s[10], old9 * k, dd2, dd2);
        s[11].data[s[11].index] = t;
        if (--s[11].index < 0)
            s[11].index = s[11].length - 1;

        const float tankL = tapOf (s[9], taps[0]) - wb * tapOf (s[9], taps[1]) - wc * tapOf (s[10], taps[2]) - wd * tapOf (s[11], taps[3])
                            + we * tapOf (s[5], taps[4]) + tapOf (s[6], taps[5]) + wa * tapOf (s[7], taps[6]);
        const float tankR = tapOf (s[5], taps[7]) + wb * tapOf (s[5], taps[8]) - wc * tapOf (s[6], taps[9]) - wd * tapOf (s[7], taps[10])
                            - we * tapOf (s[9], taps[11]) + tapOf (s[10], taps[12]) + wa * tapOf (s[11], taps[13]);
        if (wetUnset)
        {
            wetGain = wetTarget;
            wetUnset = false;
        }
        else
            wetGain += (wetTarget - wetGain) * 0.001f;
        const float wetL = earlyGain * earlyL + wetGain * tankL, wetR = earlyGain * earlyR + wetGain * tankR;
        const float sum = wetL + wetR, diff = (wetL - wetR) * (float) widthPercent / 100.0f;
        left[i] = dryGain * left[i] + sum + diff;
        right[i] = dryGain * right[i] + sum - diff;
    }
}
} // namespace kelv::tranzirabass
