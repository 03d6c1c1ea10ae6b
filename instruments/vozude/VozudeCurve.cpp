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

double singleCurveShape (const std::array<double, 3>& c, double x) noexcept
{
    if (c[0] == 0.0)
        return x;
    if (c[0] > 0.0)
        return 1.0 - (std::exp ((1.0 - x) * c[2]) - 1.0) * c[1];
    return (std::exp (x * c[2]) - 1.0) * c[1];
}

double curve7Shape (const std::array<double, 3>& c, int d, double x) noexcept
{
    const double m = d < 1 ? x : 1.0 - x;
    return x - c[0] * (std::pow (m, 6.0) - m);
}

double curve11Shape (const std::array<double, 3>& c, int d, double x) noexcept
{
    return d < 1 ? c[1] / (1.0 - c[0] * x) - c[2] : c[1] / (1.0 - (1.0 - x) * c[0]) - c[2];
}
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
    // Stored numbers that are not finite read as 0, so no curve can put a NaN into a voice.
    const auto finite = [] (double x) { return std::isfinite ((float) x) ? (double) (float) x : 0.0; };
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

double segmentShape (const VozudeCurve& curve, int segment, double x) noexcept
{
    const auto& c = curve.coefficients[(size_t) segment];
    const int d = curve.directions[(size_t) segment];
    const auto t = curve.types[(size_t) segment];
    double r = x;
    if (d == 2)
        return (float) x;
    switch (t)
    {
        case 0: r = singleCurveShape (c, x); break;
        case 1: r = x < 0.5 ? 0.5 * singleCurveShape (c, 2.0 * x) : 1.0 - 0.5 * singleCurveShape (c, 2.0 * (1.0 - x)); break;
        case 2: r = 0.0; break;
        case 3: r = c[1] * nearestEven (c[0] * x - c[2]); break;
        case 4:
        {
            const double y = c[0] * x - 0.5, m = nearestEven (y - 0.5), z = 2.0 * (y - m) - 1.0;
            const double q = d >= 0 ? z * z * z : (z < 0.0 ? -1.0 : 1.0) * (1.0 - std::pow (1.0 - std::abs (z), 3.0));
            r = c[1] * (0.5 * q + m + 1.0);
            break;
        }
        case 5: r = std::abs (std::fmod (nearestEven (c[0] * x - c[2]), 2.0)); break;
        case 6:
            if (d < 0)
                r = (std::sin ((c[0] * x + 0.75) * c[1]) + 1.0) * 0.5;
            else
            {
                const double y = c[0] * x - 0.5;
                r = std::abs (2.0 * (y - nearestEven (y - 0.5)) - 1.0);
            }
            break;
        case 7: r = curve7Shape (c, d, x); break;
        case 8: r = x < 0.5 ? 0.5 * curve7Shape (c, d, 2.0 * x) : 1.0 - 0.5 * curve7Shape (c, d, 2.0 * (1.0 - x)); break;
        case 9:
        {
            const double m = d < 1 ? 1.0 - std::cos (x * 1.5707963705062866) : std::sin (x * 1.5707963705062866);
            r = x - (x - m) * c[0];
            break;
        }
        case 10:
        {
            const double m = x - 1.0;
            r = ((c[1] * x * m * m + (3.0 * x * x - 2.0 * x * x * x) + c[0] * x * x * m) - x) * c[2] + x;
            break;
        }
        case 11: r = curve11Shape (c, d, x); break;
        case 12:
            if (x < 0.5)
                r = curve11Shape (c, d, 2.0 * x);
            else
                r = d < 1 ? 1.0 - (c[1] / (1.0 - 2.0 * (1.0 - x) * c[0]) - c[2]) : 1.0 - (c[1] / (1.0 - (1.0 - 2.0 * (1.0 - x)) * c[0]) - c[2]);
            break;
        default: break;
    }
    return (float) r;
}

VozudeCurveCursor startCursor (const VozudeCurve& curve) noexcept
{
    VozudeCurveCursor c;
    c.segment = 0;
    c.rate = curve.times[0] != 0.0 ? 1.0 / curve.times[0] : 1.0;
    c.position = curve.times[0] != 0.0 ? 0.0 : 1.0;
    c.startLevel = (float) (curve.levels[0] - curve.baseLevel);
    c.output = c.startLevel;
    return c;
}

double evalCurveAt (const VozudeCurve& curve, VozudeCurveCursor& cur, double step) noexcept
{
    const int n = (int) curve.levels.size();
    if (cur.segment < 0 || cur.segment >= n)
        return cur.output;
    double p = cur.rate * step + cur.position;
    int k = cur.segment;
    double rate = cur.rate;
    while (p >= 1.0)
    {
        cur.startLevel = (float) (curve.levels[(size_t) k] - curve.baseLevel);
        const int next = k + 1 < n ? k + 1 : k;
        cur.delta = (float) (curve.levels[(size_t) next] - curve.baseLevel - cur.startLevel);
        if (k == n - 1)
        {
            p = 0.0;
            rate = 0.0;
            cur.delta = 0.0;
            break;
        }
        const double left = rate != 0.0 ? (p - 1.0) / rate : step;
        const double T = curve.times[(size_t) next];
        if (T <= 0.0)
        {
            p = left + 1.0;
            rate = 1.0;
        }
        else
        {
            p = left / T;
            rate = 1.0 / T;
        }
        k = next;
    }
    cur.position = p;
    cur.rate = rate;
    cur.segment = k;
    cur.output = (float) ((float) segmentShape (curve, k, p) * cur.delta + cur.startLevel);
    return cur.output;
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

VozudeEnvelopeState startEnvelope (const VozudeEnvelope& env) noexcept
{
    VozudeEnvelopeState s;
    const auto cursor = startCursor (env.curve);
    s.point = 0;
    s.rate = cursor.rate * env.rateScale / std::max (1.0e-12, env.scaleBefore);
    s.position = cursor.position;
    s.startLevel = cursor.startLevel;
    s.output = cursor.output;
    s.scaleBefore = env.scaleBefore;
    s.scaleAfter = env.scaleAfter;
    s.levelOffset = env.levelOffset;
    s.releaseScale = env.releaseScale;
    if (env.curve.times[0] == 0.0)
        s.rate = 1.0;
    return s;
}

double advanceEnvelope (const VozudeEnvelope& env, VozudeEnvelopeState& s, double dt) noexcept
{
    const auto& c = env.curve;
    const int n = (int) c.times.size();
    int a = s.point;
    if (a < 0 || a >= n)
        return s.output;
    s.position = s.rate * dt + s.position;
    const auto levelAt = [&] (int k) {
        double l = c.levels[(size_t) k];
        if (s.levelModulation != 0.0)
            l = std::clamp (l + s.levelModulation * env.levelModAmounts[(size_t) k], 0.0, 1.0);
        return l;
    };
    while (s.position >= 1.0)
    {
        s.position = s.rate != 0.0 ? (s.position - 1.0) / s.rate : dt;
        s.startLevel = levelAt (a) - c.baseLevel;
        bool stop = false;
        const bool released = s.stage > 5;
        if (released || env.loopEnd < 0 || a < env.loopEnd)
        {
            if (env.section3Point >= 0 && a >= env.section3Point && s.section <= 2)
            {
                if (s.stage < 3)
                    s.stage = 3;
                s.section = 3;
                s.levelModulation = s.section3LevelModulation;
            }
            if (a < n - 1)
                ++a;
            else
            {
                s.stage = 9;
                stop = true;
            }
        }
        else if (env.loopStart >= 0)
        {
            s.section = 4;
            a = std::min (env.loopStart + 1, n - 1);
            stop = s.holdAtLoop || env.zeroLoop; // a loop of no length would spin forever
        }
        else
            stop = true;
        s.delta = stop ? 0.0 : levelAt (a) - c.baseLevel - s.startLevel;
        if (stop)
        {
            s.rate = 0.0;
            s.position = 0.0;
            break;
        }
        const double scale = s.stage <= 2 ? s.scaleBefore : (s.stage > 5 && env.releaseSection >= 0 ? s.releaseScale : s.scaleAfter);
        const double o = c.times[(size_t) a] * scale;
        if (o <= 0.0)
        {
            s.position += 1.0;
            s.rate = 1.0;
        }
        else
        {
            s.rate = env.rateScale / o;
            s.position *= s.rate;
        }
    }
    s.point = a;
    s.output = s.delta != 0.0 ? (float) ((float) segmentShape (c, a, s.position) * s.delta + s.startLevel) : s.startLevel;
    return s.output;
}

void releaseEnvelope (const VozudeEnvelope& env, VozudeEnvelopeState& s) noexcept
{
    if (s.stage > 5)
        return;
    const int n = (int) env.curve.times.size();
    if (env.loopEnd >= 0)
    {
        const int k = std::min (env.loopEnd, n - 1);
        double L = env.curve.levels[(size_t) k];
        if (s.levelModulation != 0.0)
            L = std::clamp (L + (float) (env.levelModAmounts[(size_t) k] * s.levelModulation), 0.0, 1.0);
        s.levelModulation = (float) (s.levelModulation + (s.output - (L - env.curve.baseLevel)));
        s.point = k;
        s.position = 1.0;
        s.section = 6;
    }
    s.stage = 6;
    if (s.rate == 0.0)
        s.position = 1.0;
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
