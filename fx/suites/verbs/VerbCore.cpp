#include "fx/suites/verbs/VerbCore.h"

#include <algorithm>
#include <cmath>

namespace kelv::verbs
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

constexpr double lineRows[3][8] = { { 37.1, 41.9, 47.3, 53.9, 61.1, 67.7, 74.3, 83.9 },
                                    { 21.1, 24.7, 28.3, 32.9, 37.3, 41.9, 46.1, 51.7 },
                                    { 29.3, 33.1, 38.9, 44.3, 51.7, 57.1, 63.7, 71.3 } };
constexpr double spreadProfile[8] = { 0.031, 0.117, 0.229, 0.357, 0.493, 0.641, 0.809, 1.0 };
constexpr double lfoMultipliers[8] = { 1, 1.1275, 1.236, 1.3255, 1.396, 1.4475, 1.48, 1.4935 };
constexpr double inputDiffuserMs[2][4] = { { 4.771, 3.595, 12.735, 9.307 }, { 4.513, 3.871, 11.913, 8.711 } };
constexpr double earlyDiffuserMs[2][2] = { { 7.13, 2.31 }, { 6.47, 2.83 } };
constexpr float inputCoefficientsA[4] = { 0.5f, -0.5f, 0.5f, -0.5f };
constexpr float parallelCoefficientsA[4] = { 0.5f, 0.5f, 0.5f, -0.5f };
constexpr float parallelCoefficientsB[4] = { 0.5f, -0.5f, 0.5f, 0.5f };

int nextPow2 (long long n) noexcept
{
    if (n < -7)
        return 4;
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

struct Lcg
{
    std::uint32_t s;
    double draw() noexcept
    {
        s = 1664525u * s + 1013904223u;
        return (double) (s >> 8) / 16777216.0;
    }
};

double clampUnit (double x) noexcept { return std::isnan (x) ? 0.0 : std::clamp (x, 0.0, 1.0); }

int samplesOfMs (double ms, double sr) noexcept { return std::max (1, (int) std::lround (ms * sr / 1000.0)); }

void wrapPhase (double& phase) noexcept
{
    if (phase >= twoPi)
        phase -= twoPi * std::floor (phase / twoPi);
}
} // namespace

// ---- rings and interpolation

void VerbRing::allocate (int minimumSize)
{
    const int n = nextPow2 (minimumSize);
    data.assign ((size_t) n, 0.0f);
    mask = n - 1;
    write = 0;
}

void VerbRing::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
    write = 0;
}

float verbCubic (float xm1, float x0, float x1, float x2, double t) noexcept
{
    const double c1 = (x1 - xm1) * 0.5;
    const double c2 = xm1 - 2.5 * x0 + 2.0 * x1 - 0.5 * x2;
    const double c3 = (x2 - xm1) * 0.5 + 1.5 * (x0 - x1);
    return (float) (((c3 * t + c2) * t + c1) * t + x0);
}

float VerbRing::read (double delay) const noexcept
{
    const int i = (int) delay;
    const double t = delay - i;
    return verbCubic (ago (i - 1), ago (i), ago (i + 1), ago (i + 2), t);
}

// ---- pitch shifter

void GrainShifter::prepare (double windowSamples)
{
    window = windowSamples;
    ring.allocate ((int) (2.5 * window) + 12);
    phase = 0.0;
}

void GrainShifter::clear() noexcept
{
    ring.clear();
    phase = 0.0;
}

float GrainShifter::process (float x, double ratio) noexcept
{
    ring.push (x);
    phase += (1.0 - ratio) / window;
    phase -= std::floor (phase);
    const double phase2 = phase + 0.5 - std::floor (phase + 0.5);
    const double w1 = std::sin (pi * phase), w2 = std::sin (pi * phase2);
    return (float) (ring.read (phase * window + 2.0) * w1 * w1 + ring.read (phase2 * window + 2.0) * w2 * w2);
}

// ---- output sections

void VerbCore::runBlock (Section& section, float* x, int n, int ch) noexcept
{
    double& s1 = ch == 0 ? section.s1L : section.s1R;
    double& s2 = ch == 0 ? section.s2L : section.s2R;
    for (int i = 0; i < n; ++i)
        x[i] = (float) dsp::StereoBiquad::run (section.c, x[i], s1, s2);
}

// ---- engine

VerbCore::VerbCore (double maxLine, double maxPredelay) : maxLineSeconds (maxLine), maxPredelaySeconds (maxPredelay)
{
    for (auto& s : shifters)
        s.prepare (2400.0);
    drawTapTables();
}

void VerbCore::drawTapTables() noexcept
{
    Lcg first { 625341585u };
    for (int i = 0; i < 14; ++i)
    {
        earlyPositions[0][i] = (i + 0.15 + 0.7 * first.draw()) / 14.0;
        earlySigns[0][i] = first.draw() < 0.5 ? -1.0 : 1.0;
    }
    Lcg second { 4009683501u };
    const auto spreadRun = [&second, this] (int ch) {
        for (int j = 0; j < 40; ++j)
        {
            spreadPositions[ch][j] = (j + 0.1 + 0.8 * second.draw()) / 40.0;
            spreadSigns[ch][j] = second.draw() < 0.5 ? -1.0 : 1.0;
        }
    };
    spreadRun (0);
    for (int i = 0; i < 14; ++i)
    {
        earlyPositions[1][i] = (i + 0.15 + 0.7 * second.draw()) / 14.0;
        earlySigns[1][i] = second.draw() < 0.5 ? -1.0 : 1.0;
    }
    spreadRun (1);
}

void VerbCore::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    const double sr = sampleRate;
    for (int ch = 0; ch < 2; ++ch)
    {
        predelay[ch].allocate ((int) (maxPredelaySeconds * sr) + 12);
        early[ch].allocate ((int) (1.05 * sr) + 12);
        spread[ch].allocate ((int) (2.05 * sr) + 12);
        for (int i = 0; i < 4; ++i)
        {
            inputDiffusers[ch][i].delay = samplesOfMs (inputDiffuserMs[ch][i], sr);
            inputDiffusers[ch][i].ring.allocate (inputDiffusers[ch][i].delay + 6);
        }
        for (int i = 0; i < 2; ++i)
        {
            earlyDiffusers[ch][i].delay = samplesOfMs (earlyDiffuserMs[ch][i], sr);
            earlyDiffusers[ch][i].ring.allocate (earlyDiffusers[ch][i].delay + 6);
        }
    }
    for (int k = 0; k < 8; ++k)
    {
        lines[k].allocate ((int) (0.05 * sr) + (int) (maxLineSeconds * sr) + 20);
        loopAllpasses[k].ring.allocate ((int) (0.2 * maxLineSeconds * sr) + 12);
    }
    for (auto& s : shifters)
        s.prepare (std::max (64.0, 0.06 * sr));
    reset();
}

void VerbCore::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        predelay[ch].clear();
        early[ch].clear();
        spread[ch].clear();
        for (auto& d : inputDiffusers[ch])
            d.ring.clear();
        for (auto& d : earlyDiffusers[ch])
            d.ring.clear();
    }
    for (int k = 0; k < 8; ++k)
    {
        lines[k].clear();
        loopAllpasses[k].ring.clear();
        auto& f = lineFilters[k];
        f.lowState = f.highState = f.lowpassState = f.highpassState = 0.0f;
        lfoPhase[k] = k * pi / 4.0;
    }
    for (auto& s : shifters)
        s.clear();
    for (auto& s : shifterStates)
        s[0] = s[1] = 0.0f;
    for (auto* s : { &lowCutSection, &highCutSection, &shelf2Section, &peakSection, &lowShelfSection, &highShelfSection })
        s->clear();
    for (auto& s : cascade)
        s.clear();
    firstBlock = true;
}

double VerbCore::loopGain (int line, int band) const noexcept
{
    return gains[std::clamp (line, 0, 7)][std::clamp (band, 0, 2)];
}

void VerbCore::deriveCoefficients (const VerbSettings& s) noexcept
{
    const double sr = sampleRate;
    const double d = clampUnit (s.inputDiffusion);
    const double amounts[4] = { 0.75 * d, 0.75 * d, 0.625 * d, 0.625 * d };
    for (int i = 0; i < 4; ++i)
        inputDiffuserCoefficients[i] = (float) amounts[i];
    earlyDiffuserCoefficient = (float) (0.7 * clampUnit (s.earlyDiffusion));

    const double span = std::max (s.earlyTime, 0.0005);
    const double gatedTime = s.gateTime > 0.0 ? s.gateTime : s.spreadTime;
    int shortestEarly = 1 << 30;
    for (int ch = 0; ch < 2; ++ch)
    {
        double sum = 0.0;
        double raw[40];
        for (int i = 0; i < 14; ++i)
        {
            earlyDelays[ch][i] = std::clamp ((int) (span * earlyPositions[ch][i] * sr), 1, early[ch].size() - 5);
            shortestEarly = std::min (shortestEarly, earlyDelays[ch][i]);
            raw[i] = std::exp (-s.earlyShape * earlyPositions[ch][i]);
            sum += raw[i] * raw[i];
        }
        for (int i = 0; i < 14; ++i)
            earlyGains[ch][i] = (float) (earlySigns[ch][i] * raw[i] / std::sqrt (std::max (1e-9, sum)));

        sum = 0.0;
        for (int j = 0; j < 40; ++j)
        {
            const double t = gatedTime * spreadPositions[ch][j] * sr;
            spreadDelays[ch][j] = std::isfinite (t) ? (int) std::clamp (t, 0.0, (double) (spread[ch].size() - 5)) : 0;
            raw[j] = s.gateTime > 0.0 ? 0.4 * spreadPositions[ch][j] + 0.6 : std::sin (pi * std::sqrt (spreadPositions[ch][j]));
            sum += raw[j] * raw[j];
        }
        for (int j = 0; j < 40; ++j)
            spreadGains[ch][j] = (float) (spreadSigns[ch][j] * raw[j] / std::sqrt (std::max (1e-9, sum)));
    }

    earlyModDepthSamples = std::max (0.0, s.earlyModDepth) * sr / 1000.0;
    if (earlyModDepthSamples > 0.0)
        earlyModDepthSamples = std::min (earlyModDepthSamples, std::max (0.0, 0.45 * shortestEarly - 1.0));
    earlyModIncrement = twoPi * std::max (0.0, s.earlyModRate) / sr;

    lineModDepth = std::max (0.0, s.modDepth) * sr / 1000.0;
    for (int k = 0; k < 8; ++k)
        lfoIncrement[k] = twoPi * std::max (0.0, s.modRate) * lfoMultipliers[k] / sr;

    const auto pole = [sr] (double f) { return (float) std::exp (-twoPi * f / sr); };
    for (int k = 0; k < 8; ++k)
    {
        auto& f = lineFilters[k];
        f.lowPole = pole (std::min (std::max (s.lowCrossover, 20.0), 0.49 * sr));
        f.highPole = pole (std::min (std::max (s.highCrossover, 20.0), 0.49 * sr));
        f.lowpassPole = (s.loopLowpass > 0.0 && s.loopLowpass < 0.49 * sr) ? pole (s.loopLowpass) : 0.0f;
        f.highpassPole = s.loopHighpass > 0.0 ? pole (std::min (s.loopHighpass, 0.49 * sr)) : 1.0f;
        loopAllpassCoefficients[k] = (float) (0.6 * clampUnit (s.loopAllpass));
    }

    const auto setSection = [] (Section& out, const dsp::BiquadCoefs& c) { out.c = c; };
    const auto lowPassAlpha = [sr] (double f, double alpha) {
        const double cw = std::cos (twoPi * f / sr);
        return dsp::normalise ((1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
    };

    lowCutOn = s.lowCut > 0.0;
    if (lowCutOn)
    {
        const double f = std::min (s.lowCut, 0.45 * sr);
        if (s.lowCutOrder == 1)
        {
            const double k = std::tan (pi * f / sr);
            setSection (lowCutSection, { 1.0 / (1.0 + k), -1.0 / (1.0 + k), 0.0, (k - 1.0) / (1.0 + k), 0.0 });
        }
        else
        {
            const double w0 = twoPi * f / sr, cw = std::cos (w0), alpha = std::sin (w0) / 1.4142;
            setSection (lowCutSection, dsp::normalise ((1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha));
        }
    }
    highCutOn = s.highCut > 0.0 && s.highCut < 0.45 * sr;
    if (highCutOn)
    {
        if (s.highCutOrder == 1)
        {
            const double k = std::tan (pi * s.highCut / sr);
            setSection (highCutSection, { k / (1.0 + k), k / (1.0 + k), 0.0, (k - 1.0) / (1.0 + k), 0.0 });
        }
        else
            setSection (highCutSection, lowPassAlpha (s.highCut, std::sin (twoPi * s.highCut / sr) / 1.4142));
    }
    cascadeOn = s.cascadeFreq > 0.0 && s.cascadeFreq < 0.45 * sr;
    cascadeCount = std::clamp ((int) s.cascadeSections, 1, 16);
    if (cascadeOn)
        for (int j = 0; j < cascadeCount; ++j)
            setSection (cascade[j], lowPassAlpha (s.cascadeFreq, std::sin (twoPi * s.cascadeFreq / sr) * std::cos ((2 * j + 1) * pi / (4.0 * cascadeCount))));

    const auto shelfAlpha = [sr] (double f, double a) { return std::sin (twoPi * f / sr) / 2.0 * std::sqrt (std::max (0.01, (a + 1.0 / a) * 0.4285714285714286 + 2.0)); };
    lowShelfOn = std::abs (s.lowShelfGain) > 0.01;
    if (lowShelfOn)
    {
        const double a = std::pow (10.0, s.lowShelfGain / 40.0);
        setSection (lowShelfSection, dsp::lowShelfAlpha (a, std::cos (twoPi * s.lowShelfFreq / sr), shelfAlpha (s.lowShelfFreq, a)));
    }
    const auto highShelf = [&] (Section& out, double freq, double gainDb) {
        const double f = std::min (freq, 0.45 * sr);
        const double a = std::pow (10.0, gainDb / 40.0);
        setSection (out, dsp::highShelfAlpha (a, std::cos (twoPi * f / sr), shelfAlpha (f, a)));
    };
    highShelfOn = std::abs (s.highShelfGain) > 0.01;
    if (highShelfOn)
        highShelf (highShelfSection, s.highShelfFreq, s.highShelfGain);
    shelf2On = std::abs (s.shelf2Gain) > 0.01;
    if (shelf2On)
        highShelf (shelf2Section, s.shelf2Freq, s.shelf2Gain);
    peakOn = std::abs (s.peakGain) > 0.01;
    if (peakOn)
        setSection (peakSection, dsp::peaking (std::min (s.peakFreq, 0.45 * sr), std::max (s.peakQ, 0.1), s.peakGain, sr));
}

void VerbCore::deriveLoopGains (const VerbSettings& s) noexcept
{
    for (int k = 0; k < 8; ++k)
    {
        const double loop = currentLength[k] + (loopAllpassCoefficients[k] != 0.0f ? loopAllpasses[k].delay : 0);
        double low, mid, high;
        if (s.fixedGain >= 0.0)
        {
            mid = std::min (s.fixedGain, 0.99995);
            low = std::pow (mid, 1.0 / std::max (s.lowMult, 0.05));
            high = std::pow (mid, 1.0 / std::max (s.highMult, 0.05));
        }
        else
        {
            double t = s.decay;
            if (s.gateTime > 0.0)
                t = std::min (t, 0.12);
            t = std::max (t, 0.01);
            const double e = -3.0 * loop / (sampleRate * t);
            mid = std::pow (10.0, e);
            low = std::pow (10.0, e / std::max (s.lowMult, 0.02));
            high = std::pow (10.0, e / std::max (s.highMult, 0.02));
        }
        gains[k][0] = std::min (low, 0.99995);
        gains[k][1] = std::min (mid, 0.99995);
        gains[k][2] = std::min (high, 0.99995);
        lineFilters[k].lowGain = (float) gains[k][0];
        lineFilters[k].midGain = (float) gains[k][1];
        lineFilters[k].highGain = (float) gains[k][2];
    }
}

void VerbCore::shimmerPair (int j, float& g0, float& g1, const VerbSettings& s, double rA, double rB) noexcept
{
    const double f = clampUnit (s.shimmer) * clampUnit (s.shimmerMix);
    const bool dualLane = j == 2 && s.dualAmount > 0.0;
    const double ratio = dualLane ? rB : rA;
    const double amount = dualLane ? s.dualAmount * f : f;
    float* values[2] = { &g0, &g1 };
    const int shifterIndex[2] = { j / 2, j / 2 + 2 };
    for (int side = 0; side < 2; ++side)
    {
        float& g = *values[side];
        const int n = shifterIndex[side];
        const float shifted = shifters[n].process (g, ratio);
        if (s.shimmerFilter <= 0.0)
        {
            g = (float) ((1.0 - amount) * g + amount * shifted);
            continue;
        }
        const float p = (float) (1.0 - std::exp (-twoPi * 120.0 / sampleRate));
        auto& st = shifterStates[n];
        st[0] += (shifted - st[0]) * p;
        const float h1 = shifted - st[0];
        st[1] += (h1 - st[1]) * p;
        const float h = h1 - st[1];
        const double semis = std::abs (dualLane ? s.shiftB : s.shiftA);
        const double lane = std::min (semis / 2.0, 1.0);
        const double k = s.shimmerFilter * amount * lane;
        const double q = 1.0 - (1.0 - lane) * k;
        g = (float) (q * g + k * h);
    }
}

void VerbCore::process (float* left, float* right, int count, const VerbSettings& s) noexcept
{
    const double sr = sampleRate;
    deriveCoefficients (s);

    for (int k = 0; k < 8; ++k)
    {
        double ms;
        if (s.topology >= 0 && s.topology <= 2)
            ms = std::max (s.size, 0.0) * lineRows[s.topology][k];
        else if (s.topology < 0)
            ms = std::max (s.size, 0.0) * lineRows[0][k];
        else
            ms = std::max (s.size, 0.0) * (1.0 - clampUnit (s.shape) * (1.0 - spreadProfile[k]));
        double target = ms * sr / 1000.0;
        if (! std::isfinite (target) || target < 8.0)
            target = 8.0;
        targetLength[k] = std::min (target, maxLineSeconds * sr);
        if (firstBlock)
            currentLength[k] = targetLength[k];
        loopAllpasses[k].delay = std::clamp ((int) (0.16 * targetLength[k]), 1, loopAllpasses[k].ring.size() - 3);
    }
    firstBlock = false;
    deriveLoopGains (s);

    const int predelaySamples = std::isfinite (s.predelay) ? (int) std::clamp (std::round (s.predelay * sr), 0.0, (double) (predelay[0].size() - 3)) : 0;
    const double angle = s.parallelLines ? 0.0 : clampUnit (s.cross) * pi / 4.0;
    const float cosA = (float) std::cos (angle), sinA = (float) std::sin (angle);
    const double rA = std::pow (2.0, s.shiftA / 12.0), rB = std::pow (2.0, s.shiftB / 12.0);
    const double width = std::clamp (s.width, -2.0, 2.0);
    const bool spreading = s.gateTime > 0.0 || s.spreadTime > 0.0005;
    const bool earlyOn = s.earlySend != 0.0 || s.earlyLevel != 0.0;
    const bool shimmerOn = clampUnit (s.shimmer) * clampUnit (s.shimmerMix) > 0.0;
    const float* coefficientsA = s.parallelLines ? parallelCoefficientsA : inputCoefficientsA;
    const float* coefficientsB = s.parallelLines ? parallelCoefficientsB : inputCoefficientsA;
    const auto earlySend = (float) s.earlySend, earlyLevel = (float) s.earlyLevel, lateLevel = (float) s.lateLevel;
    const auto outputGain = (float) s.outputGain;
    float* io[2] = { left, right };

    for (int n = 0; n < count; ++n)
    {
        float earlyOut[2], diffused[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            float x = io[ch][n];
            predelay[ch].push (x);
            if (predelaySamples > 0)
                x = predelay[ch].ago (predelaySamples);
            early[ch].push (x);

            float e = 0.0f;
            if (earlyOn)
            {
                if (earlyModDepthSamples > 0.0)
                {
                    double m[4];
                    for (int j = 0; j < 4; ++j)
                        m[j] = (std::sin (earlyModPhase + j * pi / 2.0 + 0.9 * ch) + 1.0) * earlyModDepthSamples / 2.0;
                    const double limit = early[ch].size() - 4;
                    for (int i = 0; i < 14; ++i)
                        e += earlyGains[ch][i] * early[ch].read (std::min (earlyDelays[ch][i] + m[i & 3], limit));
                }
                else
                    for (int i = 0; i < 14; ++i)
                        e += earlyGains[ch][i] * early[ch].ago (earlyDelays[ch][i]);
                if (earlyDiffuserCoefficient != 0.0f)
                    for (auto& d : earlyDiffusers[ch])
                        e = d.run (e, earlyDiffuserCoefficient);
            }
            earlyOut[ch] = e;

            for (int i = 0; i < 4; ++i)
                if (inputDiffuserCoefficients[i] != 0.0f)
                    x = inputDiffusers[ch][i].run (x, inputDiffuserCoefficients[i]);

            float sum = x;
            if (spreading)
            {
                spread[ch].push (x);
                sum = 0.0f;
                for (int j = 0; j < 40; ++j)
                    sum += spreadGains[ch][j] * (spreadDelays[ch][j] > 0 ? spread[ch].ago (spreadDelays[ch][j]) : x);
            }
            diffused[ch] = sum;
        }
        earlyModPhase += earlyModIncrement;
        wrapPhase (earlyModPhase);

        float y[8];
        for (int k = 0; k < 8; ++k)
        {
            const double step = targetLength[k] - currentLength[k];
            currentLength[k] += std::clamp (step, -0.25, 0.25);
            lfoPhase[k] += lfoIncrement[k];
            wrapPhase (lfoPhase[k]);
            const double t = std::max (2.0, currentLength[k] - lineModDepth * 0.5 * (std::sin (lfoPhase[k]) + 1.0));
            float v = lines[k].read (t - 1.0);
            if (loopAllpassCoefficients[k] != 0.0f)
                v = loopAllpasses[k].run (v, loopAllpassCoefficients[k]);
            auto& f = lineFilters[k];
            f.lowState = v + f.lowPole * (f.lowState - v);
            f.highState = v + f.highPole * (f.highState - v);
            float out = f.midGain * v + (f.lowGain - f.midGain) * f.lowState + (f.highGain - f.midGain) * (v - f.highState);
            if (f.lowpassPole != 0.0f)
            {
                out = out + f.lowpassPole * (f.lowpassState - out);
                f.lowpassState = out;
            }
            if (f.highpassPole != 1.0f)
            {
                const float lp = out + f.highpassPole * (f.highpassState - out);
                f.highpassState = lp;
                out -= lp;
            }
            y[k] = out;
        }

        float tapL, tapR;
        if (s.splitOutputs)
        {
            tapL = 0.5f * (y[0] + y[1] + y[2] - y[3]);
            tapR = 0.5f * (y[4] - y[5] + y[6] + y[7]);
        }
        else
        {
            tapL = 0.35355339f * (y[0] + y[1] + y[2] - y[3] + y[4] + y[5] - y[6] + y[7]);
            tapR = 0.35355339f * (y[0] - y[1] + y[2] + y[3] + y[4] - y[5] + y[6] + y[7]);
        }

        float fb[8];
        if (s.parallelLines)
            std::copy (y, y + 8, fb);
        else
            for (int g = 0; g < 8; g += 4)
            {
                fb[g + 0] = 0.5f * (y[g] + y[g + 1] + y[g + 2] + y[g + 3]);
                fb[g + 1] = 0.5f * (y[g] - y[g + 1] + y[g + 2] - y[g + 3]);
                fb[g + 2] = 0.5f * (y[g] + y[g + 1] - y[g + 2] - y[g + 3]);
                fb[g + 3] = 0.5f * (y[g] - y[g + 1] - y[g + 2] + y[g + 3]);
            }

        const float inL = diffused[0] + earlySend * earlyOut[0];
        const float inR = diffused[1] + earlySend * earlyOut[1];
        for (int j = 0; j < 4; ++j)
        {
            float g0 = fb[j] * cosA + fb[j + 4] * sinA;
            float g1 = -fb[j] * sinA + fb[j + 4] * cosA;
            if ((j & 1) == 0 && shimmerOn)
                shimmerPair (j, g0, g1, s, rA, rB);
            lines[j].push (coefficientsA[j] * inL + g0);
            lines[j + 4].push (g1 + coefficientsB[j] * inR);
        }

        float tank[2] = { tapL, tapR };
        if (s.gateTime > 0.0)
            for (int ch = 0; ch < 2; ++ch)
                tank[ch] = 0.3f * tank[ch] + diffused[ch];
        const float outL = lateLevel * tank[0] + earlyLevel * earlyOut[0];
        const float outR = lateLevel * tank[1] + earlyLevel * earlyOut[1];
        const double mid = 0.5 * (outL + outR), side = 0.5 * (outL - outR) * width;
        left[n] = (float) ((mid + side) * outputGain);
        right[n] = (float) ((mid - side) * outputGain);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        float* x = io[ch];
        if (lowCutOn)
            runBlock (lowCutSection, x, count, ch);
        if (highCutOn)
            runBlock (highCutSection, x, count, ch);
        if (cascadeOn)
            for (int j = 0; j < cascadeCount; ++j)
                runBlock (cascade[j], x, count, ch);
        if (shelf2On)
            runBlock (shelf2Section, x, count, ch);
        if (peakOn)
            runBlock (peakSection, x, count, ch);
        if (lowShelfOn)
            runBlock (lowShelfSection, x, count, ch);
        if (highShelfOn)
            runBlock (highShelfSection, x, count, ch);
    }
    lastSettings = s;
}
} // namespace kelv::verbs
