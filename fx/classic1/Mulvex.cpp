#include "fx/classic1/Mulvex.h"

#include "fx/dsp/DrGrid.h"

#include <algorithm>
#include <cmath>

namespace kelv::mulvex
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr int stereoSize = 1160;
constexpr int flangerSize = 4096;
constexpr int longestDelay = 288006;

const char* const modeNames[] = { "Distort", "Lo-fi", "Flanger", "Phaser", "Filter", "Delay", "Reverb", "Stereo", "Trancer", "Stutter", "Vowel", "Ring" };
const char* const rateLabels[] = { "1/8", "1/4", "3/8", "1/2", "3/4", "1/1", "2/1", "4/1", "8/1" };
constexpr double rateBeats[] = { 0.125, 0.25, 0.375, 0.5, 0.75, 1.0, 2.0, 4.0, 8.0 };
const char* const shapeNames[] = { "Sine", "Saw", "Square" };

/** trunc(v * steps + 0.5) clamped to 0..steps; NaN gives 0. */
int stepOf (float v, int steps) noexcept
{
    const float t = v * (float) steps + 0.5f;
    if (! (t >= 0.0f))
        return 0;
    return std::min (steps, (int) t);
}

float clamp01 (float v) noexcept { return dsp::drClamp01 (v); }

/** Depth law of "Mod X" and "Mod Y": b·|b| with b = 2v − 1. */
float depthOf (float v) noexcept
{
    const float b = 2.0f * v - 1.0f;
    return b * std::abs (b);
}

double periodBeats (const float* p) noexcept
{
    const double r = clamp01 (p[6]);
    return std::max (0.001, rateBeats[stepOf (p[5], 8)] * (1.0 - r) * (1.0 - r));
}

// Base lengths of the twelve plate lines and the output taps (line, offset, sign, weight).
constexpr int baseLengths[12] = { 142, 107, 379, 277, 672, 4453, 1800, 3720, 908, 4217, 2656, 3163 };
struct TapRow
{
    int line, offset;
    double sign, weight;
};
constexpr TapRow leftRows[7] = { { 9, 266, 1, -1.0 }, { 9, 2974, -1, 0.25 }, { 10, 1913, -1, 0.7 }, { 11, 2496, -1, 0.2 },
                                 { 5, 1690, 1, 0.6 },  { 6, 187, 1, -1.0 },   { 7, 1566, 1, 0.5 } };
constexpr TapRow rightRows[7] = { { 5, 3627, 1, 0.25 }, { 5, 353, 1, -1.0 }, { 6, 1728, -1, 0.7 }, { 7, 3173, -1, 0.2 },
                                  { 9, 1811, -1, 0.6 }, { 10, 335, 1, -1.0 }, { 11, 621, 1, 0.5 } };
} // namespace

//==============================================================================
void PlateReverb::prepare (double sampleRate)
{
    rate = sampleRate;
    const auto s = (std::int64_t) sampleRate;
    for (size_t k = 0; k < 12; ++k)
    {
        length[k] = (int) std::max<std::int64_t> (1, s * baseLengths[k] / 20000);
        lines[k].assign ((size_t) length[k], 0.0);
    }
    for (size_t i = 0; i < 7; ++i)
    {
        const auto& l = leftRows[i];
        const auto& r = rightRows[i];
        leftTaps[i] = { l.line, (int) (s * l.offset / 20000), l.sign, l.weight, 0.0 };
        rightTaps[i] = { r.line, (int) (s * r.offset / 20000), r.sign, r.weight, 0.0 };
    }
    c1 = std::exp (-49.34111022949219 * (length[0] + length[1]) / rate);
    c2 = std::exp (-31.398887634277344 * (length[2] + length[3]) / rate);
    c3 = std::exp (-3.4538776874542236 * (length[4] + length[8]) / rate * 2.857142925262451);
    c4 = std::exp (-3.4538776874542236 * (length[6] + length[10]) / rate * 1.9607843160629272);
    const double t = std::tan (pi * std::min (317.0, rate / 2.0) / rate);
    highPass = (t - 1.0) / (t + 1.0);
    cachedTime = cachedDamping = cachedLevel = -1000;
    clear();
}

void PlateReverb::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0);
    index.fill (0);
    hpIn = hpOut = dampL = dampR = diffused = 0.0;
    level = -1000.0;
}

void PlateReverb::setControls (int reverbTime, int damping, int levelCode) noexcept
{
    if (reverbTime == cachedTime && damping == cachedDamping && levelCode == cachedLevel)
        return;
    cachedTime = reverbTime;
    cachedDamping = damping;
    cachedLevel = levelCode;
    const double tank = (double) (length[5] + length[7] + length[9] + length[11]);
    decay = std::pow (std::exp (-6.907755374908447 * tank / rate / (reverbTime * 0.1)), 0.25);
    if (damping > 220)
        damp = 1.0;
    else
    {
        const double b = 2.0 - std::cos (628.3185424804688 * damping / rate);
        damp = 1.0 - (b - std::sqrt (b * b - 1.0));
    }
    levelTarget = 0.3 * std::pow (10.0, levelCode * 0.005);
    for (auto* taps : { &leftTaps, &rightTaps })
        for (auto& tap : *taps)
            tap.gain = tap.weight < 0.0 ? tap.sign : tap.sign * (decay + (1.0 - decay) * tap.weight);
}

void PlateReverb::countDown (int first, int last) noexcept
{
    for (int k = first; k <= last; ++k)
    {
        auto& i = index[(size_t) k];
        if (i == 0)
            i = length[(size_t) k];
        --i;
    }
}

double PlateReverb::tapSum (const std::array<Tap, 7>& taps) const noexcept
{
    double sum = 0.0;
    for (const auto& tap : taps)
    {
        const auto& line = lines[(size_t) tap.line];
        sum += line[(size_t) ((index[(size_t) tap.line] + tap.offset) % length[(size_t) tap.line])] * tap.gain;
    }
    return sum;
}

void PlateReverb::process (double m, float& outL, float& outR) noexcept
{
    // Input high-pass: half the difference of the input and its first-order all-pass.
    double u = m;
    if (highPass != 0.0)
    {
        const double p = highPass * (m - hpOut) + hpIn;
        hpIn = m;
        hpOut = p;
        u = 0.5 * (m - p) + 1e-30;
    }

    // Input diffusers.
    const double outCoef[4] = { c1, c2, c1, c2 };
    double in = u;
    for (int k = 0; k < 4; ++k)
    {
        const double o = read (k) - outCoef[k] * in;
        write (k, in + c1 * o);
        in = o;
    }
    countDown (0, 3);
    const double t = diffused + 1e-20;
    diffused = in;

    // Left half of the tank.
    const int index11 = index[11];
    dampL += (decay * read (11) + t - dampL) * damp;
    const double o4 = read (4) - c3 * dampL;
    write (4, dampL + c3 * o4);
    const double r5 = read (5);
    write (5, o4);
    const double in6 = decay * r5, o6 = read (6) - c4 * in6;
    write (6, in6 + c4 * o6);
    write (7, o6);
    countDown (4, 7);

    // Right half.
    dampR += (decay * read (7) + t - dampR) * damp;
    const double o8 = read (8) - c3 * dampR;
    write (8, dampR + c3 * o8);
    const double r9 = read (9);
    write (9, o8);
    const double in10 = decay * r9, o10 = read (10) - c4 * in10;
    write (10, in10 + c4 * o10);
    lines[11][(size_t) index11] = o10;
    countDown (8, 11);

    const double l = tapSum (leftTaps), r = tapSum (rightTaps);
    if (level < -99.0)
        level = levelTarget;
    else
        level += (levelTarget - level) * 0.001;
    outL = (float) (outL + 2.0 * level * l);
    outR = (float) (outR + 2.0 * level * r);
}

//==============================================================================
Mulvex::Mulvex()
    : delayL (bufferSize), delayR (bufferSize), stutterL (bufferSize), stutterR (bufferSize), stereoL (stereoSize), stereoR (stereoSize),
      flangerRing (flangerSize)
{
    plate.prepare (sampleRate);
    reset();
}

void Mulvex::prepare (double rate) noexcept
{
    sampleRate = std::min (rate, 192000.0);
    plate.prepare (sampleRate);
    reset();
}

void Mulvex::reset() noexcept
{
    for (auto* v : { &delayL, &delayR, &stutterL, &stutterR, &stereoL, &stereoR })
        std::fill (v->begin(), v->end(), 0.0f);
    delayWrite = stereoWrite = 0;
    stutterRecorded = stutterRead = stutterSource = stutterFade = 0;
    stutterPhase = 0.0;
    for (auto& e : flangerRing)
        e = { -1e18, 0.0, 0.0 };
    flangerRing[0].stamp = 0.0;
    flangerWrite = flangerRead = 0;
    flangerTime = 0.0;
    flangerRate = -1.0;
    distortState = {};
    delayFilter = {};
    heldL = heldR = 0.0f;
    holdCounter = 0;
    phaserStages = {};
    phaserFeedback = {};
    phaserSweep = -1.0;
    lowStates = {};
    highStates = {};
    trancerEnvelope = ringPhase = 0.0;
    for (auto& b : vowelBands)
        b.s1 = b.s2 = {};
    wet = -1.0f;
    plate.clear();
}

void Mulvex::process (float* left, float* right, int n, const float* p, double tempo) noexcept
{
    if (n < 1 || p[1] != 0.0f)
        return;
    const int mode = stepOf (p[0], 11);
    wetTarget = clamp01 (p[2]);
    if (wet < 0.0f)
        wet = wetTarget;

    Controls c;
    c.x0 = clamp01 (p[3]);
    c.y0 = clamp01 (p[4]);
    const float inputGain = p[10] * p[10];
    const auto outputGain = (float) std::pow (10.0, ((double) p[11] - 0.5) * 2.4);
    const double beats = periodBeats (p);
    const double q = positionBeats / beats;
    c.phase = q - std::floor (q);
    const int shape = stepOf (p[9], 2);
    c.lfo = shape == 0 ? (float) std::sin (2.0 * pi * c.phase) : shape == 1 ? (float) (1.0 - 2.0 * c.phase) : (c.phase < 0.5 ? 1.0f : -1.0f);
    c.depthX = depthOf (p[7]);
    c.xm = std::clamp (c.x0 + c.lfo * c.depthX, 0.0f, 1.0f);
    c.ym = std::clamp (c.y0 + c.lfo * depthOf (p[8]), 0.0f, 1.0f);
    c.periodSeconds = beats * 60.0 / std::max (20.0, tempo);

    if (inputGain != 1.0f)
        for (int i = 0; i < n; ++i)
        {
            left[i] *= inputGain;
            right[i] *= inputGain;
        }

    switch (mode)
    {
        case 0: distort (left, right, n, c); break;
        case 1: lofi (left, right, n, c); break;
        case 2: flanger (left, right, n, c); break;
        case 3: phaser (left, right, n, c); break;
        case 4: filter (left, right, n, c); break;
        case 5: delay (left, right, n, c); break;
        case 6: reverb (left, right, n, c); break;
        case 7: stereo (left, right, n, c); break;
        case 8: trancer (left, right, n, c); break;
        case 9: stutter (left, right, n, c); break;
        case 10: vowel (left, right, n, c); break;
        default: ring (left, right, n, c); break;
    }

    if (outputGain != 1.0f)
        for (int i = 0; i < n; ++i)
        {
            left[i] *= outputGain;
            right[i] *= outputGain;
        }
}

void Mulvex::distort (float* l, float* r, int n, const Controls& c) noexcept
{
    const double u = std::clamp (0.05 + 0.95 * c.x0, 0.0, 1.0), k = 2048.0 * u * u;
    const auto shape = [k] (double v) {
        v = v / (1.0 + k * std::abs (v));
        v = v / (1.0 + k * v * v);
        v = v / (1.0 + k * std::abs (v * v * v));
        return v / (1.0 + k * v * v * v * v);
    };
    const double makeUp = 0.5 / shape (0.5), tc = std::pow (0.1 + 0.9 * c.y0, 4.0);
    wetChannels (l, r, n, [&] (size_t ch, double x, double w) {
        auto& y = distortState[ch];
        y += (x - y) * tc;
        return (1.0 - w) * x + w * (makeUp * shape (y) + (x - y));
    });
}

void Mulvex::lofi (float* l, float* r, int n, const Controls& c) noexcept
{
    const int hold = (int) (128.0f * c.xm * c.xm * c.xm) + 1;
    const double step = (1.0 + 2048.0 * c.ym * c.ym) * 2.0 / 65536.0;
    for (int i = 0; i < n; ++i)
    {
        const float w = glideWet();
        if (holdCounter < 2)
        {
            heldL = (float) (std::floor (l[i] / step + 0.5) * step);
            heldR = (float) (std::floor (r[i] / step + 0.5) * step);
            holdCounter = hold;
        }
        else
            --holdCounter;
        l[i] += (heldL - l[i]) * w;
        r[i] += (heldR - r[i]) * w;
    }
}

void Mulvex::flanger (float* l, float* r, int n, const Controls& c) noexcept
{
    const double longest = std::floor (0.005 * sampleRate);
    const double t = std::clamp ((double) (c.x0 * c.x0 + c.lfo * c.depthX), 0.0, 1.0);
    const double d = longest * (t * (1.0 - 2.0 / longest) + 2.0 / longest);
    const double f = -0.96 * c.ym;
    if (flangerRate < 0.0)
        flangerRate = 1.0 / (longest * (0.5 * (1.0 - 2.0 / longest) + 2.0 / longest));
    for (int i = 0; i < n; ++i)
    {
        const double w = glideWet();
        const double target = flangerTime - 1.0;
        while (flangerRead != flangerWrite && flangerRing[(size_t) flangerRead].stamp < target)
            flangerRead = (flangerRead + 1) & (flangerSize - 1);
        const int prev = (flangerRead - 1) & (flangerSize - 1);
        const auto& e0 = flangerRing[(size_t) prev];
        const auto& e1 = flangerRing[(size_t) flangerRead];
        const double a = e1.stamp > e0.stamp ? std::clamp ((target - e0.stamp) / (e1.stamp - e0.stamp), 0.0, 1.0) : 0.0;
        flangerTime += std::min (0.9, flangerRate);
        flangerWrite = (flangerWrite + 1) & (flangerSize - 1);
        auto& out = flangerRing[(size_t) flangerWrite];
        const double vl = e0.left + (e1.left - e0.left) * a, vr = e0.right + (e1.right - e0.right) * a;
        out.left = f * vl - l[i];
        out.right = f * vr - r[i];
        l[i] = (float) (l[i] + w * vl);
        r[i] = (float) (r[i] + w * vr);
        out.stamp = flangerTime;
        flangerRate += (1.0 / d - flangerRate) * 0.005;
    }
}

void Mulvex::phaser (float* l, float* r, int n, const Controls& c) noexcept
{
    const double t = std::clamp ((double) (c.x0 + c.lfo * c.depthX), 0.0, 1.0);
    const double target = std::max (0.00001, t * t);
    if (phaserSweep < 0.0)
        phaserSweep = target;
    const double f = 0.98 * std::cbrt (0.6 * c.ym);
    for (int i = 0; i < n; ++i)
    {
        const double w = glideWet();
        const double F = std::clamp ((1.0 + 0.5 * t) * phaserSweep * 19950.0 / sampleRate + 50.0 / sampleRate, 0.001, 0.499);
        const double a = (1.0 - F) / (1.0 + F);
        float* ch[2] = { l + i, r + i };
        for (size_t k = 0; k < 2; ++k)
        {
            const double x = *ch[k];
            double in = x - 0.000001 + f * phaserFeedback[k];
            for (auto& s : phaserStages[k])
            {
                const double y = s - a * in;
                s = in + a * y;
                in = y;
            }
            phaserFeedback[k] = in;
            *ch[k] = (float) (x + w * in);
        }
        phaserSweep += (target - phaserSweep) * 0.001;
    }
}

void Mulvex::filter (float* l, float* r, int n, const Controls& c) noexcept
{
    const double cf = 2.0 * (0.1 + 0.8 * c.xm);
    double q = 0.2 + 0.7 * c.ym;
    if (cf <= 1.0)
    {
        const double k = cf * cf * cf;
        if (cf > 0.845)
            q *= ((1.0 - cf) / 0.155) * ((1.0 - cf) / 0.155);
        const double g = 1.0 + 0.6 * q;
        wetChannels (l, r, n, [&] (size_t ch, double x, double w) {
            auto& s = lowStates[ch];
            double v = x;
            for (size_t group = 0; group < 4; ++group)
            {
                double in = v - q * s[group * 8 + 7];
                for (size_t st = group * 8; st < group * 8 + 8; ++st)
                    in = s[st] += (in - s[st]) * k;
                v = s[group * 8 + 7] * g;
            }
            return w * v + (1.0 - w) * x;
        });
        return;
    }
    const double k = 0.5 * (cf - 1.0) * (cf - 1.0) * (cf - 1.0);
    wetChannels (l, r, n, [&] (size_t ch, double x, double w) {
        auto& s = highStates[ch];
        double v = x - 6.2568 * c.ym * s[15];
        for (auto& st : s)
        {
            st += (v - st) * k;
            v -= st;
        }
        return w * v + (1.0 - w) * x;
    });
}

void Mulvex::delay (float* l, float* r, int n, const Controls& c) noexcept
{
    double time = c.periodSeconds;
    while (time > 1.5)
        time *= 0.5;
    const int d = std::min (longestDelay, (int) (std::max (0.0015, time) * sampleRate));
    const double level = (double) c.x0 * c.x0;
    const int tone = c.y0 < 0.5f ? -1 : (c.y0 > 0.5f ? 1 : 0);
    const double dc = tone < 0 ? 0.01 + 1.98 * c.y0 : (tone > 0 ? 0.225 * (2.0 * c.y0 - 1.0) : 0.0);
    float* buffers[2] = { delayL.data(), delayR.data() };
    for (int i = 0; i < n; ++i)
    {
        const double w = glideWet();
        const int readAt = (delayWrite - d + bufferSize) % bufferSize;
        float* ch[2] = { l + i, r + i };
        for (size_t k = 0; k < 2; ++k)
        {
            const double x = *ch[k], dv = buffers[k][readAt];
            auto& s = delayFilter[k];
            s += (dv - s) * dc;
            const double v = tone < 0 ? s : (tone > 0 ? dv - s : dv);
            buffers[k][delayWrite] = (float) (x + level * v);
            *ch[k] = (float) (x + w * level * v);
        }
        delayWrite = (delayWrite + 1) % bufferSize;
    }
}

void Mulvex::reverb (float* l, float* r, int n, const Controls& c) noexcept
{
    const float x3 = c.xm * c.xm * c.xm;
    const auto reverbTime = (int) std::floor (0.75f * x3 * 199.0f + 1.5f);
    const auto damping = (int) std::floor (c.ym * c.ym * 216.0f + 5.5f);
    const auto levelCode = (int) std::floor ((0.75f * x3 * 0.3f + 0.5f) * 421.0f - 360.5f);
    plate.setControls (reverbTime, damping, levelCode);
    for (int i = 0; i < n; ++i)
    {
        const float w = glideWet();
        const double m = 0.5 * (double) (w * l[i] + w * r[i]) + 1e-30;
        plate.process (m, l[i], r[i]);
    }
}

void Mulvex::stereo (float* l, float* r, int n, const Controls& c) noexcept
{
    const float b = 2.0f * c.xm - 1.0f;
    const double d = std::abs (b) * 0.002 * sampleRate;
    const float gl = std::clamp (1.0f - c.ym * b, 0.0f, 1.0f), gr = std::clamp (1.0f + c.ym * b, 0.0f, 1.0f);
    const auto delayed = [this, d] (const std::vector<float>& buf) {
        double pos = stereoWrite - d;
        while (pos < 0.0)
            pos += stereoSize;
        const int i0 = (int) pos % stereoSize, i1 = i0 + 1 == stereoSize ? 0 : i0 + 1;
        return buf[(size_t) i0] + (buf[(size_t) i1] - buf[(size_t) i0]) * (float) (pos - std::floor (pos));
    };
    for (int i = 0; i < n; ++i)
    {
        const float w = glideWet();
        stereoL[(size_t) stereoWrite] = l[i];
        stereoR[(size_t) stereoWrite] = r[i];
        const float dl = b > 0.0f ? delayed (stereoL) : l[i];
        const float dr = b < 0.0f ? delayed (stereoR) : r[i];
        stereoWrite = (stereoWrite + 1) % stereoSize;
        l[i] += (dl * gl - l[i]) * w;
        r[i] += (dr * gr - r[i]) * w;
    }
}

void Mulvex::trancer (float* l, float* r, int n, const Controls& c) noexcept
{
    const double sharp = 1.0 + 50.0 * (1.0 - c.x0) * (1.0 - c.x0);
    const double depth = 1.0 - (double) c.y0 * c.y0;
    const double period = std::max (1.0, c.periodSeconds * sampleRate);
    double phase = c.phase;
    for (int i = 0; i < n; ++i)
    {
        const double u = (phase - 0.01) / 0.99;
        const double target = phase < 0.01 ? 100.0 * phase : 1.0 - std::min (1.0, sharp * u * u * u * u);
        trancerEnvelope += (target - trancerEnvelope) * 0.01;
        const auto g = (float) (1.0 - trancerEnvelope * depth);
        l[i] *= g;
        r[i] *= g;
        phase += 1.0 / period;
        if (phase >= 1.0)
            phase -= 1.0;
    }
}

void Mulvex::stutter (float* l, float* r, int n, const Controls& c) noexcept
{
    const int limit = std::min (longestDelay, (int) (1.5 * sampleRate));
    const double period = std::max (1.0, c.periodSeconds * sampleRate);
    for (int i = 0; i < n; ++i)
    {
        const float w = glideWet();
        if (stutterRecorded < limit)
        {
            stutterL[(size_t) stutterRecorded] = l[i];
            stutterR[(size_t) stutterRecorded] = r[i];
            ++stutterRecorded;
        }
        stutterPhase += 1.0 / period;
        if (stutterPhase >= 1.0 || stutterRead + 1 >= limit)
        {
            stutterPhase -= std::floor (stutterPhase);
            stutterSource = stutterRead;
            stutterFade = 192;
            stutterRead = 0;
        }
        if (stutterRead < stutterRecorded)
        {
            const bool fading = stutterFade > 0 && stutterSource < stutterRecorded;
            const float mixIn = (float) stutterFade / 192.0f;
            const auto take = [&] (const std::vector<float>& buf) {
                const float v = buf[(size_t) stutterRead];
                return fading ? v * (1.0f - mixIn) + buf[(size_t) stutterSource] * mixIn : v;
            };
            const float vl = take (stutterL), vr = take (stutterR);
            l[i] += (vl - l[i]) * w;
            r[i] += (vr - r[i]) * w;
        }
        if (stutterFade > 0)
        {
            --stutterFade;
            ++stutterSource;
        }
        ++stutterRead;
    }
}

void Mulvex::vowel (float* l, float* r, int n, const Controls& c) noexcept
{
    static constexpr double formants[3][4] = { { 250, 700, 2500, 3500 }, { 700, 1250, 2500, 3500 }, { 250, 2500, 2700, 3500 } };
    static constexpr double upper[4] = { 4200, 8500, 10000, 12000 };
    const float v = 3.0f * c.xm;
    int vi = 0;
    double f = 0.0;
    if (c.xm < 1.0f)
    {
        vi = std::min (2, (int) v);
        f = v - (float) vi;
    }
    const int vj = (vi + 1) % 3;
    const double shift = std::pow (2.0, 1.86 * c.ym - 1.0);
    for (size_t k = 0; k < 8; ++k)
    {
        const double hz = (k < 4 ? formants[vi][k] + (formants[vj][k] - formants[vi][k]) * f : upper[k - 4]) * shift;
        const double omega = hz < 10.0 ? 2.0 * pi * 10.0 / sampleRate : 2.0 * pi * std::min (0.49 * sampleRate, hz) / sampleRate;
        const double sn = std::sin (omega), alpha = sn / 24.0;
        auto& b = vowelBands[k];
        b.b0 = 0.5 * sn / (1.0 + alpha);
        b.b1 = 0.0;
        b.b2 = -b.b0;
        b.a1 = -2.0 * std::cos (omega) / (1.0 + alpha);
        b.a2 = (1.0 - alpha) / (1.0 + alpha);
    }
    const double scale = 1.0 - 0.125 * vi;
    wetChannels (l, r, n, [&] (size_t ch, double x, double w) {
        double sum = 0.0;
        for (auto& b : vowelBands)
        {
            const double y = b.b0 * x + b.s1[ch];
            b.s1[ch] = b.b1 * x - b.a1 * y + b.s2[ch];
            b.s2[ch] = b.b2 * x - b.a2 * y;
            sum += y;
        }
        return (1.0 - w) * x + w * scale * sum;
    });
}

void Mulvex::ring (float* l, float* r, int n, const Controls& c) noexcept
{
    const double step = std::pow (2.0, 5.0 + 8.7 * c.xm) / sampleRate;
    for (int i = 0; i < n; ++i)
    {
        const double w = glideWet();
        const double m = std::sin (2.0 * pi * ringPhase);
        ringPhase += step;
        ringPhase -= std::floor (ringPhase);
        l[i] = (float) (l[i] * (1.0 - w) + w * l[i] * m);
        r[i] = (float) (r[i] * (1.0 - w) + w * r[i] * m);
    }
}

std::unique_ptr<Effect> createMulvex() { return std::make_unique<Mulvex>(); }

std::string formatParam (int index, float v, double tempo)
{
    switch (index)
    {
        case 0: return modeNames[stepOf (v, 11)];
        case 1: return v == 0.0f ? "off" : "on";
        case 5:
        {
            const int i = stepOf (v, 8);
            return dsp::drText ("%s (%.0f ms)", rateLabels[i], 60000.0 * rateBeats[i] / std::max (20.0, tempo));
        }
        case 7:
        case 8: return dsp::drText ("%+.0f%%", 100.0 * (double) depthOf (v));
        case 9: return shapeNames[stepOf (v, 2)];
        case 10: return dsp::drText ("%.1f dB", 40.0 * std::log10 (std::max ((double) v, 0.0001)));
        case 11: return dsp::drText ("%+.1f dB", ((double) v - 0.5) * 48.0);
        default: return dsp::drText ("%.0f%%", 100.0 * (double) v);
    }
}
} // namespace kelv::mulvex
