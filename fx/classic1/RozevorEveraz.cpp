#include "fx/classic1/RozevorEveraz.h"

#include "fx/EffectDescriptors.h"
#include "fx/EffectSlotRules.h"
#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr float log2e = 1.4426950408889634f;
constexpr int ringSize = 65536;

constexpr float lowPassA[6][2] = { { -0.934835732f, 0.229390338f }, { -1.025212646f, 0.348243773f }, { -1.158245444f, 0.523193598f },
                                   { -1.288333058f, 0.694270074f }, { -1.398860693f, 0.839623451f }, { -1.496363997f, 0.967848837f } };
constexpr float lowPassB[6][2] = { { -0.97113204f, 0.277123123f }, { -1.089840412f, 0.433235019f }, { -1.225388288f, 0.611492157f },
                                   { -1.346027851f, 0.770143688f }, { -1.448246837f, 0.904570639f }, { -0.461006314f, 0.0f } };
constexpr float halfBandA[6] = { 0.036681503f, 0.274631768f, 0.561098993f, 0.769741833f, 0.89226079f, 0.962094545f };
constexpr float halfBandB[6] = { 0.136547625f, 0.423138618f, 0.677540064f, 0.839889646f, 0.931541979f, 0.987816393f };

// DR integer range of each slot parameter (slot order; 22 and 23 swap places in the state).
struct Range
{
    double lo, hi;
};
constexpr Range drRanges[36] = { { 125, 2048000 }, { 125, 2048000 }, { 0, 6000 },      { 0, 1 },       { 125, 2048000 }, { 0, 1 },
                                 { 1, 245760 },    { 0, 1 },         { 0, 1 },         { 0, 6000 },    { 0, 6000 },      { 0, 6000 },
                                 { 0, 1 },         { 0, 1 },         { 0, 6000 },      { 0, 6000 },    { 1, 768 },       { 0, 1 },
                                 { 0, 6000 },      { 3200, 204800 }, { 2000, 204800 }, { 0, 100 },     { 0, 6000 },      { 0, 1 },
                                 { 0, 1 },         { 0, 6000 },      { 5000, 650000 }, { 2000, 80000 }, { 2000, 80000 },  { 25, 150000 },
                                 { 25, 150000 },   { 0, 6000 },      { 0, 6000 },      { 0, 1 },       { 5000, 650000 }, { 0, 1 } };
constexpr int version1Order[32] = { 0, 1, 2, 3, 4, 6, 8, 11, 7, 10, 21, 22, 23, 5, 12, 13, 14, 15, 16, 17, 18, 19, 20, 25, 26, 27, 28, 29, 30, 31, 32, 9 };

/** 2^u on 0..1 as a cubic. */
float exp2Fraction (float u) noexcept { return ((0.07906466f * u + 0.22432809f) * u + 0.69659853f) * u + 0.9998622f; }

/** 2^x from the cubic and the integer part. */
float exp2Cubic (float x) noexcept
{
    const float whole = std::trunc (x);
    return std::ldexp (exp2Fraction (x - whole), (int) whole);
}

float rationalTan (float t) noexcept { return (2.4716885f - 0.18975969f * t * t) * t / (2.467401f - t * t); }

float saturate (float x) noexcept
{
    const float x2 = x * x;
    return x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2))) / (135135.0f + x2 * (62370.0f + x2 * (3150.0f + 28.0f * x2)));
}

/** The low-shelf design shared by the colour and the noise shelves. */
void designShelf (float& c0, float& c1, float& c2, float& d1, float& d2, double A, double omega, double k) noexcept
{
    const double cw = std::cos (omega);
    const double a0 = (A + 1.0) + (A - 1.0) * cw + k;
    c0 = (float) (A * ((A + 1.0) - (A - 1.0) * cw + k) / a0);
    c1 = (float) (2.0 * A * ((A - 1.0) - (A + 1.0) * cw) / a0);
    c2 = (float) (A * ((A + 1.0) - (A - 1.0) * cw - k) / a0);
    d1 = (float) (2.0 * ((A + 1.0) * cw + (A - 1.0)) / a0);
    d2 = (float) (-((A + 1.0) + (A - 1.0) * cw - k) / a0);
}
} // namespace

//==============================================================================
void RozevorEveraz::Upsampler::design (int newFactor)
{
    f = newFactor;
    const int count = 88 * f + 1;
    taps.resize ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const double d = (double) i / f - 44.0;
        const double sinc = std::abs (d) < 1e-6 ? 1.0 : std::sin (pi * d) / (pi * d);
        taps[(size_t) i] = (float) (sinc * std::max (0.0, std::sin (pi * i / (count - 1))));
    }
    const int length = (count + 2 * f) - ((count + 2 * f) % f);
    ring.resize ((size_t) length, 0.0f);
    ringIndex = 0;
}

void RozevorEveraz::Upsampler::push (float x, float* sub) noexcept
{
    const int length = (int) ring.size(), count = (int) taps.size();
    // The taps wrap at most once: the ring is longer than the filter.
    const int first = std::min (count, length - ringIndex);
    float* head = ring.data() + ringIndex;
    for (int i = 0; i < first; ++i)
        head[i] += x * taps[(size_t) i];
    for (int i = first; i < count; ++i)
        ring[(size_t) (i - first)] += x * taps[(size_t) i];
    for (int k = 0; k < f; ++k)
    {
        auto& slot = ring[(size_t) ((ringIndex + k) % length)];
        sub[k] = slot;
        slot = 0.0f;
    }
    ringIndex = (ringIndex + f) % length;
}

float RozevorEveraz::BiquadMemory::run (const Biquad& b, float x) noexcept
{
    const float y = b.c0 * x + b.c1 * x1 + b.c2 * x2 + b.d1 * y1 + b.d2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

//==============================================================================
RozevorEveraz::RozevorEveraz() : ringL (ringSize), ringR (ringSize)
{
    const auto& d = describeNativeEffect (EffectKind::rozevorEveraz);
    for (size_t i = 0; i < (size_t) paramCount && i < d.params.size(); ++i)
        p[i] = d.params[i].defaultValue;
    applied.fill (-1.0f);
    channels[0].seed = 239894u;
    channels[1].seed = 307892u;
    configure();
}

void RozevorEveraz::prepare (double sampleRate) noexcept
{
    rate = sampleRate;
    applied.fill (-1.0f);
    ringL.resize (ringSize);
    ringR.resize (ringSize);
    writeIndex = 0;
    delayGlide = 1.0 - std::pow (0.1, 10.0 / rate);
    fadeStep = 1.0 / (0.1 * rate);
    configure();
}

void RozevorEveraz::configure()
{
    for (int i = 0; i < paramCount; ++i)
        apply (i, p[(size_t) i], true);
    for (auto& c : channels)
    {
        c.upsampler.design (factor);
        c.lpX1 = c.lpX2 = c.lpY1 = c.lpY2 = c.hbX1 = c.hbY1 = {};
        c.lpPrevA = c.hbPrevB = 0.0f;
        c.v1HpIn = c.v1HpOut = c.v1Feedback = 0.0;
        c.v1x = c.v1y = {};
        c.v2s = {};
        c.v2z = 0.0f;
    }
    piOverOversampledRate = (float) (pi / (factor * rate));
    driveGlide = (float) (1.0 - std::pow (0.05, 20.0 / rate));
}

void RozevorEveraz::apply (int i, float v, bool fromConfigure) noexcept
{
    p[(size_t) i] = v;
    switch (i)
    {
        case 0:
        case 1:
        {
            const float a = 1.25f * std::exp2 (14.0f * p[0]), b = 1.25f * std::exp2 (14.0f * p[1]);
            fMin = std::min (a, b);
            fMax = std::max (a, b);
            log2Span = std::log (fMax / fMin) * log2e;
            break;
        }
        case 2:
        case 35: feedback = 0.9f * p[2] * (p[35] >= 0.5f ? -1.0f : 1.0f); break;
        case 3: lfoOn = v < 0.5f; break;
        case 4: manualFrequency = 1.25f * std::exp2 (14.0f * v); break;
        case 5:
        {
            const int f = v >= 0.5f ? 8 : 4;
            if (f != factor)
            {
                factor = f;
                if (! fromConfigure)
                    configure();
            }
            break;
        }
        case 6:
        case 7:
        case 29:
        case 30:
        {
            if (i == 7)
            {
                sync = v >= 0.5f;
                relock = false;
            }
            const float r1 = 0.025f + 149.975f * p[29] * p[29] * p[29] * p[29];
            const float r2 = 0.025f + 149.975f * p[30] * p[30] * p[30] * p[30];
            const float lo = std::min (r1, r2), hi = std::max (r1, r2);
            if (! sync)
                lfoIncrement = lo * std::exp2 ((double) p[6] * std::log ((double) hi / lo) * 1.4426950408889634) / rate;
            syncLength = std::trunc ((std::exp2 (7.0 * (1.0 - p[6])) - 1.0) * 48.370079 + 1.1) / 192.0;
            if (sync)
                relock = false;
            break;
        }
        case 8: sine = v >= 0.5f; break;
        case 9:
        {
            const float t = (std::exp (8.75573753931f * std::abs (v)) - 1.0f) * (v > 0.0f ? 0.1f : -0.1f);
            if (t != tension)
            {
                tension = t;
                if (t != 0.0f)
                {
                    inverseTension = 1.0f / std::abs (t);
                    logTension = std::log (std::abs (t) + 1.0f);
                }
            }
            break;
        }
        case 12: delayOn = v >= 0.5f; break;
        case 13:
            keepPitch = v > 0.5f;
            crossFade = 1.0f;
            fading = false;
            if (keepPitch)
            {
                headSelector = 1;
                started = false;
                crossFadeStep = 0.0f;
                headA = headB = std::trunc (targetLength);
            }
            else
                headSelector = 0;
            break;
        case 16: lengthChanged = true; break;
        case 19:
        {
            const float f = (float) std::tan (pi * 320.0 * std::exp2 (6.0 * v) / rate), g = 1.0f / (1.0f + f);
            delayLowPass = { g * f, g * f, g * (1.0f - f) };
            break;
        }
        case 20:
        {
            const float f = (float) std::tan (pi * 20.0 * std::exp2 (10.0 * v) / rate), g = 1.0f / (1.0f + f);
            delayHighPass = { g, -g, (1.0f - f) * g };
            break;
        }
        case 22:
            noiseLevel = v != 0.0f ? 0.35f * (float) std::pow (10.0, 2.5 * v - 4.5) : 0.0f;
            gateThreshold = 8.0f * noiseLevel;
            break;
        case 23: monoInput = v >= 0.5f; break;
        case 24: gateOn = v >= 0.5f; break;
        case 25:
        case 26:
        {
            const double A = std::pow (10.0, 30.0 * p[25] / 40.0), omega = 2.0 * pi * (600.0 * p[26] + 50.0) / rate;
            auto& b = colourShelf;
            designShelf (b.c0, b.c1, b.c2, b.d1, b.d2, A, omega, 2.0 * std::sqrt (A) * std::sin (omega));
            break;
        }
        case 27:
        {
            const double e = std::tan (pi * (195.0 * v * v * v + 5.0) / rate), f = 1.0 / (e + 1.0);
            inputHighPass = { (float) f, (float) -f, 0.0f, (float) ((1.0 - e) * f), 0.0f };
            break;
        }
        case 33:
        case 34:
            engine2 = p[33] >= 0.5f;
            driveTarget = engine2 ? (float) std::pow (10.0, 1.5 * p[34] - 0.75) : 1.0f;
            break;
        default: break;
    }
}

float RozevorEveraz::lfoShape (float phase) const noexcept
{
    float e;
    if (sine)
        e = (float) ((std::sin (2.0 * pi * phase) + 1.0) * 0.5);
    else
        e = phase < 0.25f ? 2.0f * phase + 0.5f : (phase < 0.75f ? 1.0f - 2.0f * (phase - 0.25f) : 2.0f * (phase - 0.75f));
    if (tension > 0.0f)
        e = 1.0f - (std::exp ((1.0f - e) * logTension) - 1.0f) * inverseTension;
    else if (tension < 0.0f)
        e = (std::exp (e * logTension) - 1.0f) * inverseTension;
    return e;
}

float RozevorEveraz::sweepFrequency (float e) const noexcept
{
    const float speed = p[6], depth = (1.0f - p[31]) * (1.0f - speed) + p[31];
    const float offset = (1.0f - depth) - p[32] * speed * speed * speed * speed;
    return fMin * exp2Cubic ((e * depth + offset) * log2Span);
}

double RozevorEveraz::engineV1 (Channel& c, double u, double A, double L, double M) noexcept
{
    const double in = u + feedback * c.v1Feedback;
    const double h = M * (in - c.v1HpIn) + M * (1.0 - L) * c.v1HpOut;
    c.v1HpIn = in;
    c.v1HpOut = h;
    double x = h;
    for (size_t k = 0; k < 4; ++k)
    {
        const double y = A * (x - c.v1y[k]) + c.v1x[k];
        c.v1x[k] = x;
        c.v1y[k] = y;
        x = y;
    }
    c.v1Feedback = x;
    return x;
}

float RozevorEveraz::engineV2 (Channel& c, float u, float a, float b) noexcept
{
    const float h = 2.0f * a - 1.0f, l2 = 2.0f * (1.0f - a);
    auto& s = c.v2s;
    const float h2 = h * h, G = 1.0f / (1.0f - h2 * h2 * feedback);
    const float q = (((l2 * s[0]) * h + l2 * s[1]) * h + l2 * s[2]) * h + l2 * s[3] - (1.0f - b) * c.v2z;
    float in = G * (u + feedback * q);
    for (auto& state : s)
    {
        const float m = saturate (std::clamp (in - state, -5.0f, 5.0f));
        in = state + h * m;
        state += 2.0f * a * m;
    }
    c.v2z += 2.0f * b * (in - c.v2z);
    return in;
}

float RozevorEveraz::decimate (Channel& c, float* sub) noexcept
{
    for (int k = 0; k < factor; ++k)
    {
        const float x = sub[k];
        float outs[2];
        for (size_t chain = 0; chain < 2; ++chain)
        {
            float v = x;
            for (size_t sct = 0; sct < 6; ++sct)
            {
                const size_t j = chain * 6 + sct;
                const auto& co = chain == 0 ? lowPassA[sct] : lowPassB[sct];
                const float y = co[1] * (v - c.lpY2[j]) + co[0] * (c.lpX1[j] - c.lpY1[j]) + c.lpX2[j];
                c.lpX2[j] = c.lpX1[j];
                c.lpX1[j] = v;
                c.lpY2[j] = c.lpY1[j];
                c.lpY1[j] = y;
                v = y;
            }
            outs[chain] = v;
        }
        sub[k] = 0.5f * (outs[1] + c.lpPrevA);
        c.lpPrevA = outs[0];
    }
    if (factor != 8)
        return sub[0];

    float result = 0.0f;
    for (int k : { 0, 4 })
    {
        float outs[2];
        for (size_t chain = 0; chain < 2; ++chain)
        {
            float v = sub[k];
            for (size_t sct = 0; sct < 6; ++sct)
            {
                const size_t j = chain * 6 + sct;
                const float q = chain == 0 ? halfBandA[sct] : halfBandB[sct];
                const float y = q * (v - c.hbY1[j]) + c.hbX1[j];
                c.hbX1[j] = v;
                c.hbY1[j] = y;
                v = y;
            }
            outs[chain] = v;
        }
        const float y = 0.5f * (outs[0] + c.hbPrevB);
        c.hbPrevB = outs[1];
        if (k == 0)
            result = y;
    }
    return result;
}

void RozevorEveraz::runDelay (float& outL, float& outR) noexcept
{
    if (lengthChanged)
    {
        started = true;
        lengthChanged = false;
        targetLength = p[17] >= 0.5f ? (float) rate * (0.3125f / tempoNow) * (1.0f + std::trunc (767.0f * p[16])) : p[16] * (float) rate;
    }
    if (keepPitch && ! fading && started)
    {
        fading = true;
        started = false;
        if (headSelector == 0)
        {
            headA = std::trunc (targetLength);
            crossFadeStep = (float) fadeStep;
        }
        else
        {
            headB = std::trunc (targetLength);
            crossFadeStep = (float) -fadeStep;
        }
        headSelector ^= 1;
    }
    auto& left = channels[0];
    auto& right = channels[1];
    ringL[writeIndex] = p[18] * left.delayFeedback + outL;
    ringR[writeIndex] = p[18] * right.delayFeedback + outR;
    float dl, dr;
    if (! keepPitch)
    {
        glidedLength += (targetLength - glidedLength) * delayGlide;
        const auto j = (std::uint16_t) (std::int64_t) glidedLength;
        const auto r = (float) (glidedLength - std::trunc (glidedLength));
        const auto i0 = (std::uint16_t) (writeIndex - j), i1 = (std::uint16_t) (i0 - 1);
        dl = ringL[i0] * (1.0f - r) + ringL[i1] * r;
        dr = ringR[i0] * (1.0f - r) + ringR[i1] * r;
    }
    else
    {
        const auto ia = (std::uint16_t) (writeIndex - (std::uint16_t) (std::int64_t) headA);
        const auto ib = (std::uint16_t) (writeIndex - (std::uint16_t) (std::int64_t) headB);
        dl = ringL[ia] * crossFade + ringL[ib] * (1.0f - crossFade);
        dr = ringR[ia] * crossFade + ringR[ib] * (1.0f - crossFade);
        if (fading)
        {
            crossFade += crossFadeStep;
            if (crossFade > 1.0f || crossFade < 0.0f)
            {
                crossFade = crossFade > 1.0f ? 1.0f : 0.0f;
                fading = false;
            }
        }
    }
    ++writeIndex;
    left.delayFeedback = left.delayHigh.run (delayHighPass, left.delayLow.run (delayLowPass, dl));
    right.delayFeedback = right.delayHigh.run (delayHighPass, right.delayLow.run (delayLowPass, dr));

    const auto weight = [] (float u) { return (2.5855727f - 1.1711457f * u) * u; };
    const float s = p[15];
    outL = outL * weight (s) + p[14] * dl * weight (1.0f - s);
    outR = outR * weight (1.0f - s) + p[14] * dr * weight (s);
}

void RozevorEveraz::process (float* left, float* right, int n, const float* params, double tempo) noexcept
{
    for (int i = 0; i < paramCount; ++i)
    {
        const float v = params[i];
        if (v != applied[(size_t) i] || std::isnan (v))
        {
            applied[(size_t) i] = v;
            apply (i, v);
        }
    }
    if (positionBeats >= 0.0 && previousPosition < 0.0)
        relock = true;
    previousPosition = positionBeats;
    tempoNow = (float) tempo;
    if (sync)
    {
        if (positionBeats >= 0.0 && relock)
        {
            const double q = p[10] + positionBeats / syncLength;
            lfoPhase = q - std::floor (q);
        }
        lfoIncrement = tempo / 60.0 / syncLength / rate;
    }

    const float mix = p[21];
    float sub[2][8];
    for (int i = 0; i < n; ++i)
    {
        float lfo[2] = { 0.0f, 0.0f };
        float freq[2] = { manualFrequency, manualFrequency };
        if (lfoOn)
        {
            const auto phase = (float) lfoPhase;
            float phaseR = phase + p[11];
            phaseR -= std::trunc (phaseR);
            lfo[0] = lfoShape (phase);
            lfo[1] = lfoShape (phaseR);
            freq[0] = sweepFrequency (lfo[0]);
            freq[1] = sweepFrequency (lfo[1]);
            lfoPhase += lfoIncrement;
            lfoPhase -= std::floor (lfoPhase);
        }

        float in[2] = { left[i], right[i] };
        if (monoInput)
            in[0] = in[1] = (in[0] + in[1]) * 0.5f;
        const float inAfterMono[2] = { in[0], in[1] };
        drive += (driveTarget - drive) * driveGlide;

        float out[2];
        for (size_t ch = 0; ch < 2; ++ch)
        {
            auto& c = channels[ch];
            const float x = c.inputHighPass.run (inputHighPass, c.colour.run (colourShelf, in[ch]));
            c.upsampler.push (drive * x, sub[ch]);
            if (engine2)
            {
                const float tau = rationalTan (freq[ch] * piOverOversampledRate);
                const float a = tau / (1.0f + tau);
                const float tauF = rationalTan ((195.0f * p[28] * p[28] * p[28] + 5.0f) * piOverOversampledRate);
                const float b = tauF / (1.0f + tauF);
                for (int k = 0; k < factor; ++k)
                    sub[ch][k] = engineV2 (c, sub[ch][k], a, b) * mix + sub[ch][k] * (1.0f - mix);
                out[ch] = decimate (c, sub[ch]) / drive;
            }
            else
            {
                const double T = std::tan ((double) freq[ch] * pi / (factor * rate));
                const double A = (T - 1.0) / (T + 1.0);
                const double L = std::tan (pi * (195.0 * p[28] * p[28] * p[28] + 5.0) / (factor * rate)), M = 1.0 / (L + 1.0);
                for (int k = 0; k < factor; ++k)
                    sub[ch][k] = (float) (engineV1 (c, sub[ch][k], A, L, M) * mix + sub[ch][k] * (1.0f - mix));
                out[ch] = sub[ch][0] / drive;
            }
        }

        float added[2] = { 0.0f, 0.0f };
        if (noiseLevel > 0.0f)
            for (size_t ch = 0; ch < 2; ++ch)
            {
                auto& c = channels[ch];
                const float fc = 280.0f * exp2Cubic (3.2150128f * lfo[ch]);
                const double omega = 2.0 * pi * fc / rate;
                Biquad shelf;
                designShelf (shelf.c0, shelf.c1, shelf.c2, shelf.d1, shelf.d2, 2.8183829312644537, omega, 3.3576080362451206 * std::sin (omega));
                c.seed = c.seed * 196314165u + 907633515u;
                const float white = (float) (std::int32_t) c.seed / 2147483648.0f;
                added[ch] = c.noiseShelf.run (shelf, white) * noiseLevel;
                out[ch] += added[ch];
            }

        if (gateOn)
        {
            if (gateThreshold <= std::abs (out[0]) || gateThreshold <= std::abs (out[1]) || gateThreshold <= std::abs (inAfterMono[0] + added[0])
                || gateThreshold <= std::abs (inAfterMono[1] + added[1]))
            {
                gateGain = 1.0f;
                gateHold = 439;
            }
            else if (gateHold > 0)
                --gateHold;
            else
                gateGain *= 0.99965197f;
            out[0] *= gateGain;
            out[1] *= gateGain;
        }

        if (delayOn)
            runDelay (out[0], out[1]);
        left[i] = out[0];
        right[i] = out[1];
    }
}

std::unique_ptr<Effect> createRozevorEveraz() { return std::make_unique<RozevorEveraz>(); }

std::optional<EffectSlot> rozevorEverazSlotFromDrState (const std::vector<std::uint8_t>& st)
{
    if (st.size() <= 3)
        return std::nullopt;
    const auto version = drbytes::i32 (st, 0);
    if (version < 1 || version > 3 || st.size() < (version == 1 ? 132u : 148u))
        return std::nullopt;
    std::array<std::int32_t, 36> raw {};
    if (version == 1)
        for (size_t k = 0; k < 32; ++k)
            raw[(size_t) version1Order[k]] = drbytes::i32 (st, 4 + 4 * k);
    else
        for (size_t k = 0; k < 36; ++k)
            raw[k] = drbytes::i32 (st, 4 + 4 * k);
    if (version == 2)
        raw[33] = raw[34] = raw[35] = 0;

    auto slot = initEffectSlot (EffectKind::rozevorEveraz);
    for (size_t dr = 0; dr < 36; ++dr)
    {
        const size_t index = dr == 22 ? 23 : (dr == 23 ? 22 : dr);
        const auto& range = drRanges[index];
        slot.params[index] = (float) std::clamp ((raw[dr] - range.lo) / (range.hi - range.lo), 0.0, 1.0);
    }
    return slot;
}
} // namespace kelv
