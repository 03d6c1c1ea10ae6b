#include "instruments/ZezadEffects.h"

#include <algorithm>
#include <cmath>

namespace kelv::zezad
{
namespace
{
constexpr double pi = 3.141592653589793;

inline float flush (float x) noexcept { return std::abs (x) < 1.0e-9f ? 0.0f : x; }
} // namespace

float Biquad::process (float x) noexcept
{
    const float y = highPass ? b0 * (x - 2.0f * x1 + x2) - a1 * y1 - a2 * y2
                             : b0 * (x + 2.0f * x1 + x2) - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = flush (y);
    return y1;
}

void designFilter (Biquad& f, bool highPass, float cutoff, double sampleRate) noexcept
{
    cutoff = std::clamp (cutoff, 10.0f, (float) (sampleRate * 0.47619049781574513));
    if (cutoff == f.cutoff && sampleRate == f.storedRate && highPass == f.highPass)
        return;
    f.cutoff = cutoff;
    f.storedRate = sampleRate;
    f.highPass = highPass;
    const double w = 2.0 * pi * cutoff / sampleRate;
    const double s = std::sin (w), k = std::cos (w);
    f.b0 = flush ((float) (((highPass ? k : -k) + 1.0) / (2.0 + s)));
    f.a1 = flush ((float) (-2.0 * k / (1.0 + s)));
    f.a2 = flush ((float) ((1.0 - s) / (1.0 + s)));
}

void TapeDelay::init (int requested, double start)
{
    length = requested < 5 ? 4 : requested;
    minSpeed = 1.0 / length;
    targetSpeed = speed = 1.0 / (((1.0 - 2.0 / length) * 0.5 + 2.0 / length) * length);
    position = startPosition = start;
    lfoPhase = 0.0;
    depth = 0.0f;
    feedback = 0.0f;
    outGain = 0.0f;
    outTarget = 1.0f;
    lowPass = Biquad {};
    highPass = Biquad {};
    highPass.highPass = true;
    for (auto& l : lists)
    {
        l.value.assign ((size_t) length + 256 + 4, 0.0f);
        l.time.assign ((size_t) length + 256 + 4, 0.0);
        l.count = l.leading = l.cursor = 0;
        l.extra = false;
    }
    writeIndex = 0;
}

void TapeDelay::reset() noexcept
{
    position = startPosition;
    speed = targetSpeed;
    outGain = 0.0f;
    lfoPhase = 0.0;
    for (auto& l : lists)
    {
        l.count = l.leading = l.cursor = 0;
        l.extra = false;
    }
    lowPass.x1 = lowPass.x2 = lowPass.y1 = lowPass.y2 = 0.0f;
    highPass.x1 = highPass.x2 = highPass.y1 = highPass.y2 = 0.0f;
}

float TapeDelay::process (float in) noexcept
{
    const double t = lfoPhase < 0.5 ? 2.0 * lfoPhase : 1.0 - (2.0 * lfoPhase - 1.0);
    lfoPhase += lfoStep;
    if (lfoPhase >= 1.0)
        lfoPhase -= std::floor (lfoPhase);

    // Read the previous pass at the current position.
    auto& rl = lists[1 - writeIndex];
    float out = 0.0f;
    {
        const int first = 3 - rl.leading;
        const int last = 3 + rl.count - (rl.extra ? 0 : 1); // index of the last valid point
        int k = std::max (rl.cursor, first);
        bool found = false;
        for (; k < last; ++k)
            if (position <= rl.time[(size_t) k + 1])
            {
                found = true;
                break;
            }
        if (found && position >= rl.time[(size_t) k] - 1.0e-12)
        {
            const double t0 = rl.time[(size_t) k], t1 = rl.time[(size_t) k + 1];
            const double frac = t1 != t0 ? (position - t0) / (t1 - t0) : 0.0;
            out = flush ((float) (rl.value[(size_t) k] + (rl.value[(size_t) k + 1] - rl.value[(size_t) k]) * frac));
            rl.cursor = k;
        }
        else if (found)
            rl.cursor = k;
    }
    if (lowPass.on)
        out = lowPass.process (out);
    if (highPass.on)
        out = highPass.process (out);

    const double e = std::max (1.0, 1.0 + depth * t * t * (3.0 - 2.0 * t));
    const double s = std::max (minSpeed, std::min (0.2, e * speed));
    const float w = flush (in) + feedback * out;

    auto& wl = lists[writeIndex];
    position += s;
    if (position >= 1.0)
    {
        // Carry the tail of the pass being read in front of the pass just written.
        const int carried = std::min (3, rl.count);
        for (int i = 0; i < carried; ++i)
        {
            const int from = 3 + rl.count - carried + i;
            const int to = 3 - carried + i;
            wl.value[(size_t) to] = rl.value[(size_t) from];
            wl.time[(size_t) to] = rl.time[(size_t) from] - 1.0;
        }
        wl.leading = carried;
        const auto end = (size_t) (3 + wl.count);
        if (end < wl.value.size())
        {
            wl.value[end] = w;
            wl.time[end] = position;
            wl.extra = true;
        }
        wl.cursor = 0;
        writeIndex = 1 - writeIndex;
        position -= 1.0;
        auto& fresh = lists[writeIndex];
        fresh.count = fresh.leading = fresh.cursor = 0;
        fresh.extra = false;
    }
    auto& target = lists[writeIndex];
    const auto slot = (size_t) (3 + target.count);
    if (slot + 1 < target.value.size())
    {
        target.value[slot] = w;
        target.time[slot] = position;
        ++target.count;
    }

    const float result = out * outGain;
    outGain = flush (outGain + 0.01f * (outTarget - outGain));
    speed += 0.005 * (targetSpeed - speed);
    return result;
}

void Chorus::prepare (double sr)
{
    sampleRate = sr;
    const double v = 0.02 * sr;
    p.init ((int) (1.1 * v), 0.0);
    q.init ((int) (0.854 * v), 0.467);
    r.init ((int) v, 0.778);
    prepared = true;
    setMix (mix);
    setDepth (depth);
    setRate (rate);
    reset();
}

void Chorus::setDepth (float d) noexcept
{
    depth = std::clamp (d, 0.0f, 1.0f);
    p.depth = q.depth = r.depth = depth;
}

void Chorus::setRate (float value) noexcept
{
    rate = value;
    const double rc = 5.0 * value + 0.1;
    p.lfoStep = std::max (0.0, 0.896 * rc) / sampleRate;
    q.lfoStep = std::max (0.0, rc) / sampleRate;
    r.lfoStep = std::max (0.0, 0.689 * rc) / sampleRate;
}

void Chorus::setMix (float m) noexcept
{
    mix = m;
    p.outTarget = q.outTarget = r.outTarget = m;
}

void Chorus::reset() noexcept
{
    p.reset();
    q.reset();
    r.reset();
}

void Chorus::process (float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float mono = left[i] + right[i];
        const float a = p.process (mono), b = q.process (mono), c = r.process (mono);
        left[i] += a + b;
        right[i] += c + b;
    }
}

void Phaser::reset() noexcept
{
    for (auto& ch : sections)
        std::fill (ch, ch + 6, 0.0f);
    memory[0] = memory[1] = 0.0f;
    phase = 0.0;
    ramp = 0.0f;
    centreSmoothed = mixSmoothed = -1.0f;
}

void Phaser::process (float* left, float* right, int n) noexcept
{
    const float p1 = 0.5f * depth * depth * depth;
    const float fb = std::pow (std::max (feedback, 0.0f), 0.33333334f);
    const float m = std::max (mix, 0.00001f);
    const float c = std::max (centre * centre, 0.00001f);
    if (centreSmoothed == -1.0f)
        centreSmoothed = c;
    if (mixSmoothed == -1.0f)
        mixSmoothed = m;
    const double lo = 50.0 / sampleRate, span = 20000.0 / sampleRate - 50.0 / sampleRate;
    float* channels[2] { left, right };
    for (int i = 0; i < n; ++i)
    {
        ramp += (1.0f - ramp) * 0.01f;
        const double x = std::min (((std::cos (phase) + 1.0) * p1 + centreSmoothed) * span + lo, 0.499);
        const float a = (float) ((1.0 - x) / (1.0 + x));
        phase += 0.0005 * 44100.0 * rate * rate / sampleRate;
        if (phase > 2.0 * pi)
            phase -= 2.0 * pi;
        centreSmoothed += 0.001f * (c - centreSmoothed);
        for (int ch = 0; ch < 2; ++ch)
        {
            float u = memory[ch] * fb * 0.98f + channels[ch][i] * ramp - 0.000001f;
            for (int s = 0; s < 6; ++s)
            {
                float& st = sections[ch][s];
                const float y = st - a * u;
                st = u + a * y;
                u = y;
            }
            memory[ch] = u;
            channels[ch][i] += u * mixSmoothed;
        }
        mixSmoothed += 0.001f * (m - mixSmoothed);
    }
}

void Delay::prepare (double rate)
{
    sampleRate = rate;
    left.init ((int) (2.0 * rate), 0.0);
    right.init ((int) (2.0 * rate), 0.7);
    prepared = true;
    applyLines();
    updateSpeeds();
    reset();
}

void Delay::applyLines() noexcept
{
    for (auto* line : { &left, &right })
    {
        line->feedback = 0.84f * feedback;
        line->depth = std::clamp (0.01f * depth * depth, 0.0f, 1.0f);
        line->outTarget = mix * mix;
        line->lowPass.on = true;
        line->highPass.on = true;
        designFilter (line->lowPass, false, highCut, sampleRate);
        designFilter (line->highPass, true, lowCut, sampleRate);
    }
}

void Delay::updateSpeeds() noexcept
{
    auto speedFor = [this] (const TapeDelay& line, float x) {
        const int n = (int) (7.0f * std::clamp (x, 0.0f, 1.0f));
        double t = 2.0 / ((0.26666666666666666 / (n + 1)) * std::max (tempo, 1.0));
        t = std::min (std::clamp (t, 0.0, 1.0), 0.99);
        const double l = line.length;
        return 1.0 / ((2.0 / l + (1.0 - 2.0 / l) * t) * l);
    };
    left.targetSpeed = speedFor (left, leftTime);
    right.targetSpeed = speedFor (right, rightTime);
}

void Delay::reset() noexcept
{
    left.reset();
    right.reset();
}

void Delay::process (float* l, float* r, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        l[i] += left.process (l[i]);
        r[i] += right.process (r[i]);
    }
}

namespace
{
constexpr int lineBase[12] { 142, 107, 379, 277, 672, 4453, 1800, 3720, 908, 4217, 2656, 3163 };
constexpr int tapBase[14] { 266, 2974, 1913, 2496, 1690, 187, 1566, 353, 3627, 1728, 3173, 1811, 335, 621 };
} // namespace

void PlateReverb::prepare (double rate)
{
    sampleRate = rate;
    const auto sr = (std::int64_t) rate;
    for (int i = 0; i < 12; ++i)
    {
        lines[i].data.assign ((size_t) std::max<std::int64_t> (2, lineBase[i] * sr / 20000 + 2), 1.0e-30f);
        lines[i].length = 1;
        lines[i].pos = 0;
    }
    preDelay.data.assign ((size_t) std::max<std::int64_t> (2, sr / 4 + 2), 1.0e-30f);
    preDelay.length = 1;
    preDelay.pos = 0;
    const auto earlyNeed = 2 * (std::int64_t) (rate * 13950.0 / 44100.0);
    std::int64_t ringSize = 1;
    while (ringSize <= earlyNeed)
        ringSize <<= 1;
    ring.assign ((size_t) ringSize, 1.0e-30f);
    ringMask = (int) ringSize - 1;
    ringPos = 0;
    lastRoom = -1;
    dirty = true;
    reset();
}

void PlateReverb::reset() noexcept
{
    for (auto& l : lines)
        std::fill (l.data.begin(), l.data.end(), 1.0e-30f);
    std::fill (preDelay.data.begin(), preDelay.data.end(), 1.0e-30f);
    std::fill (ring.begin(), ring.end(), 1.0e-30f);
    lowState = apPrev = xPrev = 0.0f;
    crossL[0] = crossL[1] = crossR[0] = crossR[1] = 0.0f;
    zL = zR = 0.0f;
    wetSmoothed = -1000.0f;
}

void PlateReverb::updateCoefficients() noexcept
{
    dirty = false;
    const double sr = sampleRate;
    const auto isr = (std::int64_t) sr;
    auto db = [] (std::int32_t tenths) { return tenths < -360 ? 0.0 : std::pow (10.0, tenths / 200.0); };
    inputGain = (float) db (inputLevel);
    dryGain = (float) db (dry);
    earlyGain = (float) (0.5 * db (early));
    wetTarget = (float) (0.3 * db (wet));
    if (lowCut >= 20)
    {
        const double t = std::tan (pi * std::min ((double) lowCut, sr / 2.0) / sr);
        lowCutH = (float) ((t - 1.0) / (t + 1.0));
    }
    else
        lowCutH = 0.0f;
    auto onePole = [sr] (std::int32_t value) {
        if (value > 220)
            return 1.0f;
        const double w = 2.0 * pi * 100.0 * value / sr;
        const double b = 2.0 - std::cos (w);
        return (float) (std::sqrt (b * b - 1.0) - b + 1.0);
    };
    highCutK = onePole (highCut);
    dampK = onePole (damp);

    const std::int64_t s = (room + 15) * isr / 115;
    for (int i = 0; i < 12; ++i)
    {
        auto& l = lines[i];
        l.length = (int) std::clamp<std::int64_t> (lineBase[i] * s / 20000, 1, (std::int64_t) l.data.size());
        l.pos %= l.length;
    }
    for (int i = 0; i < 14; ++i)
        taps[i] = (int) (s * tapBase[i] / 20000);
    preDelay.length = (int) std::clamp<std::int64_t> (preDelayMs * isr / 1000, 1, (std::int64_t) preDelay.data.size());
    preDelay.pos %= preDelay.length;
    if (room != lastRoom)
    {
        for (auto& l : lines)
            std::fill (l.data.begin(), l.data.end(), 1.0e-30f);
        std::fill (ring.begin(), ring.end(), 1.0e-30f);
        lastRoom = room;
    }

    const std::int64_t f = (room + 3) * isr / 103;
    const double leftBase[4] { 1653, 4356, 5676, 7309.5 }, rightBase[4] { 1255.5, 2134.5, 4297.5, 5907 };
    for (int j = 0; j < 4; ++j)
    {
        earlyLeft[j] = std::max (1, (int) (f * leftBase[j] / 44100.0));
        earlyRight[j] = std::max (1, (int) (f * rightBase[j] / 44100.0));
    }
    const int m = std::min (earlyLeft[0], earlyRight[0]);
    for (int j = 0; j < 4; ++j)
    {
        earlyGainsL[j] = 0.5f * (float) m / (float) earlyLeft[j];
        earlyGainsR[j] = 0.36f * (float) m / (float) earlyRight[j];
    }

    const double dd = diffusion / 100.0;
    auto len = [this] (int i) { return (double) lines[i].length; };
    if (dd != 0.0)
    {
        g1 = (float) std::pow (0.001, ((len (0) + len (1)) / 2.0 / sr) / (0.07 * dd));
        g2 = (float) std::pow (0.001, ((len (2) + len (3)) / 2.0 / sr) / (0.11 * dd));
        g3 = (float) std::pow (0.001, ((len (4) + len (8)) / 2.0 / sr) / (0.35 * dd));
        g4 = (float) std::pow (0.001, ((len (6) + len (10)) / 2.0 / sr) / (0.51 * dd));
    }
    else
        g1 = g2 = g3 = g4 = 0.0f;
    const double tSeconds = std::max (decay, 1) / 10.0;
    const double q = (len (5) + len (7) + len (9) + len (11)) / sr;
    const double dv = std::pow (std::pow (0.001, q / tSeconds), 0.25);
    const double r = std::pow (std::pow (0.001, q / (tSeconds * bassMultiplier / 10.0)), 0.25) / dv;
    d = (float) dv;
    bassK = (float) ((r - 1.0) * 0.5);
    const double t = std::tan (pi * crossover / sr);
    cx = (float) ((t - std::min (r, 1.0)) / (std::min (r, 1.0) + t));
}

float PlateReverb::allpass (Line& l, float x, float gr, float gw) noexcept
{
    float& cell = l.at (l.pos);
    const float o = cell - gr * x;
    cell = gw * o + x;
    return o;
}

void PlateReverb::process (float* left, float* right, int n) noexcept
{
    if (dirty)
        updateCoefficients();
    auto k = [this] (float f) { return d + (1.0f - d) * f; };
    const float sep = separation * 0.01f;
    for (int i = 0; i < n; ++i)
    {
        const float inL = left[i] * inputGain, inR = right[i] * inputGain;
        float x = (inL + inR) * 0.5f + 1.0e-30f;
        lowState += highCutK * (x - lowState);
        x = lowState;
        if (lowCut >= 20)
        {
            const float ap = lowCutH * (x - apPrev) + xPrev;
            apPrev = ap;
            xPrev = x;
            x = (x - ap) * 0.5f + 1.0e-30f;
        }

        float eL = 0.0f, eR = 0.0f;
        if (earlyGain != 0.0f)
        {
            auto r = [this] (int p) { return ring[(size_t) ((ringPos + p) & ringMask)]; };
            eL = earlyGainsL[0] * r (earlyLeft[0]) + earlyGainsL[1] * r (earlyLeft[1]) - earlyGainsL[2] * r (earlyLeft[2]) + earlyGainsL[3] * r (earlyLeft[3]);
            eR = earlyGainsR[0] * r (earlyRight[0]) - earlyGainsR[1] * r (earlyRight[1]) + earlyGainsR[2] * r (earlyRight[2]) + earlyGainsR[3] * r (earlyRight[3]);
        }

        float y = allpass (lines[0], x, g1, g1);
        ring[(size_t) ringPos] = y;
        ringPos = (ringPos - 1) & ringMask;
        y = allpass (lines[1], y, g2, g1);
        y = allpass (lines[2], y, g1, g1);
        y = allpass (lines[3], y, g2, g1);
        float& pre = preDelay.at (preDelay.pos);
        const float delayed = pre;
        pre = y;
        const float in = delayed + 1.0e-20f;

        // Left half of the tank.
        float v = lines[11].at (lines[11].pos) * d;
        float a = cx * (v - crossL[0]) + crossL[1];
        crossL[0] = a;
        crossL[1] = v;
        float u = v + (a + v) * bassK + in;
        zL += dampK * (u - zL);
        float o = allpass (lines[4], zL, g3, g3);
        float& c5 = lines[5].at (lines[5].pos);
        float old = c5;
        c5 = o;
        o = allpass (lines[6], old * d, g4, g4);
        lines[7].at (lines[7].pos) = o;
        const float r7 = lines[7].at (lines[7].next());

        // Right half.
        v = r7 * d;
        a = cx * (v - crossR[0]) + crossR[1];
        crossR[0] = a;
        crossR[1] = v;
        u = v + (a + v) * bassK + in;
        zR += dampK * (u - zR);
        o = allpass (lines[8], zR, g3, g3);
        float& c9 = lines[9].at (lines[9].pos);
        old = c9;
        c9 = o;
        o = allpass (lines[10], old * d, g4, g4);
        lines[11].at (lines[11].pos) = o;

        const float t0 = lines[9].tap (taps[0]), t1 = lines[9].tap (taps[1]), t11 = lines[9].tap (taps[11]);
        const float t2 = lines[10].tap (taps[2]), t12 = lines[10].tap (taps[12]);
        const float t3 = lines[11].tap (taps[3]), t13 = lines[11].tap (taps[13]);
        const float t4 = lines[5].tap (taps[4]), t7 = lines[5].tap (taps[7]), t8 = lines[5].tap (taps[8]);
        const float t5 = lines[6].tap (taps[5]), t9 = lines[6].tap (taps[9]);
        const float t6 = lines[7].tap (taps[6]), t10 = lines[7].tap (taps[10]);

        if (wetSmoothed < -99.0f)
            wetSmoothed = wetTarget;
        else
            wetSmoothed += 0.001f * (wetTarget - wetSmoothed);
        const float wetGain = wetSmoothed;
        const float yL = eL * earlyGain + wetGain * (t0 - k (0.25f) * t1 - k (0.7f) * t2 - k (0.2f) * t3 + t5 + k (0.6f) * t4 + k (0.5f) * t6);
        const float yR = eR * earlyGain + wetGain * (k (0.5f) * t13 + t7 + k (0.25f) * t8 - k (0.7f) * t9 - k (0.2f) * t10 - k (0.6f) * t11 + t12);
        left[i] = inL * dryGain + (yL + yR) + (yL - yR) * sep;
        right[i] = inR * dryGain + (yL + yR) - (yL - yR) * sep;

        for (auto& l : lines)
            l.advance();
        preDelay.advance();
    }
}
} // namespace kelv::zezad
