#include "instruments/additive/harmova/HarmovaTables.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr double pi = 3.141592653589793;

double dip (double x) { return (1.0 - std::pow (x, 16.0)) * std::pow (10.0, -72.0 * x / 20.0); }

double rmsOf (const std::vector<double>& v)
{
    std::vector<double> squares (v.size());
    for (size_t i = 0; i < v.size(); ++i)
        squares[i] = v[i] * v[i];
    return std::sqrt (pairwiseSum (squares.data(), squares.size()) / (double) v.size());
}

std::vector<double> buildPhaser (int t)
{
    const int N = harmovaPhaserSize (t);
    const int m = N / 2, q = N / 4;
    std::vector<double> table ((size_t) N + 1, 0.0);
    const auto dB72 = [] (double h) { return (double) (float) std::exp ((double) (float) (-72.0 * h) * 0.115129255); };
    for (int j = 0; j < N; ++j)
    {
        const int f = (3 * N / 4 + j) % N;
        const double sf = std::sin (2.0 * pi * f / N);
        double v = 0.0;
        switch (t)
        {
            case 0: v = 1.0 + sf; break;
            case 1: v = std::pow (1.0 - ((j + m) % N) * 2.0 / N, 2.0); break;
            case 2: v = std::sin (pi * j / N); break;
            case 3: v = std::pow (std::pow (0.5 * sf + 0.5, 3.0), 2.0); break;
            case 4:
            {
                const double h = 1.0 - std::abs (1.0 - ((j + m) % N) * 2.0 / N);
                v = (1.0 - std::pow (h, 16.0)) * dB72 (h);
                break;
            }
            case 5:
            {
                const double h = 1.0 - std::pow (0.5 * sf + 0.5, 4.0);
                v = (1.0 - std::pow (h, 16.0)) * dB72 (h);
                break;
            }
            case 6:
            {
                const double u = 1.0 - (0.5 * std::sin (2.0 * pi * ((j + q) % N) / N) + 0.5);
                const double l = 0.5 * sf + 0.5;
                const double a = 1.0 - l * l;
                v = (1.0 - std::pow (a, 16.0)) * (double) (float) std::exp ((double) (float) (a * -72.0) * 0.115129255) * 4.0
                    + (double) (float) ((1.0 - std::pow (u, 16.0)) * dB72 (u));
                break;
            }
            case 9: v = sf; break;
            default: break;
        }
        if (t != 7 && t != 8)
            table[(size_t) j] = v;
    }
    if (t == 7)
        for (int i = 0; i < N; ++i)
            table[(size_t) ((N / 8 + i) % N)] = (1.0 - (double) i / (N - 1)) * (std::sin ((4.0 * i / (N - 1) + 0.75) * 2.0 * pi) + 1.0);
    if (t == 8)
        for (int i = 0; i < std::max (m, 1); ++i)
        {
            const double s = std::sin (((3 * N / 8 + i) % N) * 4.0 * pi / N);
            const double sign = s > 0.0 ? 1.0 : (s < 0.0 ? -1.0 : 0.0);
            table[(size_t) (q + i)] = std::pow (sign * (1.0 - (std::exp ((double) (float) (1.0 - std::abs (s)) * 13.815511557963774) - 1.0) / 1.0e6) + 1.0, 3.0);
        }
    for (int j = 0; j < N; ++j)
        table[(size_t) j] = (float) table[(size_t) j];
    table.resize ((size_t) N);
    const double rms = rmsOf (table);
    if (rms > 0.0)
    {
        const float scale = (float) (1.0 / rms);
        for (auto& v : table)
            v = (float) (v * scale);
    }
    table.push_back (table[0]);
    return table;
}
} // namespace

double pairwiseSum (const double* values, std::size_t n) noexcept
{
    if (n < 8)
    {
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            sum += values[i];
        return sum;
    }
    if (n <= 128)
    {
        double lanes[8] = {};
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8)
            for (int k = 0; k < 8; ++k)
                lanes[k] += values[i + (std::size_t) k];
        double sum = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
        for (; i < n; ++i)
            sum += values[i];
        return sum;
    }
    const std::size_t half = (n / 2) / 8 * 8;
    return pairwiseSum (values, half) + pairwiseSum (values + half, n - half);
}

HarmovaCurveGeometry harmovaCurveGeometry (int type) noexcept
{
    switch (type)
    {
        case 1: case 2: case 12: case 14: case 15: return { 4096, 2047.5 };
        case 3: return { 2048, 2047.0 };
        case 4: case 9: case 11: case 13: return { 1024, 0.0 };
        case 5: case 6: case 16: case 104: return { 2048, 1023.5 };
        case 7: return { 1024, 1023.0 };
        case 8: return { 682, 0.0 };
        case 10: return { 1365, 0.0 };
        case 100: case 107: case 108: return { 1024, 511.5 };
        case 101: return { 682, 340.5 };
        case 102: return { 341, 170.0 };
        case 103: return { 512, 255.5 };
        case 105: return { 1536, 767.5 };
        case 106: return { 768, 383.5 };
        default: return { 2048, 0.0 };
    }
}

std::vector<double> buildHarmovaCurve (int type)
{
    const int N = harmovaCurveGeometry (type).size;
    const int m = N / 2, t = N / 3;
    std::vector<double> curve ((size_t) N);
    const auto bandPass = [&] (int j) { return dip (1.0 - std::abs (1.0 - ((j + m) % N) * 2.0 / N)); };
    const auto sinc = [&] (int j) {
        if (j == m)
            return 1.0;
        const double h = (2.0 * j - 2.0 * m) / (N - 1) * 2.0 * pi;
        return std::sin (h) / h;
    };
    for (int j = 0; j < N; ++j)
    {
        const double y = (double) j / (N - 1), b = 1.0 - y;
        double v = 0.0;
        switch (type)
        {
            case 0: v = dip (y); break;
            case 1: case 103: v = bandPass (j); break;
            case 2: v = 1.0 - bandPass (j); break;
            case 3: v = dip (b); break;
            case 4: v = std::pow (std::cos (pi * y / 2.0), 4.0); break;
            case 5: v = std::pow (std::sin (pi * y), 4.0); break;
            case 6: v = std::pow (std::cos (pi * y), 4.0); break;
            case 7: v = std::pow (std::sin (pi * y / 2.0), 4.0); break;
            case 8: v = std::cos (pi * y / 2.0); break;
            case 9: v = 0.25 * b + (std::pow (1001.0, b) - 1.0) * 7.5e-4; break;
            case 10: v = dip (1.0 - std::cos (pi * y / 2.0)); break;
            case 11: v = std::pow (std::cos (pi * y / 2.0), 2.0) * std::pow (std::sin (4.71238898038469 * b), 2.0); break;
            case 12: v = j < m ? std::pow ((std::cos (2.0 * pi * y) + 1.0) * -0.25 + 1.0, 2.0) : dip (2.0 * (j - m) / (N - 1)); break;
            case 13: v = std::pow (10.0, -0.9 * std::pow (std::sin (pi * y / 2.0), 2.0)); break;
            case 14: v = std::pow (std::cos (4.0 * pi * y), 4.0); break;
            case 15:
            {
                const double s = std::pow (std::sin (pi * y), 2.0);
                v = 0.125 * s + s * s * std::pow (std::cos (6.0 * pi * y), 4.0);
                break;
            }
            case 16: case 102: case 104:
            {
                const int i = std::min (j, N - 1 - j);
                v = i < t ? std::pow (std::sin (i * pi / 2.0 / t), 4.0) : 1.0;
                break;
            }
            case 100: case 108: v = std::pow (std::sin (pi * y), 6.0); break;
            case 101: v = sinc (j) * std::pow (std::sin (pi * y), 2.0); break;
            case 105: v = std::pow (std::sin (2.0 * pi * y), 8.0); break;
            case 106: v = -std::pow (1.0 - std::abs (j - m) / (N / 2.0), 2.0); break;
            case 107: v = -sinc (j) * std::pow (std::pow (std::sin (pi * y), 2.0), 0.125); break;
            default: break;
        }
        curve[(size_t) j] = v;
    }
    if (type >= 100 && type != 106)
    {
        constexpr double targets[9] = { 7, 9, 10, 18, 5, 5, 0, 10, 7 };
        const double rms = rmsOf (curve);
        if (rms > 0.0 && type - 100 < 9)
            for (auto& v : curve)
                v *= targets[type - 100] / rms;
    }
    for (auto& v : curve)
        v = (float) v;
    return curve;
}

double lookupHarmovaCurve (const std::vector<double>& table, float x, bool interpolate) noexcept
{
    const auto N = (long long) table.size();
    if (N == 0)
        return 0.0;
    if (std::isnan (x))
        return table[0]; // read at position 0
    if (std::isinf (x))
        return x > 0 ? table[(size_t) (N - 1)] : table[0];
    if (interpolate)
    {
        const double i = std::nearbyint ((double) x - 0.5);
        if (i < 0.0)
            return table[0];
        if (i >= (double) (N - 1))
            return table[(size_t) (N - 1)];
        const double f = (double) x - i;
        const auto k = (size_t) i;
        return (float) ((1.0 - f) * table[k] + f * table[k + 1]);
    }
    const double clamped = std::clamp ((double) x, 0.0, (double) (N - 1));
    return table[(size_t) std::nearbyint (clamped)];
}

const HarmovaTables& initHarmovaTables()
{
    static const HarmovaTables tables = [] {
        HarmovaTables t;
        for (int type = 0; type < 17; ++type)
            t.filters[(size_t) type] = buildHarmovaCurve (type);
        for (int type = 0; type < 9; ++type)
            t.resonances[(size_t) type] = buildHarmovaCurve (100 + type);
        for (int type = 0; type < 10; ++type)
            t.phasers[(size_t) type] = buildPhaser (type);
        t.baseRatio[0] = 1.0;
        t.baseRatio[1] = 0.5;
        t.baseRatio[2] = 1.5;
        t.baseRatio[3] = 2.5;
        for (int j = 0; j < 524; ++j)
            t.baseRatio[(size_t) (4 + j)] = j + 1;
        for (int b = 0; b < 6; ++b)
            for (int k = 0; k < harmovaPartials; ++k)
            {
                const double d = std::log2 (t.baseRatio[(size_t) k]) - b;
                double v = (std::cos (std::clamp (d, -1.0, 1.0) * pi) + 1.0) / 2.0;
                if ((b == 0 && d < 0.0) || (b == 5 && d > 0.0))
                    v = 1.0;
                t.bands[(size_t) b][(size_t) k] = v;
            }
        for (int k = 0; k < 8; ++k)
            t.lowWeights[(size_t) k] = std::pow ((std::cos (std::log2 (std::max (t.baseRatio[(size_t) k], 1.0)) * pi / 2.321928094887362) + 1.0) * 0.5, 5.0);
        t.lfoWeights = { -0.7468321323394775f, -0.3484019339084625f, -0.20646041631698608f, -0.13065072894096375f, -0.08321624249219894f, -0.05161510407924652f,
                         -0.030326617881655693f, -0.01633134111762046f, -0.0076466817408800125f, -0.0027872156351804733f, -0.0005611060187220573f, -9.676281e-35f };
        return t;
    }();
    return tables;
}
} // namespace kelv
