#include "instruments/vexic/VexicEffectChain.h"

#include <algorithm>
#include <cmath>

namespace kelv::vexic
{
namespace
{
    constexpr double pi = 3.141592653589793;
    inline float flush (float x) noexcept { return std::abs (x) < 1.0e-9f ? 0.0f : x; }
    constexpr double syncFactors[9] = { 1.0 / 15, 1.0 / 30, 1.0 / 45, 1.0 / 60, 1.0 / 120, 1.0 / 180, 1.0 / 240, 1.0 / 480, 1.0 / 960 };
} // namespace

void VexicEqBand::design (float sampleRate) noexcept
{
    rate = sampleRate;
    const double a = std::pow (10.0, gain * 0.05);
    const double w0 = sampleRate > 0.0f ? std::clamp (2.0 * pi * frequency / sampleRate, 0.0, 3.0) : 3.0;
    const double sn = std::sin (w0), cs = std::cos (w0);
    const double alpha = sn * std::sinh (0.3465736 * bandwidth * w0 / sn);
    double nb0, nb1, nb2, na0, na1, na2;
    if (shape == 1)
    {
        nb0 = 1 + alpha * a;
        nb1 = -2 * cs;
        nb2 = 1 - alpha * a;
        na0 = 1 + alpha / a;
        na1 = -2 * cs;
        na2 = 1 - alpha / a;
    }
    else
    {
        const double r = 2.0 * std::sqrt (a) * alpha, s = shape == 0 ? 1.0 : -1.0;
        nb0 = a * ((a + 1) - s * (a - 1) * cs + r);
        nb1 = s * 2 * a * ((a - 1) - s * (a + 1) * cs);
        nb2 = a * ((a + 1) - s * (a - 1) * cs - r);
        na0 = (a + 1) + s * (a - 1) * cs + r;
        na1 = -s * 2 * ((a - 1) + s * (a + 1) * cs);
        na2 = (a + 1) + s * (a - 1) * cs - r;
    }
    b0 = flush ((float) (nb0 / na0));
    b1 = flush ((float) (nb1 / na0));
    b2 = flush ((float) (nb2 / na0));
    a1 = flush ((float) (na1 / na0));
    a2 = flush ((float) (na2 / na0));
    dirty = false;
}

float VexicEqBand::process (float x) noexcept
{
    x = flush (x);
    const float y = flush (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

void VexicLowPass::design (float fc, float quality, float sampleRate) noexcept
{
    if (fc == cutoff && quality == q && sampleRate == rate)
        return;
    cutoff = fc;
    q = quality;
    rate = sampleRate;
    const double w = 2.0 * pi * fc / sampleRate, sn = std::sin (w), cs = std::cos (w);
    b0 = flush ((float) ((1.0 - cs) / (sn / q + 2.0)));
    a1 = flush ((float) (-2.0 * q * cs / (sn + q)));
    a2 = flush ((float) ((q - sn) / (sn + q)));
}

float VexicLowPass::process (float x) noexcept
{
    const float y = flush (b0 * (x + 2.0f * x1 + x2) - a1 * y1 - a2 * y2);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

void VexicFxUnit::prepare (double sampleRate)
{
    if (sampleRate == rate)
        return;
    rate = sampleRate;
    // Each line is as long as the longest delay any type gives it (the delay type's, in its share
    // of two seconds).
    constexpr double shares[6] = { 1.0, 0.63, 0.41, 1.0, 0.76, 0.54 };
    for (int i = 0; i < 6; ++i)
        lines[(size_t) i].allocate ((int) std::floor (shares[i] * 2.0 * sampleRate + 0.5) + 258);
    plate.prepare (sampleRate);
    const int current = type;
    type = none;
    setType (current);
}

void VexicFxUnit::setType (int newType) noexcept
{
    if (newType > lofi || newType == type || rate <= 0.0)
        return;
    type = newType;
    ready = false;
    const auto line = [&] (int i, double samples, double start) {
        auto& l = lines[(size_t) i];
        l.setLength (std::clamp ((int) samples, 4, std::max (4, l.capacity() - 256)));
        l.clockStart = start;
        l.setDelayFraction (0.5);
        l.speed = l.targetSpeed;
        l.gain = 0.0f;
        clockStarts[(size_t) i] = start;
    };
    if (type == delay)
    {
        const double n = 2.0 * rate;
        line (0, n, 0.0);
        line (1, std::floor (0.63 * n + 0.5), 0.27);
        line (2, std::floor (0.41 * n + 0.5), 0.4);
        line (3, n, 0.3);
        line (4, std::floor (0.76 * n + 0.5), 0.62);
        line (5, std::floor (0.54 * n + 0.5), 0.87);
    }
    else if (type == chorus)
    {
        const double w = std::floor (0.02 * rate);
        line (0, std::floor (1.1 * w + 0.5), 0.0);
        line (1, std::floor (0.854 * w + 0.5), 0.467);
        line (2, std::floor (w + 0.5), 0.778);
    }
    else if (type == flanger)
    {
        const double w = std::max (4.0, std::floor (0.012 * rate));
        line (0, w, 0.0);
        line (1, w, 0.0);
    }
    ready = type >= 0;
    reset();
    update();
}

void VexicFxUnit::reset() noexcept
{
    ramp = 0.0f;
    wet = off ? 0.0f : 1.0f;
    if (! ready)
        return;
    for (auto& l : lines)
        l.restart();
    for (auto& s : phaserStates)
        s.fill (0.0f);
    phaserOut.fill (0.0f);
    phaserPhase = 0.0;
    smoothedCentre = smoothedWet = -1.0f;
    plate.reset();
    for (auto& f : lowPass)
        f.clear();
    holdCounter = 0;
    heldLeft = heldRight = 0.0f;
}

void VexicFxUnit::update() noexcept
{
    const auto& p = params;
    if (type == delay)
    {
        const double w = 20.0 * p[13] * p[13];
        const double e = std::clamp ((double) p[10] * p[10] + 0.01, 0.0, 0.99);
        const float g = p[16] * p[16], h = p[15];
        const float gains[6] = { g, g * h, g * h * h, g, g * h, g * h * h };
        for (int i = 0; i < 6; ++i)
        {
            auto& l = lines[(size_t) i];
            l.lfoIncrement = (i % 2 == 0 ? w : 1.1 * w) / rate;
            l.setDelayFraction (e);
            l.feedback = -0.99f * p[12];
            l.depth = std::clamp (p[14] * p[14] * p[14] * p[14], 0.0f, 1.0f);
            l.targetGain = gains[i];
        }
    }
    else if (type == chorus)
    {
        const double m = 5.0 * p[8] + 0.1;
        const double factors[3] = { 0.896, 1.0, 0.689 };
        for (int i = 0; i < 3; ++i)
        {
            auto& l = lines[(size_t) i];
            l.lfoIncrement = factors[i] * m / rate;
            l.targetGain = -p[9] * p[9];
            l.depth = std::clamp (p[7] * p[7] * p[7], 0.0f, 1.0f);
        }
    }
    else if (type == reverb)
        plate.setControls (p[17], p[18], p[19], p[20]);
    else if (type == flanger)
    {
        const double e = std::clamp ((double) p[0] * p[0], 0.0, 0.99);
        float feedback = 0.99f * p[1];
        if (feedback < 1.0e-4f)
            feedback = 0.0f;
        if (p[6] != 0.0f)
            feedback = -feedback;
        const double increment = 10.0 * p[4] * p[4] / rate;
        const float gain = std::max (p[2], 1.0e-4f) * (p[5] != 0.0f ? -1.0f : 1.0f);
        for (int i = 0; i < 2; ++i)
        {
            auto& l = lines[(size_t) i];
            l.setDelayFraction (e);
            l.feedback = feedback;
            l.lfoIncrement = i == 0 ? increment : 1.1 * increment;
            l.depth = std::clamp (p[3] * p[3], 0.0f, 1.0f);
            l.targetGain = gain;
        }
    }
    else if (type == lofi)
    {
        const float cutoff = (float) std::min (30.0 * std::pow (2.0, 9.3 * p[23]), 0.47619 * rate);
        for (auto& f : lowPass)
            f.design (cutoff, 1.0f, (float) rate);
    }
}

void VexicFxUnit::process (float* left, float* right, int n, double tempo) noexcept
{
    const auto& p = params;
    const auto advance = [this] {
        ramp += (1.0f - ramp) * 0.005f;
        if (off)
            wet -= wet * 0.005f;
    };
    switch (type)
    {
        case delay:
        {
            const float syncValue = p[11];
            if (syncValue >= 1.0f)
            {
                const int sync = syncValue < 10.0f ? (int) syncValue : 10;
                const double a = sync <= 9 ? tempo * syncFactors[sync - 1] : 1.0;
                const double e = std::clamp (0.5 / a, 0.0, 0.99);
                for (auto& l : lines)
                    l.setDelayFraction (e);
            }
            for (int i = 0; i < n; ++i)
            {
                const float r = ramp, s = wet;
                float l = left[i], rr = right[i];
                const float a = lines[0].process (r * l) * s + l;
                const float b = lines[1].process (r * a);
                const float d = lines[2].process (r * (b * s + a));
                left[i] = b * s + a + d * s;
                for (int k = 3; k < 6; ++k)
                    rr = lines[(size_t) k].process (r * rr) * s + rr;
                right[i] = rr;
                advance();
            }
            break;
        }
        case chorus:
            for (int i = 0; i < n; ++i)
            {
                const float m = ramp * (left[i] + right[i]);
                const float y0 = lines[0].process (m), y1 = lines[1].process (m), y2 = lines[2].process (m);
                left[i] += (y0 + y1) * wet;
                right[i] += (y2 + y1) * wet;
                advance();
            }
            break;
        case reverb:
            plate.process (left, right, n);
            break;
        case flanger:
            for (int i = 0; i < n; ++i)
            {
                left[i] = lines[0].process (ramp * left[i]) * wet + left[i];
                right[i] = lines[1].process (ramp * right[i]) * wet + right[i];
                advance();
            }
            break;
        case phaser:
        {
            const float centreGoal = std::max (p[28] * p[28], 1.0e-5f), wetGoal = std::max (p[27], 1.0e-5f);
            if (smoothedCentre < 0.0f)
            {
                smoothedCentre = centreGoal;
                smoothedWet = wetGoal;
            }
            const double step = (double) p[24] * p[24] * 44100.0 / rate * 0.0005;
            const float depth = p[25] * p[25] * p[25] / 2.0f;
            const float feedback = 0.98f * std::cbrt (p[26]);
            for (int i = 0; i < n; ++i)
            {
                phaserPhase += step;
                if (phaserPhase >= 2.0 * pi)
                    phaserPhase -= 2.0 * pi;
                const double f = std::min (0.499, (depth * (std::cos (phaserPhase) + 1.0) + smoothedCentre) * (20000.0 - 50.0) / rate + 50.0 / rate);
                const float k = (float) ((1.0 - f) / (1.0 + f));
                float* io[2] = { left + i, right + i };
                for (int c = 0; c < 2; ++c)
                {
                    float x = *io[c] * ramp - 1.0e-6f + feedback * phaserOut[(size_t) c];
                    for (auto& state : phaserStates[(size_t) c])
                    {
                        const float y = state - k * x;
                        state = flush (x + k * y);
                        x = y;
                    }
                    phaserOut[(size_t) c] = flush (x);
                    *io[c] += x * smoothedWet * wet;
                }
                smoothedCentre += (centreGoal - smoothedCentre) * 0.001f;
                smoothedWet += (wetGoal - smoothedWet) * 0.001f;
                advance();
            }
            break;
        }
        case lofi:
        {
            const float q = (float) (int) (p[21] * p[21] * p[21] * p[21] * 1024.0f + 4.0f);
            const int hold = (int) (40.0f * p[22]);
            for (int i = 0; i < n; ++i)
            {
                if (holdCounter == 0)
                {
                    heldLeft = (float) (int) (left[i] * q) / q;
                    heldRight = (float) (int) (right[i] * q) / q;
                }
                holdCounter = holdCounter >= hold ? 0 : holdCounter + 1;
                left[i] += lowPass[0].process (heldLeft);
                right[i] += lowPass[1].process (heldRight);
            }
            break;
        }
        default: break;
    }
}

VexicEffectChain::VexicEffectChain() { resetEqBands(); }

void VexicEffectChain::resetEqBands() noexcept
{
    const float frequencies[8] = { 62.5f, 125, 250, 500, 1000, 2000, 4000, 8000 };
    for (auto* bands : { &eqLeft, &eqRight })
        for (int k = 0; k < 8; ++k)
        {
            auto& b = (*bands)[(size_t) k];
            b = VexicEqBand {};
            b.frequency = frequencies[k];
            b.shape = k == 0 ? 0 : k == 7 ? 2 : 1;
        }
}

void VexicEffectChain::prepare (double rate)
{
    quietLimit = (int) (2.1 * rate);
    for (auto* u : { &unitA, &unitB })
        u->prepare (rate);
    sampleRate = rate;
    for (auto* bands : { &eqLeft, &eqRight })
        for (auto& b : *bands)
        {
            b.design ((float) rate);
            b.clear();
        }
    unitA.reset();
    unitB.reset();
    dcLeft = dcRight = 0.0f;
    drive = driveTarget;
    idle = true;
}

void VexicEffectChain::restart() noexcept
{
    for (auto* u : { &unitA, &unitB })
    {
        u->params.fill (0.0f);
        u->off = true;
        u->type = u->pendingType = VexicFxUnit::none;
        u->ready = false;
        u->reset();
    }
    resetEqBands();
    tempo = 120.0;
    eqOff = idle = true;
    drive = driveTarget = dcLeft = dcRight = 0.0f;
    quietCount = 0;
}

void VexicEffectChain::setParameter (int index, float value) noexcept
{
    if (index == 1)
        driveTarget = value * value * 20.0f;
    else if (index == 227)
    {
        eqOff = value == 0.0f;
        for (auto* bands : { &eqLeft, &eqRight })
            for (auto& b : *bands)
                b.clear();
    }
    else if (index >= 228 && index <= 235)
    {
        const float v = 2.0f * value - 1.0f;
        const float gain = (v < 0.0f ? -1.0f : 1.0f) * v * v * 18.0f;
        for (auto* bands : { &eqLeft, &eqRight })
        {
            auto& b = (*bands)[(size_t) (index - 228)];
            if (gain != b.gain)
            {
                b.gain = gain;
                b.dirty = true;
            }
            b.design ((float) sampleRate);
        }
    }
    else if (index == 236 || index == 237)
    {
        auto& u = index == 236 ? unitA : unitB;
        const bool wasOff = u.off;
        u.off = value == 0.0f;
        if (wasOff && ! u.off)
            u.wet = 1.0f;
    }
    else if ((index >= 238 && index <= 293) || index == 304 || index == 305)
    {
        static constexpr int unitParams[28] = { 0, 1, 3, 4, 2, 6, 5, 7, 8, 9, 17, 18, 19, 20, 10, 12, 13, 14, 15, 16, 21, 22, 23, 28, 24, 25, 26, 27 };
        auto& u = (index & 1) == 0 ? unitA : unitB;
        u.setParameter (index >= 304 ? 11 : unitParams[(index - 238) / 2], value);
        u.update();
    }
    else if (index == 314 || index == 315)
    {
        auto& u = index == 314 ? unitA : unitB;
        u.pendingType = std::isfinite (value) && value > -1.0f && value < 6.0f ? (int) value : VexicFxUnit::none;
    }
}

void VexicEffectChain::process (float* left, float* right, int n) noexcept
{
    if (n <= 0)
        return;
    bool loudInput = false;
    for (int i = 0; i < n; ++i)
    {
        if (std::abs (left[i]) > 1.0e-5f || std::abs (right[i]) > 1.0e-5f)
            loudInput = true;
        drive += (driveTarget - drive) * 0.01f;
        float l = left[i], r = right[i];
        if (drive >= 0.001f || driveTarget >= 0.001f)
        {
            const float f = std::pow (1.0f - drive / 16.0f, 4.0f), g = 0.7f * f * f + 0.3f;
            const auto shape = [&] (float x) {
                return x >= 0.0f ? (1.0f - (1.0f - x) * std::pow (10.0f, -drive * x)) * g : ((x + 1.0f) * std::pow (10.0f, drive * x) - 1.0f) * g;
            };
            l = shape (l);
            r = shape (r);
        }
        else
            drive = driveTarget = 0.0f;
        dcLeft = flush (dcLeft + (l - dcLeft) * 0.003f);
        dcRight = flush (dcRight + (r - dcRight) * 0.003f);
        left[i] = l - dcLeft;
        right[i] = r - dcRight;
    }
    if (loudInput)
    {
        quietCount = 0;
        idle = false;
    }
    if (! idle)
    {
        for (auto* u : { &unitA, &unitB })
        {
            if (u->pendingType >= 0 && u->rate > 0.0)
            {
                u->setType (u->pendingType);
                u->pendingType = VexicFxUnit::none;
            }
            if (! u->ready)
                continue;
            if (u->off)
            {
                if (u->type == VexicFxUnit::reverb || u->type == VexicFxUnit::lofi)
                    u->wet = 0.0f; // these two switch without a fade
                if (u->wet == 0.0f)
                    continue;
                if (u->wet < 1.0e-5f)
                {
                    u->reset();
                    continue;
                }
            }
            u->process (left, right, n, tempo);
        }
        if (! eqOff)
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < 8; ++k)
                {
                    left[i] = eqLeft[(size_t) k].process (left[i]);
                    right[i] = eqRight[(size_t) k].process (right[i]);
                }
    }
    bool quietOutput = true;
    for (int i = 0; i < n && quietOutput; ++i)
        quietOutput = std::abs (left[i]) <= 1.0e-5f && std::abs (right[i]) <= 1.0e-5f;
    if (quietOutput)
        quietCount = quietCount == 0 ? n : quietCount + n;
    else
        quietCount = 0;
    if (! loudInput && quietCount > quietLimit && ! idle)
    {
        unitA.reset();
        unitB.reset();
        for (auto* bands : { &eqLeft, &eqRight })
            for (auto& b : *bands)
                b.clear();
        dcLeft = dcRight = 0.0f;
        drive = driveTarget;
        idle = true;
    }
}
} // namespace kelv::vexic
