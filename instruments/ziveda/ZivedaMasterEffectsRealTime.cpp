// The FM engine's master chain while rendering (audio thread): allocates nothing.
#include "instruments/ziveda/ZivedaMasterEffects.h"

#include <algorithm>
#include <cmath>

namespace kelv::ziveda
{
namespace
{
constexpr double tiny = 5.9604644775390625e-08; // 2^-24

double flushed (double v) noexcept
{
    const auto f = (float) v;
    return std::abs (f) < tiny ? 0.0 : (double) f;
}

double allpassChain (const std::array<double, 3>& coefficients, std::array<double, 3>& in, std::array<double, 3>& out, double x) noexcept
{
    for (size_t k = 0; k < 3; ++k)
    {
        const double y = coefficients[k] * (x - out[k]) + in[k];
        in[k] = x;
        out[k] = y;
        x = y;
    }
    return x;
}
} // namespace

int decimateByTwo (DecimatorStage& s, const double* in, double* out, int n) noexcept
{
    static constexpr std::array<double, 3> a { 0.039151597734460045, 0.3026468483284934, 0.6746159185469639 };
    static constexpr std::array<double, 3> b { 0.1473771136010466, 0.48246854276970014, 0.8830050257693731 };
    const int half = n / 2;
    bool silent = true;
    for (size_t k = 0; k < 3 && silent; ++k)
        silent = s.branchAIn[k] == 0.0 && s.branchAOut[k] == 0.0 && s.branchBIn[k] == 0.0 && s.branchBOut[k] == 0.0;
    for (int i = 0; i < n && silent; ++i)
        silent = in[i] == 0.0;
    if (silent)
    {
        std::fill (out, out + half, 0.0);
        return half;
    }
    for (int i = 0; i < half; ++i)
    {
        const double even = in[2 * i], odd = in[2 * i + 1];
        const double branchA = allpassChain (a, s.branchAIn, s.branchAOut, odd);
        const double branchB = allpassChain (b, s.branchBIn, s.branchBOut, even);
        out[i] = (branchA + branchB) * 0.5;
    }
    for (auto* values : { &s.branchAIn, &s.branchAOut, &s.branchBIn, &s.branchBOut })
        for (auto& v : *values)
            v = flushed (v);
    return half;
}

void MasterDelay::process (const double* fxLeft, const double* fxRight, double* targetLeft, double* targetRight, int n, bool tailRunning) noexcept
{
    if (! on)
        return;
    auto& l = lines[0];
    auto& r = lines[1];
    if (tailRunning)
        for (int i = 0; i < n; ++i)
        {
            if (fxLeft[i] != 0.0 || fxRight[i] != 0.0)
                silence = 0;
            l[(size_t) ((position + length + leftOffset + i) % lineLength)] += fxLeft[i];
            r[(size_t) ((position + length + rightOffset + i) % lineLength)] += fxRight[i];
        }

    const double limit = slope * n;
    const double difference = feedbackTarget - feedback;
    if (std::abs (difference) <= limit)
        feedback = feedbackTarget;
    else
        feedback += difference > 0.0 ? limit : -limit;

    if (silence >= lineLength)
    {
        position = (position + n) % lineLength;
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const double a = l[(size_t) position], b = r[(size_t) position];
        silence = (a == 0.0 && b == 0.0) ? silence + 1 : 0;
        l[(size_t) position] = r[(size_t) position] = 0.0;
        const double backLeft = mode == 2 ? b : a;
        const double backRight = mode == 2 ? a : b;
        const double outLeft = mode == 0 ? a : b;
        const double outRight = mode == 0 ? b : a;
        const auto at = (size_t) ((position + length) % lineLength);
        l[at] += backLeft * feedback;
        r[at] += backRight * feedback;
        targetLeft[i] += outLeft * volume;
        targetRight[i] += outRight * volume;
        position = (position + 1) % lineLength;
    }
}

void PlateReverb::process (const double* fxLeft, const double* fxRight, double* mainLeft, double* mainRight, int n) noexcept
{
    if (! on)
        return;
    bool silentInput = true;
    for (int i = 0; i < n && silentInput; ++i)
        silentInput = fxLeft[i] + fxRight[i] == 0.0;
    if (silentInput)
    {
        silence += n;
        if (cleared)
            return;
        if (silence > 2 * rate && lastPeak < 1.0e-9)
        {
            clear();
            return;
        }
    }
    else
    {
        silence = 0;
        cleared = false;
    }

    const auto step = [this] (size_t k) {
        auto& p = positions[k];
        p = p == 0 ? (int64_t) lines[k].size() - 1 : p - 1;
    };
    const auto at = [this] (size_t k) -> double& { return lines[k][(size_t) positions[k]]; };
    const auto tap = [this] (size_t k, int64_t offset) {
        auto i = positions[k] + offset;
        const auto len = (int64_t) lines[k].size();
        if (i >= len)
            i -= len;
        return i < len ? lines[k][(size_t) i] : 0.0;
    };
    const auto allpass = [&] (size_t k, double g, double in) {
        double& cell = at (k);
        const double v = cell - g * in;
        cell = g * v + in;
        return v;
    };
    const double a0 = 0.6 * (1.0 - loopGain) + loopGain, a1 = 0.5 * (1.0 - loopGain) + loopGain;
    const double a2 = 0.2 * (1.0 - loopGain) + loopGain, a3 = 0.7 * (1.0 - loopGain) + loopGain;
    const double a4 = 0.25 * (1.0 - loopGain) + loopGain;
    double peak = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double x = fxLeft[i] + fxRight[i] + 1.0e-30;
        h = h + (x - h) * highCut;
        double y = h;
        if (lowCut != 0.0)
        {
            lowState = (h - lowState) * lowCut + previousH;
            previousH = h;
            y = (h - lowState) / 2.0 + 1.0e-30;
        }
        double in = y;
        for (size_t k = 0; k < 4; ++k)
            in = allpass (k, g1, in);
        double& pre = predelay[(size_t) predelayPosition];
        const double p = pre;
        pre = in;
        predelayPosition = predelayPosition + 1 >= (int64_t) predelay.size() ? 0 : predelayPosition + 1;

        const double tankIn[2] = { at (11) * loopGain, at (7) * loopGain };
        const size_t first[2] = { 4, 8 };
        for (size_t side = 0; side < 2; ++side)
        {
            const double t = tankIn[side];
            shelf[side] = (t - shelf[side]) * colourCoefficient + previousT[side];
            previousT[side] = t;
            damped[side] = damped[side] + ((shelf[side] + t) * colourAmount + t + p - damped[side]) * damping;
            const size_t k = first[side];
            const double diffused = allpass (k, g2, damped[side]);
            double& delayCell = at (k + 1);
            const double delayed = delayCell;
            delayCell = diffused;
            const double second = allpass (k + 2, g3, delayed * loopGain);
            at (side == 0 ? 7 : 11) = second;
        }

        const double left = tap (9, leftTaps[0]) - a4 * tap (9, leftTaps[1]) - a3 * tap (10, leftTaps[2]) - a2 * tap (11, leftTaps[3])
                            + a0 * tap (5, leftTaps[4]) + tap (6, leftTaps[5]) + a1 * tap (7, leftTaps[6]);
        const double right = tap (5, rightTaps[0]) + a4 * tap (5, rightTaps[1]) - a3 * tap (6, rightTaps[2]) - a2 * tap (7, rightTaps[3])
                             - a0 * tap (9, rightTaps[4]) + tap (10, rightTaps[5]) + a1 * tap (11, rightTaps[6]);
        mainLeft[i] += wet * left;
        mainRight[i] += wet * right;
        peak = std::max (peak, std::abs (wet * left) + std::abs (wet * right));
        for (size_t k = 0; k < 12; ++k)
            step (k);
    }
    lastPeak = peak;
}

void MasterEffects::advanceChorus (int n) noexcept
{
    if (! chorusOn)
        return;
    for (auto& tap : taps)
        tap.phase += (uint32_t) ((uint64_t) n * tap.increment);
}

void MasterEffects::processChorus (std::array<double*, 2> main, std::array<double*, 2> fx, int n, bool tailRunning) noexcept
{
    if (! chorusOn)
        return;
    if (! tailRunning)
    {
        advanceChorus (n);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const auto at = (size_t) ((chorusWrite + i) & chorusMask);
        chorusLines[0][at] = fx[0][i];
        chorusLines[1][at] = fx[1][i];
        chorusSilence = (fx[0][i] == 0.0 && fx[1][i] == 0.0) ? chorusSilence + 1 : 0;
    }
    if (chorusSilence >= n + chorusLength + 2)
    {
        advanceChorus (n);
        chorusWrite = (chorusWrite + n) & chorusMask;
        return;
    }
    std::fill (chorusOut[0].begin(), chorusOut[0].begin() + n, 0.0);
    std::fill (chorusOut[1].begin(), chorusOut[1].begin() + n, 0.0);
    for (auto& tap : taps)
    {
        const auto& line = chorusLines[tap.rightLine ? 1 : 0];
        for (int i = 0; i < n; ++i)
        {
            const double x = std::abs ((double) (int32_t) tap.phase * tap.phaseScale) - tap.halfHeight;
            const double d = (tap.height - std::abs (x)) * x + tap.centre;
            const auto whole = (int64_t) d;
            const int64_t j = chorusWrite + i - whole;
            const double v = line[(size_t) (j & chorusMask)] + (d - (double) whole) * (line[(size_t) ((j - 1) & chorusMask)] - line[(size_t) (j & chorusMask)]);
            chorusOut[0][(size_t) i] += tap.gainLeft * v;
            chorusOut[1][(size_t) i] += tap.gainRight * v;
            tap.phase += tap.increment;
        }
    }
    chorusWrite = (chorusWrite + n) & chorusMask;
    for (size_t c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
        {
            main[c][i] += chorusOut[c][(size_t) i];
            if (chorusToFx)
                fx[c][i] += chorusOut[c][(size_t) i];
        }
}

void MasterEffects::processEq (std::array<double*, 2> bus, int n) noexcept
{
    for (auto& band : eq)
    {
        if (! band.present || band.countdown == 0)
            continue;
        const auto& c = band.c;
        for (size_t ch = 0; ch < 2; ++ch)
        {
            auto* s = band.state.data() + ch * 4;
            double* x = bus[ch];
            for (int i = 0; i < n; ++i)
            {
                const double y = c.b0 * x[i] + c.b1 * s[0] + c.b2 * s[1] - c.a1 * s[2] - c.a2 * s[3];
                s[1] = s[0];
                s[0] = (float) x[i];
                s[3] = s[2];
                s[2] = (float) y;
                x[i] = y;
            }
            for (int k = 0; k < 4; ++k)
                if (std::abs (s[k]) < (float) tiny)
                    s[k] = 0.0f;
        }
        if (band.countdown > 0)
        {
            band.countdown = std::max<int64_t> (band.countdown - n, 0);
            if (band.countdown == 0)
                band.state = {};
        }
    }
}

void MasterEffects::process (std::array<double*, 2> main, std::array<double*, 2> fx, int n, bool tailRunning) noexcept
{
    if (eqMode == 2)
        processEq (main, n);
    else if (eqMode == 3)
        processEq (fx, n);
    processChorus (main, fx, n, tailRunning);
    for (auto& d : delays)
        if (d.on)
        {
            auto target = d.feedNext ? fx : main;
            d.process (fx[0], fx[1], target[0], target[1], n, tailRunning);
        }
    reverb.process (fx[0], fx[1], main[0], main[1], n);
    if (eqMode == 1)
        processEq (main, n);
}

void MasterEffects::dcFilter (double* left, double* right, int n) noexcept
{
    if (! dcOn)
        return;
    double* channels[2] = { left, right };
    for (size_t c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
        {
            const auto x = (float) channels[c][i];
            dcS[c] += (x - dcU[c]) * dcCoefficient;
            dcU[c] += dcS[c];
            channels[c][i] = (double) (float) (x - dcU[c]);
            dcS[c] *= 0.96f;
        }
}
} // namespace kelv::ziveda
