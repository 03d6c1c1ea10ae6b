#include "fx/roderizizo/FilterUnit.h"

#include <algorithm>
#include <cmath>

namespace kelv::roderizizo
{
namespace
{
constexpr double pi = 3.141592653589793;

constexpr double vowelRows[3][8] = { { 250, 700, 2500, 3500, 4200, 8500, 10000, 12000 },
                                     { 700, 1250, 2500, 3500, 4200, 8500, 10000, 12000 },
                                     { 250, 2500, 2700, 3500, 4200, 8500, 10000, 12000 } };

struct Preset
{
    double wet, lfo, tap, feedback, depth, offset, highpass, tempo, lastStage;
};
constexpr Preset presets[3] = { { 1, 0, 0.436, 0, 0, 0, 0.19, 0, 0.63 },
                                { 1, 0, 0.4166, 1, 0.25, 0, 0.19, 0, 0.459 },
                                { 1, 0, 1, 0, 0, 0, 0, 1, 1 } };

double interpolate (const double* table, int count, double position) noexcept
{
    const int i = std::clamp ((int) position, 0, count - 2);
    const double t = position - i;
    return table[i] * (1.0 - t) + table[i + 1] * t;
}

double cutoffOf (double x) noexcept { return 20.0 * std::pow (2.0, 10.0 * x); }

double saturate (double v) noexcept { return std::abs (v) <= 2.0 ? (2.0 - std::abs (v / 2.0)) * v / 2.0 : (v > 0.0 ? 1.0 : -1.0); }

void designOnePole (FilterUnit::OnePole& p, double fc, double rate, bool highpass) noexcept
{
    const double g = std::tan (fc * pi / rate);
    p.a = -(g - 1.0) / (g + 1.0);
    if (highpass)
    {
        p.b0 = 1.0 / (g + 1.0);
        p.b1 = -p.b0;
    }
    else
        p.b0 = p.b1 = g / (g + 1.0);
}
} // namespace

double FilterUnit::OnePole::run (int c, double x) noexcept
{
    const double y = a * y1[c] + b1 * x1[c] + b0 * x;
    x1[c] = x;
    y1[c] = y;
    return y;
}

void FilterUnit::Svf::set (int mode, double f, double k, double gain) noexcept
{
    if (mode == 5)
        return;
    double g = std::tan (f * piOverRate);
    double A = 1.0;
    if (mode == 6 || mode == 7)
    {
        A = std::pow (10.0, gain / 40.0);
        g = mode == 6 ? g / std::sqrt (A) : g * std::sqrt (A);
    }
    a1 = 1.0 / (g * (g + k) + 1.0);
    a2 = a1 * g;
    a3 = a2 * g;
    switch (mode)
    {
        case 0: m0 = 0.0, m1 = 0.0, m2 = gain; break;
        case 1: m0 = gain, m1 = -k * gain, m2 = -gain; break;
        case 2: m0 = 0.0, m1 = gain, m2 = 0.0; break;
        case 3: m0 = gain, m1 = -k * gain, m2 = 0.0; break;
        case 4: m0 = gain, m1 = -k * gain, m2 = -2.0 * gain; break;
        case 6: m0 = 1.0, m1 = k * (A - 1.0), m2 = A * A - 1.0; break;
        case 7: m0 = A * A, m1 = k * A * (1.0 - A), m2 = 1.0 - A * A; break;
        default: m0 = 1.0, m1 = -2.0 * k, m2 = 0.0; break;
    }
}

double FilterUnit::Svf::run (int c, double x) noexcept
{
    const double v3 = x - ic2[c];
    const double v1 = a1 * ic1[c] + a2 * v3;
    const double v2 = ic2[c] + a2 * ic1[c] + a3 * v3;
    ic1[c] = 2.0 * v1 - ic1[c];
    ic2[c] = 2.0 * v2 - ic2[c];
    return m0 * x + m1 * v1 + m2 * v2;
}

void FilterUnit::SweepUnit::load (int preset, double rate)
{
    const auto& p = presets[preset];
    static constexpr double periods[9] = { 576.29, 26.96, 8.88, 4.0, 1.84, 0.88, 0.4, 0.147, 0.02 };
    wet = p.wet;
    increment = 1.0 / (interpolate (periods, 9, p.lfo * 7.99999) * rate);
    tap = std::clamp ((int) std::lround (6.0 * p.tap), 0, 5);
    feedback = p.feedback * 1.456 - 0.728;
    depth = p.depth * 0.85;
    offset = p.offset;
    designOnePole (highpass, p.highpass * p.highpass * p.highpass * 990.0 + 10.0, rate, true);
    tempo = p.tempo >= 0.5;
    lastStage = std::clamp ((int) std::lround (6.0 * p.lastStage), 0, 5);
    stageCount = std::max (lastStage + 1, 4);
    phase = 0.0;
    memory[0] = memory[1] = 0.0;
    for (auto& s : stages)
    {
        s = {};
        s.piOverRate = pi / rate;
    }
}

float FilterUnit::Smoother::advance (double coef) noexcept
{
    current = (float) (current + (target - current) * coef);
    if (std::abs (target - current) < 0.0001f)
        current = target;
    return current;
}

void FilterUnit::configure (int newType, bool isSmoothed, float x, float y, double processingRate)
{
    type = newType;
    smoothed = isSmoothed;
    rawX = x;
    rawY = y;
    rate = processingRate;
    smoothCoef = 1.0 - std::pow (0.1, 1.0 / (0.01 * rate));
    smoothX = { x, 0.5f };
    smoothY = { y, 0.5f };
    designX = designY = -1.0;
    onePole = {};
    for (auto& s : svf)
    {
        s = {};
        s.piOverRate = pi / rate;
    }
    satF = satQ = 0.0;
    for (double* v : { satHp, satBp, satLp, satPrev, ladderDc })
        v[0] = v[1] = 0.0;
    for (auto& channel : ladderState)
        std::fill (std::begin (channel), std::end (channel), 0.0);
    for (auto& line : comb)
        line.assign (16384, 0.0f);
    combWrite = 0;
    bands.fill ({});
    for (int j = 0; j < 3; ++j)
        sweeps[(size_t) j].load (j, rate);
}

void FilterUnit::design (double X, double Y) noexcept
{
    const double fc = cutoffOf (X);
    const double ry = rawY;
    switch (type)
    {
        case 0:
        case 1: designOnePole (onePole, fc, rate, type == 1); break;
        case 2:
        case 3:
        case 4: svf[0].set (type - 2, fc, 1.0 - 0.99 * ry, 1.0); break;
        case 5:
        case 6:
        {
            const double k = 2.0 * std::sqrt (std::max (0.0, 1.0 - 0.99 * Y));
            svf[0].set (type - 5, fc, k, 1.0);
            svf[1].set (type - 5, fc, k, 1.0);
            break;
        }
        case 7: svf[0].set (3, fc, 1.0 - 0.792 * ry, 1.0); break;
        case 8:
        case 9:
        case 10:
            satF = fc * 6.283 * 0.25 / rate;
            satQ = Y * 0.5;
            break;
        case 11:
        {
            const double f = std::min (fc, 20000.0), r = Y;
            const double g = std::clamp (6.25 * f / (rate * 4096.0), 0.0, 1.0);
            // One Euler sub-step as an affine map of (s0, s1, s2, s3, u), then 4096 of them.
            double m[5][5] {};
            m[0][0] = 1.0 - g, m[0][3] = -4.05 * r * g, m[0][4] = g;
            for (int i = 1; i < 4; ++i)
            {
                for (int j = 0; j < 5; ++j)
                    m[i][j] = g * m[i - 1][j];
                m[i][i] += 1.0 - g;
            }
            m[4][4] = 1.0;
            for (int squaring = 0; squaring < 12; ++squaring)
            {
                double p[5][5] {};
                for (int i = 0; i < 5; ++i)
                    for (int k = 0; k < 5; ++k)
                        for (int j = 0; j < 5; ++j)
                            p[i][j] += m[i][k] * m[k][j];
                std::copy (&p[0][0], &p[0][0] + 25, &m[0][0]);
            }
            std::copy (&m[0][0], &m[0][0] + 25, &ladderMap[0][0]);
            break;
        }
        case 12: svf[0].set (4, fc, 1.0 - 0.99 * ry, 1.0); break;
        case 13:
        case 14:
            combDelay = (float) (X * rate * 0.05 + 1.0);
            combGain = 0.95 * Y;
            break;
        case 15:
        {
            const double p = 3.0 * X;
            int i = (int) p;
            const double t = p - i;
            if (i >= 3)
                i = 0;
            const double scale = std::pow (2.0, (Y - 0.5) * 1.7);
            for (int b = 0; b < 8; ++b)
            {
                auto& band = bands[(size_t) b];
                const double f = (vowelRows[i][b] * (1.0 - t) + vowelRows[(i + 1) % 3][b] * t) * scale;
                if (f != band.f)
                {
                    band.f = f;
                    const double w = 2.0 * pi * f / rate;
                    const double alpha = std::sin (w) / 24.0;
                    band.b0 = (std::sin (w) / 2.0) / (1.0 + alpha);
                    band.c1 = 2.0 * std::cos (w) / (1.0 + alpha);
                    band.c2 = (1.0 - alpha) / (1.0 + alpha);
                }
            }
            vowelScale = 0.5 * (1.0 - 0.125 * i);
            break;
        }
        case 16:
        case 17:
        case 18:
        {
            auto& sweep = sweeps[(size_t) (type - 16)];
            static constexpr double qs[5] = { 3.0, 1.6, 0.832, 0.5, 0.35 };
            sweepK = 1.0 / interpolate (qs, 5, Y * 3.9999);
            sweep.phase += sweep.tempo ? 192.0 / rate : sweep.increment;
            sweep.phase -= std::floor (sweep.phase);
            double q = sweep.phase + sweep.offset;
            q -= std::floor (q);
            const double tri = q < 0.5 ? 2.0 * q : 2.0 - 2.0 * q;
            sweepF = std::min (28.5 * std::pow (2.0, (sweep.depth * (1.0 - X) * tri + X) * 0.925 * 10.020833), 22000.0);
            for (auto& stage : sweep.stages)
                stage.set (8, sweepF, sweepK, 1.0);
            break;
        }
        case 19:
        case 20: svf[0].set (type == 19 ? 6 : 7, fc, 1.0, 40.0 * ry - 20.0); break;
        case 21: svf[0].set (8, fc, 1.0 - 0.99 * ry, 1.0); break;
        default: break;
    }
}

double FilterUnit::tick (int c, double x) noexcept
{
    switch (type)
    {
        case 0:
        case 1: return onePole.run (c, x);
        case 2:
        case 3:
        case 4:
        case 7:
        case 12:
        case 19:
        case 20:
        case 21: return svf[0].run (c, x);
        case 5:
        case 6: return svf[1].run (c, svf[0].run (c, x));
        case 8:
        case 9:
        case 10:
        {
            double& hp = satHp[c];
            double& bp = satBp[c];
            double& lp = satLp[c];
            const double p = satPrev[c];
            const double inputs[4] = { p, 0.25 * x + 0.75 * p, 0.5 * x + 0.5 * p, 0.75 * x + 0.25 * p };
            for (double u : inputs)
            {
                hp = u - lp - bp + satQ * saturate (4.0 * bp);
                bp = bp + satF * hp;
                lp = lp + satF * bp;
            }
            satPrev[c] = x;
            return type == 8 ? lp : (type == 9 ? bp : hp);
        }
        case 11:
        {
            double* s = ladderState[c];
            const double in[5] = { s[0], s[1], s[2], s[3], (x + 0.35) * 0.2 };
            for (int i = 0; i < 4; ++i)
            {
                double v = 0.0;
                for (int j = 0; j < 5; ++j)
                    v += ladderMap[i][j] * in[j];
                s[i] = v;
            }
            s[0] = s[0] / (s[0] * s[0] + 1.0);
            const double y = s[3] / 0.2;
            ladderDc[c] += (y - ladderDc[c]) * 0.005;
            return y - ladderDc[c];
        }
        case 13:
        case 14:
        {
            auto& line = comb[c];
            const int n = (int) combDelay;
            const double fr = combDelay - n;
            const int w = combWrite;
            if (type == 14)
            {
                const double r = (1.0 - fr) * line[(size_t) ((w - n) & 16383)] + fr * line[(size_t) ((w - n - 1) & 16383)];
                const double y = x + combGain * r;
                line[(size_t) w] = (float) y;
                return y;
            }
            line[(size_t) w] = (float) x;
            return x + combGain * ((1.0 - fr) * line[(size_t) ((w + 1 - n) & 16383)] + fr * line[(size_t) ((w - n) & 16383)]);
        }
        case 15:
        {
            double sum = 0.0;
            for (auto& band : bands)
            {
                const double y = band.b0 * (x - band.x2[c]) + band.c1 * band.y1[c] - band.c2 * band.y2[c];
                band.x2[c] = band.x1[c];
                band.x1[c] = x;
                band.y2[c] = band.y1[c];
                band.y1[c] = y;
                sum += y;
            }
            return vowelScale * sum;
        }
        case 16:
        case 17:
        case 18:
        {
            auto& sweep = sweeps[(size_t) (type - 16)];
            double u = x + sweep.feedback * sweep.memory[c];
            double out = u;
            for (int s = 0; s < sweep.stageCount; ++s)
            {
                u = sweep.stages[(size_t) s].run (c, u);
                if (s == sweep.tap)
                    out = u;
                if (s == sweep.lastStage)
                    sweep.memory[c] = u;
            }
            const double y = out * sweep.wet + (1.0 - sweep.wet) * x;
            return sweep.highpass.run (c, y);
        }
        default: return x;
    }
}

void FilterUnit::process (float* work, int frames) noexcept
{
    if (type < 0 || type > 21 || frames <= 0)
        return;
    const bool perSample = smoothed || (type >= 16 && type <= 18);
    if (! perSample)
        design (rawX, rawY);
    for (int i = 0; i < frames; ++i)
    {
        if (perSample)
        {
            const double X = smoothed ? smoothX.advance (smoothCoef) : rawX;
            const double Y = smoothed ? smoothY.advance (smoothCoef) : rawY;
            // Once the smoothed controls reach their targets the design stays as it is; the
            // phasers move with their LFO every sample.
            if (X != designX || Y != designY || (type >= 16 && type <= 18))
            {
                designX = X;
                designY = Y;
                design (X, Y);
            }
        }
        for (int c = 0; c < 2; ++c)
            work[2 * i + c] = (float) tick (c, work[2 * i + c]);
        if (type == 13 || type == 14)
            combWrite = (combWrite + 1) & 16383;
    }
}
} // namespace kelv::roderizizo
