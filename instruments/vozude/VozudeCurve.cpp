#include "instruments/vozude/VozudeCurve.h"

#include <algorithm>
#include <cmath>

namespace kelv::vozude
{
namespace
{
constexpr double lnMillionAndOne = 13.815511557963774;
constexpr double tiny = 1.0 / 16777216.0;

double nearestEven (double y) noexcept { return std::nearbyint (y); }
} // namespace

VozudeCurve buildCurve (const std::vector<DrEnvelopePoint>& input, double baseLevel)
{
    const std::vector<DrEnvelopePoint> one (1);
    const auto& points = input.empty() ? one : input;
    const size_t n = points.size();
    VozudeCurve c;
    c.times.resize (n);
    c.levels.resize (n);
    c.tensions.resize (n);
    c.types.resize (n);
    c.directions.assign (n, 0);
    c.coefficients.assign (n, { 0.0, 0.0, 0.0 });
    c.baseLevel = baseLevel;
    // Stored numbers that are not finite read as 0, and far ones are limited, so no curve can
    // put a NaN or an overflow into a voice.
    const auto finite = [] (double x) { return std::isfinite (x) ? (double) toFloat (std::clamp (x, -1.0e9, 1.0e9)) : 0.0; };
    for (size_t k = 0; k < n; ++k)
    {
        c.times[k] = finite (points[k].time);
        c.levels[k] = finite (points[k].value);
        c.tensions[k] = finite (points[k].tension);
        c.types[k] = points[k].type;
        c.total += c.times[k];
    }
    for (size_t k = 1; k < n; ++k)
    {
        const double b = c.tensions[k];
        const auto t = c.types[k];
        const double s = (float) std::abs (b);
        auto& co = c.coefficients[k];
        c.directions[k] = b > 0.0 ? 1 : (b < 0.0 ? -1 : 0);
        if (t == 0 || t == 1)
        {
            if (b != 0.0)
            {
                const double m = (float) (std::exp (s * lnMillionAndOne) - 1.0);
                co = { b > 0.0 ? m : -m, (float) (1.0 / m), (float) std::log (m + 1.0) };
            }
        }
        else if (t >= 3 && t <= 6)
        {
            double N = nearestEven ((float) (std::exp ((float) (1.0 - 0.6 * s) * lnMillionAndOne) - 1.0) * 0.001);
            if (t == 3 && b >= 0.0)
                N += 1.0;
            if (t == 3)
            {
                const double T = b >= 0.0 ? 1.0 : -1.0;
                co[0] = (float) (N + 1.0);
                co[1] = 1.0 / (float) (co[0] - T);
                co[2] = (float) (T * 0.5);
            }
            else if (t == 4)
                co = { (float) (N + 1.0), 1.0 / (float) (N + 1.0), 0.0 };
            else if (t == 5)
                co = { (float) (2.0 * N + 2.0), 6.2831854820251465, b >= 0.0 ? 0.5 : -0.5 };
            else
            {
                co = { (float) (N + 0.5), 6.2831854820251465, 0.0 };
                if (N == 0.0 && b > 0.0)
                    c.directions[k] = 2;
            }
        }
        else if (t == 7 || t == 8)
            co = { b, 0.0, 0.0 };
        else if (t == 9)
            co = { s, 0.0, 0.0 };
        else if (t == 10)
        {
            const double dur = std::max (tiny, c.times[k]);
            const double u = c.levels[k - 1], o = c.levels[k];
            double tp = 1.0, v = u, w = o, tn = 1.0;
            if (c.types[k - 1] == 10)
            {
                tp = c.times[k - 1] / dur;
                v = k >= 2 ? c.levels[k - 2] : u;
            }
            if (k + 1 < n && c.types[k + 1] == 10)
            {
                w = c.levels[k + 1];
                tn = c.times[k + 1] / dur;
            }
            if (std::abs (o - u) < tiny)
                c.directions[k] = 2;
            else
            {
                const float W = (float) std::max (tiny, tn);
                const float D = (float) (((w - u) / (o - u) - 1.0) / W);
                float c0 = 0.0f, c1 = 0.0f;
                if (D > 0.0f)
                {
                    const float G = 2.0f * W + 1.0f;
                    c0 = (W + 2.0f + G) * D / (G * D + W + 2.0f);
                }
                const float Wp = (float) std::max (tiny, tp);
                const float F = (float) (-(v - u) / (o - u) / Wp);
                if (F > 0.0f)
                {
                    const float G = 2.0f * Wp + 1.0f;
                    c1 = (Wp + 2.0f + G) * F / (G * F + Wp + 2.0f);
                }
                co = { c0, c1, (float) (1.0 - s) };
            }
        }
        else if (t == 11 || t == 12)
        {
            const double e = std::max (1.0 / 65536.0, s * 0.9);
            const double h = (float) (1.0 - std::pow (1.0 - e, 3.0));
            const double q = (float) ((1.0 - h) / h);
            co = { h, b <= 0.0 ? q : -q, b <= 0.0 ? q : -1.0 - q };
            if (t == 12)
            {
                co[1] = (float) (co[1] * 0.5);
                co[2] = (float) (co[2] * 0.5);
            }
        }
        if ((t <= 1 || t == 7 || t == 8 || t == 9 || t == 11 || t == 12) && b == 0.0)
            c.directions[k] = 2;
    }
    return c;
}

std::vector<float> sampleCurve (const VozudeCurve& curve, int n, double step)
{
    std::vector<float> out ((size_t) std::max (0, n), 0.0f);
    if (n <= 0)
        return out;
    if (step <= 0.0)
        step = n > 1 ? curve.total / (n - 1) : 0.0;
    auto cursor = startCursor (curve);
    for (int i = 0; i < n; ++i)
    {
        out[(size_t) i] = (float) cursor.output;
        evalCurveAt (curve, cursor, step);
    }
    return out;
}

void buildEnvelope (VozudeEnvelope& env, const DrEnvelope& fl, double baseLevel, double rateScale, bool withScales,
                    const std::array<std::int32_t, 4>& scales)
{
    env.curve = buildCurve (fl.points, baseLevel);
    const int n = (int) env.curve.times.size();
    env.stepFlags.assign ((size_t) n, 0);
    for (size_t k = 0; k < fl.points.size(); ++k)
        env.stepFlags[k] = (std::int32_t) fl.points[k].extra;
    env.flags = fl.flags;
    env.enabled = fl.enabled;
    // Point indexes outside the list count as none, so the runner never reads past it.
    const auto point = [n] (int i) { return i >= 0 && i < n ? i : -1; };
    env.section3Point = point (fl.section3Point);
    env.loopStart = point (fl.loopStart);
    env.loopEnd = point (fl.loopEnd);
    if (withScales)
    {
        env.scaleBefore = (float) (scales[0] / 128.0);
        env.scaleAfter = (float) (scales[1] / 128.0);
        env.levelOffset = (float) (scales[2] / 128.0);
        env.releaseScale = (float) (scales[3] / 128.0);
    }
    env.rateScale = rateScale;
    const int ls = env.loopStart, le = env.loopEnd, k3 = env.section3Point;
    env.releaseSection = le >= 0 ? le : (ls >= 0 ? n - 1 : -1);

    const auto& times = env.curve.times;
    const auto sum = [&times] (int from, int to) {
        double s = 0.0;
        for (int i = std::max (0, from); i <= to && i < (int) times.size(); ++i)
            s += times[(size_t) i];
        return s;
    };
    const int a = std::max (k3, 0), z = le >= 0 ? le : n - 1, y = ls >= 0 ? ls : z;
    const double S1 = std::max (1.0 / 65536.0, sum (0, a)), S2 = std::max (1.0 / 65536.0, sum (a + 1, y)),
                 S3 = std::max (1.0 / 65536.0, sum (z + 1, n - 1));
    env.levelModAmounts.assign ((size_t) n, 0.0);
    double m = S1;
    for (int k = 0; k < n; ++k)
    {
        const double time = times[(size_t) k];
        auto& amount = env.levelModAmounts[(size_t) k];
        if (k < a)
        {
            amount = (float) ((m - time) / S1);
            m -= time;
        }
        else if (k == a)
        {
            amount = 0.0;
            m = 0.0;
        }
        else if (k <= z)
        {
            m += time;
            amount = k <= y ? (float) (m / S2) : 1.0;
            if (k == z)
                m = sum (z + 1, n - 1);
        }
        else
        {
            amount = (fl.flags & 0x80) != 0 ? 1.0 : (float) ((m - time) / S3);
            m -= time;
        }
    }
    env.zeroLoop = ls >= 0 && sum (0, env.releaseSection) - sum (0, ls) <= 0.0;
    env.stepMode = false;
    if (le >= 0 && ! env.zeroLoop)
        for (int k = 0; k <= le; ++k)
            env.stepMode = env.stepMode || env.stepFlags[(size_t) k] != 0;
}

void harmonicTable (float out[520], int lowSlotMode, const DrEnvelope& record, bool& constant, double& firstLevel)
{
    std::fill (out, out + 520, 0.0f);
    const auto curve = buildCurve (record.points, 0.0);
    firstLevel = (float) curve.levels[0];
    constant = std::all_of (curve.levels.begin(), curve.levels.end(), [&] (double l) { return (float) l == (float) firstLevel; });
    if (constant)
        std::fill (out + 1, out + 520, (float) firstLevel);
    else
    {
        const double U = curve.total / 9.0;
        auto cursor = startCursor (curve);
        double at = 0.0;
        for (int k = 0; k < 516; ++k)
        {
            const double time = U * std::log2 ((double) (k + 1));
            out[4 + k] = (float) evalCurveAt (curve, cursor, time - at);
            at = time;
        }
        out[1] = out[4];
        for (int slot : { 2, 3 })
        {
            const double r = lowSlotMode == 0 ? (slot == 2 ? 1.5 : 2.5) : 1.0;
            auto fresh = startCursor (curve);
            out[slot] = (float) evalCurveAt (curve, fresh, U * std::log2 (r));
        }
    }
    out[0] = 1.0f;
}

double pairwiseSumDouble (const double* p, std::size_t n) noexcept
{
    if (n <= 7)
    {
        double s = 0.0;
        for (size_t i = 0; i < n; ++i)
            s += p[i];
        return s;
    }
    if (n <= 128)
    {
        double s[8] {};
        const size_t whole = n / 8 * 8;
        for (size_t i = 0; i < whole; ++i)
            s[i % 8] += p[i];
        double r = ((s[4] + s[5]) + (s[6] + s[7])) + ((s[0] + s[1]) + (s[2] + s[3]));
        for (size_t i = whole; i < n; ++i)
            r += p[i];
        return r;
    }
    const size_t h = n / 2 / 8 * 8;
    return pairwiseSumDouble (p + h, n - h) + pairwiseSumDouble (p, h);
}
} // namespace kelv::vozude
