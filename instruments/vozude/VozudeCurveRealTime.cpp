// Curve and envelope evaluation: what a voice runs every control block (no allocation).
#include "instruments/vozude/VozudeCurve.h"

#include <algorithm>
#include <cmath>

namespace kelv::vozude
{
namespace
{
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
    return toFloat (r);
}

VozudeCurveCursor startCursor (const VozudeCurve& curve) noexcept
{
    VozudeCurveCursor c;
    c.segment = 0;
    c.rate = curve.times[0] != 0.0 ? 1.0 / curve.times[0] : 1.0;
    c.position = curve.times[0] != 0.0 ? 0.0 : 1.0;
    c.startLevel = toFloat (curve.levels[0] - curve.baseLevel);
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
        cur.startLevel = toFloat (curve.levels[(size_t) k] - curve.baseLevel);
        const int next = k + 1 < n ? k + 1 : k;
        cur.delta = toFloat (curve.levels[(size_t) next] - curve.baseLevel - cur.startLevel);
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
    cur.output = toFloat (segmentShape (curve, k, p) * cur.delta + cur.startLevel);
    return cur.output;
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
    s.output = s.delta != 0.0 ? toFloat (segmentShape (c, a, s.position) * s.delta + s.startLevel) : s.startLevel;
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
            L = std::clamp (L + toFloat (env.levelModAmounts[(size_t) k] * s.levelModulation), 0.0, 1.0);
        s.levelModulation = toFloat (s.levelModulation + (s.output - (L - env.curve.baseLevel)));
        s.point = k;
        s.position = 1.0;
        s.section = 6;
    }
    s.stage = 6;
    if (s.rate == 0.0)
        s.position = 1.0;
}

} // namespace kelv::vozude
