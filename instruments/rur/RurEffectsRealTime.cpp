// Audio thread: the effect units of the RUR engine.
#include "instruments/rur/RurEffects.h"

#include <algorithm>
#include <cmath>

namespace kelv::rur
{
namespace
{
constexpr double pi = 3.141592653589793;

float flush (float x) noexcept { return std::abs (x) < 1.0e-9f ? 0.0f : x; }
} // namespace

void Biquad::set (float f, float qIn, float rate) noexcept
{
    if (f == frequency && qIn == q && rate == sampleRate)
        return;
    frequency = f;
    q = qIn;
    sampleRate = rate;
    const double w = 2.0 * pi * f / rate;
    const double cw = std::cos (w), sw = std::sin (w);
    b0 = (float) ((highPass ? 1.0 + cw : 1.0 - cw) / (2.0 + sw / q));
    a1 = -2.0 * q * cw / (q + sw);
    a2 = (q - sw) / (q + sw);
    if (b0 < 1.0e-9f)
        b0 = 0.0f;
    if (std::abs (a1) < 1.0e-9)
        a1 = 0.0;
    if (std::abs (a2) < 1.0e-9)
        a2 = 0.0;
}

float Biquad::process (float x) noexcept
{
    x = flush (x);
    const float b1 = highPass ? -2.0f * b0 : 2.0f * b0;
    const float y = flush ((float) (b0 * x + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2));
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

void EqBand::setGain (float dB, float rate) noexcept
{
    static constexpr float centres[5] = { 80.0f, 220.0f, 1200.0f, 6000.0f, 12000.0f };
    static constexpr float widths[5] = { 1.0f, 2.5f, 2.8f, 2.5f, 2.0f };
    const double w = std::min (3.0, 2.0 * pi * centres[band] / rate);
    const double bw = std::max (0.0001, (double) widths[band]);
    const double sw = std::sin (w), cw = std::cos (w);
    const double alpha = sw * std::sinh (std::log (2.0) / 2.0 * bw * w / sw);
    const double A = std::pow (10.0, dB / 20.0);
    double nb0, nb1, nb2, na0, na1, na2;
    if (band == 0 || band == 4)
    {
        const double s = 2.0 * std::sqrt (A) * alpha;
        const double sign = band == 0 ? 1.0 : -1.0; // low shelf, high shelf
        nb0 = A * ((A + 1) - sign * (A - 1) * cw + s);
        nb1 = sign * 2.0 * A * ((A - 1) - sign * (A + 1) * cw);
        nb2 = A * ((A + 1) - sign * (A - 1) * cw - s);
        na0 = (A + 1) + sign * (A - 1) * cw + s;
        na1 = -sign * 2.0 * ((A - 1) + sign * (A + 1) * cw);
        na2 = (A + 1) + sign * (A - 1) * cw - s;
    }
    else
    {
        nb0 = 1 + alpha * A;
        nb1 = -2 * cw;
        nb2 = 1 - alpha * A;
        na0 = 1 + alpha / A;
        na1 = -2 * cw;
        na2 = 1 - alpha / A;
    }
    const auto norm = [na0] (double c) { const float v = (float) (c / na0); return std::abs (v) < 1.0e-9f ? 0.0f : v; };
    b0 = norm (nb0);
    b1 = norm (nb1);
    b2 = norm (nb2);
    a1 = norm (na1);
    a2 = norm (na2);
}

float EqBand::process (float x) noexcept
{
    const float y = flush (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

void DelayLine::setFraction (double fraction) noexcept { step = 1.0 / (((1.0 - 2.0 / capacity) * fraction + 2.0 / capacity) * capacity); }

float DelayLine::readAt (double t) noexcept
{
    const auto& ts = times[(size_t) readSegment];
    const auto& ss = samples[(size_t) readSegment];
    const int end = firstEntry + count[(size_t) readSegment];
    int i = std::max (readPosition[(size_t) readSegment], firstEntry - 3);
    while (i < end && ts[(size_t) i] < t)
        ++i;
    if (i >= end)
        return 0.0f;
    readPosition[(size_t) readSegment] = i;
    if (i == firstEntry - 3)
        return flush (ss[(size_t) i]);
    const double t0 = ts[(size_t) i - 1], t1 = ts[(size_t) i];
    const double f = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0;
    return flush ((float) (ss[(size_t) i - 1] + (ss[(size_t) i] - ss[(size_t) i - 1]) * f));
}

float DelayLine::tick (float x) noexcept
{
    const float r = readAt (time);
    const double s = std::max (minStep, std::min (step, 0.2));
    const float y = (x * inGain + feedback * r - y1) * smooth + y1;
    y1 = y;
    dc += (y - dc) * dcCoef;
    const float w = y - dc;
    time += s;
    const auto append = [this] (float v, double t) {
        auto& n = count[(size_t) writeSegment];
        if (firstEntry + n < (int) samples[(size_t) writeSegment].size())
        {
            samples[(size_t) writeSegment][(size_t) (firstEntry + n)] = v;
            times[(size_t) writeSegment][(size_t) (firstEntry + n)] = t;
            ++n;
        }
    };
    if (time >= 1.0)
    {
        const int readEnd = firstEntry + count[(size_t) readSegment];
        for (int k = 0; k < 3; ++k)
        {
            const int from = readEnd - 3 + k;
            const bool valid = from >= firstEntry;
            samples[(size_t) writeSegment][(size_t) (firstEntry - 3 + k)] = valid ? samples[(size_t) readSegment][(size_t) from] : 0.0f;
            times[(size_t) writeSegment][(size_t) (firstEntry - 3 + k)] = valid ? times[(size_t) readSegment][(size_t) from] - 1.0 : -1.0;
        }
        append (w, time);
        std::swap (readSegment, writeSegment);
        readPosition[(size_t) readSegment] = 0;
        count[(size_t) writeSegment] = 0;
        time -= 1.0;
    }
    append (w, time);
    return r;
}

void Plate::setControls (int decay, int dampingIn, int wetTenthsDb) noexcept
{
    wetTarget = (float) (0.3 * std::pow (10.0, wetTenthsDb / 200.0));
    if (decay == decayTenths && dampingIn == dampingHundreds)
        return;
    decayTenths = decay;
    dampingHundreds = dampingIn;
    updateCoefficients();
}

void Plate::updateCoefficients() noexcept
{
    const double sr = rate;
    const auto D = [this] (int l) { return (double) scaled (l); };
    d1 = (float) std::exp (-49.34111 * (D (142) + D (107)) / sr);
    d2 = (float) std::exp (-31.398888 * (D (379) + D (277)) / sr);
    e1 = (float) std::exp (-3.4538777 * 2.857143 * (D (908) + D (672)) / sr);
    e2 = (float) std::exp (-3.4538777 * 1.9607843 * (D (2656) + D (1800)) / sr);
    const double T = std::max (0.1, decayTenths / 10.0);
    decayGain = (float) std::pow (std::exp (-6.9077554 * (D (4453) + D (3720) + D (4217) + D (3163)) / (sr * T)), 0.25);
    if (dampingHundreds > 220)
        damping = 1.0f;
    else
    {
        const double h = 2.0 - std::cos (2.0 * pi * 100.0 * dampingHundreds / sr);
        damping = (float) (std::sqrt (h * h - 1.0) - h + 1.0);
    }
    const double t = std::tan (pi * 317.0 / sr);
    lowCut = (float) ((t - 1.0) / (t + 1.0));
}

void Plate::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) noexcept
{
    const float g = decayGain;
    const auto w = [g] (float a) { return a * (1.0f - g) + g; };
    for (int i = 0; i < n; ++i)
    {
        float x = 0.5f * (inLeft[i] + inRight[i]) + 1.0e-30f;
        const float ap = lowCut * (x - lowCutAp) + lowCutX;
        lowCutX = x;
        lowCutAp = ap;
        x = (x - ap) * 0.5f + 1.0e-30f;
        x = input[0].allPass (x, d1);
        x = input[1].allPass (x, d2);
        x = input[2].allPass (x, d1);
        x = input[3].allPass (x, d2);
        const float pre = preDelay.read();
        preDelay.write (x);

        const float feedA = g * delayB2.read(), feedB = g * delayA2.read();
        dampA += damping * (pre + feedA - dampA);
        dampB += damping * (pre + feedB - dampB);
        float a = apA1.allPass (dampA, e1);
        const float a1Out = g * delayA1.read();
        delayA1.write (a);
        a = apA2.allPass (a1Out, e2);
        delayA2.write (a);
        float b = apB1.allPass (dampB, e1);
        const float b1Out = g * delayB1.read();
        delayB1.write (b);
        b = apB2.allPass (b1Out, e2);
        delayB2.write (b);

        const auto& t = taps;
        const float left = delayA1.tap (t[0]) + w (0.25f) * delayA1.tap (t[1]) - w (0.7f) * apA2.tap (t[2]) - w (0.2f) * delayA2.tap (t[3])
                           - w (0.6f) * delayB1.tap (t[4]) + apB2.tap (t[5]) + w (0.5f) * delayB2.tap (t[6]);
        const float right = delayB1.tap (t[7]) - w (0.25f) * delayB1.tap (t[8]) - w (0.7f) * apB2.tap (t[9]) - w (0.2f) * delayB2.tap (t[10])
                            + w (0.6f) * delayA1.tap (t[11]) + apA2.tap (t[12]) + w (0.5f) * delayA2.tap (t[13]);
        wet += 0.001f * (wetTarget - wet);
        const float l = left * wet, r = right * wet;
        const float mid = l + r, side = r - l;
        outLeft[i] += mid + side;
        outRight[i] += mid - side;
    }
}

float FxUnit::lfoStep() noexcept
{
    const double before = lfoPhase;
    lfoPhase += lfoIncrement;
    lfoPhase -= std::floor (lfoPhase);
    const double phi = lfoPhase;
    float v;
    switch (lfoShape)
    {
        case 0: v = (float) std::sin (2.0 * pi * before); break;
        case 1: v = (float) (2.0 * phi > 1.0 ? 2.0 - 2.0 * phi : 2.0 * phi); break;
        case 2: v = (float) phi; break;
        default: v = phi > 0.5 ? 1.0f : 0.0f; break;
    }
    return v * lfoDepth;
}

float FxUnit::fadeStep() noexcept
{
    fade += ((bypass ? 0.0f : 1.0f) - fade) * 0.01f;
    return fade;
}

void FxUnit::runEqualiser (float* left, float* right, int n) noexcept
{
    for (int b = 0; b < 5; ++b)
        if (eqDirty[(size_t) b])
        {
            const float dB = (eqGain[(size_t) b] - 0.5f) * 24.0f;
            eqLeft[(size_t) b].setGain (dB, sampleRate);
            eqRight[(size_t) b].setGain (dB, sampleRate);
            eqDirty[(size_t) b] = 0;
        }
    for (int i = 0; i < n; ++i)
        for (int b = 0; b < 5; ++b)
        {
            left[i] = eqLeft[(size_t) b].process (left[i]);
            right[i] = eqRight[(size_t) b].process (right[i]);
        }
}

void FxUnit::process (float* left, float* right, int n, float tempo) noexcept
{
    if (tempo < 1.0f || sampleRate < 1.0f)
        return;
    ran = 0;
    lfoPeriod = 60.0f * lfoLength / tempo;
    lfoIncrement = lfoPeriod > 0.0f ? 1.0 / (lfoLength * 60.0 / tempo * sampleRate) : 0.0;

    const auto blockLfo = [this, n] {
        const float v = lfoStep();
        lfoPhase += lfoIncrement * (n - 1);
        lfoPhase -= std::floor (lfoPhase);
        return v;
    };
    const bool fadedOut = bypass && fade < 0.0001f;

    switch (type)
    {
        case 0:
        case 1:
        {
            if (fadedOut)
                break;
            ran = 1;
            const float lfo = blockLfo();
            const float cutoff = std::pow (2.0f, 4.28f * second + 10.0f);
            lowPass[0][0].set (cutoff, 0.99f, sampleRate);
            lowPass[1][0].set (cutoff, 0.99f, sampleRate);
            const float I = std::clamp (lfo + amount, 0.0f, 1.0f);
            const float k = 1024.0f * I * I * I * I;
            const float H = std::clamp (1.0f - amount + lfo, 0.0f, 1.0f);
            const int hold = (int) (64.0f * H * H + 3.0f);
            for (int i = 0; i < n; ++i)
            {
                const float f = fadeStep();
                float yl, yr;
                if (type == 0)
                {
                    yl = left[i] * (k + 1.0f) / (2.0f * (std::abs (left[i]) * k + 1.0f));
                    yr = right[i] * (k + 1.0f) / (2.0f * (std::abs (right[i]) * k + 1.0f));
                }
                else
                {
                    if (holdCounter <= 0)
                    {
                        heldLeft = left[i];
                        heldRight = right[i];
                        holdCounter = hold;
                    }
                    --holdCounter;
                    yl = heldLeft;
                    yr = heldRight;
                }
                yl = lowPass[0][0].process (yl);
                yr = lowPass[1][0].process (yr);
                left[i] = (1.0f - f) * left[i] + f * yl;
                right[i] = (1.0f - f) * right[i] + f * yr;
            }
            break;
        }
        case 2:
        {
            if (fadedOut)
                break;
            ran = 1;
            for (auto& line : lines)
                line.feedback = -0.5f * second;
            for (int i = 0; i < n; ++i)
            {
                const float f = fadeStep();
                const float I = std::clamp (1.0f - amount - lfoStep(), 0.0f, 0.99f);
                for (auto& line : lines)
                {
                    line.setFraction (I);
                    line.inGain = -f;
                }
                left[i] += lines[0].tick (lines[1].tick (lines[2].tick (left[i])));
                right[i] += lines[3].tick (lines[4].tick (lines[5].tick (right[i])));
            }
            break;
        }
        case 3:
        {
            if (fadedOut)
                break;
            ran = 1;
            const float K = std::cbrt (0.6f * second);
            const float T = std::max (0.00001f, amount * amount);
            if (sweep < 0.0f)
                sweep = T;
            for (int i = 0; i < n; ++i)
            {
                const float f = fadeStep();
                const float lfo = lfoStep();
                const float fr = std::clamp ((100.0f + 39900.0f * sweep * (1.0f + 0.5f * lfo)) * 0.5f / sampleRate, 0.001f, 0.499f);
                const float k = (1.0f - fr) / (1.0f + fr);
                float* io[2] = { left + i, right + i };
                for (int c = 0; c < 2; ++c)
                {
                    float v = *io[c] - 0.000001f + 0.98f * K * phaserFeedback[(size_t) c];
                    for (auto& state : phaserStages[(size_t) c])
                    {
                        const float out = state - k * v;
                        state = flush (k * out + v);
                        v = out;
                    }
                    phaserFeedback[(size_t) c] = v;
                    *io[c] += v * f;
                }
                sweep += 0.001f * (T - sweep);
            }
            break;
        }
        case 4:
        case 5:
        {
            if (fadedOut)
                break;
            ran = 1;
            const float I = std::clamp (blockLfo() + amount, 0.0f, 1.0f);
            const float cutoff = type == 4 ? std::pow (2.0f, 8.28f * I + 6.0f) : std::pow (2.0f, 7.424f * I + 5.0f);
            const float q = 1.0f + 2.0f * second * second;
            auto& bank = type == 4 ? lowPass : highPass;
            for (auto& side : bank)
                for (int s = 0; s < 3; ++s)
                    side[(size_t) s].set (cutoff, q, sampleRate);
            for (int i = 0; i < n; ++i)
            {
                const float f = fadeStep();
                float yl = left[i], yr = right[i];
                for (int s = 0; s < 3; ++s)
                {
                    yl = bank[0][(size_t) s].process (yl);
                    yr = bank[1][(size_t) s].process (yr);
                }
                left[i] = f * yl + (1.0f - f) * left[i];
                right[i] = f * yr + (1.0f - f) * right[i];
            }
            break;
        }
        case 6:
        {
            if (bypass && tail < 0)
                break;
            ran = 1;
            const double I = std::clamp (2.0 / 3.0 * lfoPeriod, 0.01, 0.99);
            for (auto& line : lines)
            {
                line.setFraction (I);
                line.feedback = amount * amount;
                line.smooth = std::pow (std::min (1.0f, 2.0f * second), 2.0f);
                line.dcCoef = std::pow (std::max (0.0f, 2.0f * second - 1.0f), 2.0f);
            }
            const int tailLength = (int) (1.5f * sampleRate);
            for (int i = 0; i < n; ++i)
            {
                const float f = fadeStep();
                lines[0].inGain = lines[1].inGain = f * amount * amount;
                const float inL = left[i], inR = right[i];
                const float outL = lines[0].tick (inL), outR = lines[1].tick (inR);
                left[i] += outL;
                right[i] += outR;
                // Input that no longer reaches the lines (faded out) does not keep the echoes alive.
                const bool feeding = f >= 0.0001f && (std::abs (inL) > 0.0001f || std::abs (inR) > 0.0001f);
                if (feeding || std::abs (outL) > 0.0001f || std::abs (outR) > 0.0001f)
                    tail = tailLength;
                else
                    --tail;
            }
            break;
        }
        case 7:
        {
            if (bypass && tail < 1)
                break;
            ran = 1;
            const float a3 = amount * amount * amount;
            plate->setControls ((int) (0.75f * a3 * 199.0f + 1.5f), (int) (second * second * 216.0f + 5.5f),
                                (int) std::floor ((0.225f * a3 + 0.5f) * 421.0f - 360.5f));
            const int m = std::min (n, (int) plateInLeft.size());
            for (int i = 0; i < m; ++i)
            {
                const float f = fadeStep();
                plateInLeft[(size_t) i] = f * left[i];
                plateInRight[(size_t) i] = f * right[i];
            }
            // The plate's own output decides the tail, so each sample is measured before the dry part returns.
            for (int i = 0; i < m; ++i)
            {
                const float dryL = left[i], dryR = right[i];
                left[i] = 0.0f;
                right[i] = 0.0f;
                plate->process (plateInLeft.data() + i, plateInRight.data() + i, left + i, right + i, 1);
                const bool loud = std::abs (left[i]) > 0.0001f || std::abs (right[i]) > 0.0001f;
                left[i] += dryL;
                right[i] += dryR;
                if (loud)
                    tail = (int) (sampleRate / 4.0f);
                else
                    --tail;
            }
            break;
        }
        case 8:
        {
            if (bypass && tail <= 0)
                break;
            ran = 1;
            for (auto& line : lines)
            {
                line.inGain = 1.0f;
                line.feedback = 0.0f;
            }
            for (int i = 0; i < n; ++i)
            {
                const float v = 2.0f * (lfoStep() + amount);
                lines[0].setFraction (std::clamp (v - 1.0f, 0.0f, 0.99f));
                lines[1].setFraction (std::clamp (1.0f - v, 0.0f, 0.99f));
                const float w = (v - 1.0f) * second;
                left[i] = lines[0].tick (std::clamp (2.0f * (1.0f - w), 0.0f, 1.0f) * left[i]);
                right[i] = lines[1].tick (std::clamp (2.0f * w + 2.0f, 0.0f, 1.0f) * right[i]);
            }
            break;
        }
        case 9:
        {
            if (! bypass && lfoLength > 0.0f)
            {
                ran = 1;
                const float depth = 1.0f - second * second;
                const float shape = (1.0f - amount) * (1.0f - amount) * 50.0f + 1.0f;
                for (int i = 0; i < n; ++i)
                {
                    const double B = lfoPhase;
                    float t;
                    if (B >= 0.01)
                    {
                        const float u = (float) ((B - 0.01) * 1.0101010003706326);
                        const float H = u * u * u * u * shape;
                        t = 1.0f - std::min (1.0f, H);
                    }
                    else
                        t = (float) (100.00000223517424 * B);
                    lfoPhase += lfoIncrement;
                    lfoPhase -= std::floor (lfoPhase);
                    pumpState += 0.01f * (t - pumpState);
                    const float g = 1.0f - pumpState * depth;
                    left[i] *= g;
                    right[i] *= g;
                }
            }
            if (eqOn)
            {
                ran = 1;
                runEqualiser (left, right, n);
            }
            break;
        }
        default: break;
    }
}
} // namespace kelv::rur
