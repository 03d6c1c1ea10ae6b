#include "instruments/zare/ZareShape.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr double ln1e6 = 13.815511557963774;
constexpr double tiny24 = 5.9604644775390625e-08;  // 2^-24
constexpr double tiny16 = 1.52587890625e-05;       // 2^-16
constexpr double twoPiF = 6.2831854820251465;
constexpr double halfPiF = 1.5707963705062866;

double f32 (double x) noexcept { return (double) (float) x; }
int signOf (double t) noexcept { return t > 0.0 ? 1 : t < 0.0 ? -1 : 0; }

double limitTangent (double a, double q) noexcept
{
    const float af = (float) a, qf = (float) q;
    if (af <= 0.0f)
        return 0.0;
    return (double) (((qf + 2.0f + (2.0f * qf + 1.0f)) * af) / (af * (2.0f * qf + 1.0f) + qf + 2.0f));
}

double shapeZero (const ZareShape::Coefficients& c, double x) noexcept
{
    if (c.c0 == 0.0)
        return x;
    if (c.c0 > 0.0)
        return 1.0 - c.c1 * (std::exp ((1.0 - x) * c.c2) - 1.0);
    return c.c1 * (std::exp (x * c.c2) - 1.0);
}

double hyperbolic (const ZareShape::Coefficients& c, int sign, double x) noexcept
{
    return sign < 1 ? c.c1 / (1.0 - c.c0 * x) - c.c2 : c.c1 / (1.0 - c.c0 * (1.0 - x)) - c.c2;
}
} // namespace

void ZareShape::reset()
{
    *this = ZareShape {};
}

void ZareShape::fromCurve (const ZareCurve& curve)
{
    reset();
    build (curve, 1.0);
}

void ZareShape::build (const ZareCurve& curve, double length)
{
    defaultValue = curve.defaultValue;
    flags = curve.flags;
    enabled = curve.enabled;
    decayPoint = curve.decayPoint;
    loopStart = curve.loopStart;
    sustainPoint = curve.sustainPoint;
    readerFlags = curve.readerFlags;

    std::vector<ZareCurvePoint> points = curve.points;
    if (points.empty())
        points.push_back ({});
    if (length >= 0.0)
    {
        if (points.front().time > 0.0)
        {
            points.insert (points.begin(), ZareCurvePoint { 0.0, points.front().value, 0.0, 0 });
            for (auto* index : { &decayPoint, &loopStart, &sustainPoint })
                if (*index >= 0)
                    ++*index;
        }
        double total = 0.0;
        for (auto& p : points)
        {
            if (! std::isfinite (p.time) || p.time < 0.0)
                p.time = 0.0;
            total += p.time;
        }
        if (total > 0.0)
            for (auto& p : points)
                p.time *= length / total;
        else
            points.back().time = points.size() >= 2 ? length : 0.0;
    }

    const int n = (int) points.size();
    times.resize ((size_t) n);
    values.resize ((size_t) n);
    tensions.resize ((size_t) n);
    shapes.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // Curves live in 0..1; values that are not numbers or lie outside (damaged states) are
        // taken as 0 or held to the range rather than spreading.
        const auto& p = points[(size_t) i];
        const auto finite = [] (double x) { return std::isfinite (x) ? x : 0.0; };
        times[(size_t) i] = std::max (0.0, finite (p.time));
        values[(size_t) i] = std::clamp (finite (f32 (p.value)), 0.0, 1.0);
        tensions[(size_t) i] = std::clamp (finite (f32 (p.tension)), -1.0, 1.0);
        shapes[(size_t) i] = (std::int32_t) p.shape;
    }
    signs.assign ((size_t) n, 0);
    coefficients.assign ((size_t) n, {});

    for (int i = 1; i < n; ++i)
    {
        const double t = tensions[(size_t) i];
        const int s = shapes[(size_t) i];
        int sigma = signOf (t);
        Coefficients c;
        const double at = std::abs (t);
        const auto steps = [at] {
            const float e = (float) (std::exp ((double) (float) (1.0 - 0.6 * at) * ln1e6) - 1.0);
            return std::nearbyint ((double) e * 0.001);
        };
        switch (s)
        {
            case 0:
            case 1:
            {
                const double k = f32 (std::exp ((double) (float) at * ln1e6) - 1.0);
                c.c0 = t >= 0.0 ? k : -k;
                c.c1 = k == 0.0 ? 0.0 : f32 (1.0 / k);
                c.c2 = k == 0.0 ? 0.0 : f32 (std::log (k + 1.0));
                break;
            }
            case 2: break;
            case 3:
            {
                const double N = steps() + (t >= 0.0 ? 1.0 : 0.0);
                const double j = t >= 0.0 ? 1.0 : -1.0;
                c.c0 = N + 1.0;
                c.c1 = f32 (1.0 / (double) (float) (N + 1.0 - j));
                c.c2 = f32 (j / 2.0);
                break;
            }
            case 4:
            {
                const double N = steps();
                c.c0 = N + 1.0;
                c.c1 = f32 (1.0 / (double) (float) (N + 1.0));
                break;
            }
            case 5:
            {
                const double N = steps();
                c.c0 = 2.0 * N + 2.0;
                c.c1 = twoPiF;
                c.c2 = t >= 0.0 ? 0.5 : -0.5;
                break;
            }
            case 6:
            {
                const double N = steps();
                c.c0 = f32 (N + 0.5);
                c.c1 = twoPiF;
                if (N == 0.0 && t > 0.0)
                    sigma = 2;
                break;
            }
            case 7:
            case 8: c.c0 = t; break;
            case 9: c.c0 = f32 (at); break;
            case 10:
            {
                const double v0 = values[(size_t) i - 1], v1 = values[(size_t) i];
                const double p = std::max (times[(size_t) i], tiny24);
                const bool previousSmooth = shapes[(size_t) i - 1] == 10;
                const double vp = previousSmooth && i >= 2 ? values[(size_t) i - 2] : v0;
                const double r0 = previousSmooth ? times[(size_t) i - 1] / p : 1.0;
                const bool nextSmooth = i < n - 1 && shapes[(size_t) i + 1] == 10;
                const double vn = nextSmooth ? values[(size_t) i + 1] : v1;
                const double r1 = nextSmooth ? times[(size_t) i + 1] / p : 1.0;
                if (std::abs (v1 - v0) < tiny24)
                {
                    sigma = 2;
                    break;
                }
                const double d = v1 - v0;
                const double q1 = std::max (r1, tiny24), q0 = std::max (r0, tiny24);
                c.c0 = limitTangent (f32 (((vn - v0) / d - 1.0) / q1), f32 (q1));
                c.c1 = limitTangent (f32 ((-(vp - v0) / d) / q0), f32 (q0));
                c.c2 = f32 (1.0 - at);
                break;
            }
            case 11:
            case 12:
            {
                const double u = std::max (0.9 * at, tiny16);
                const double k = f32 (1.0 - (1.0 - u) * (1.0 - u) * (1.0 - u));
                const double f = f32 ((1.0 - k) / k);
                c.c0 = k;
                c.c1 = sigma <= 0 ? f : -f;
                c.c2 = sigma <= 0 ? f : -1.0 - f;
                if (s == 12)
                {
                    c.c1 = f32 (c.c1 / 2.0);
                    c.c2 = f32 (c.c2 / 2.0);
                }
                break;
            }
            default: break;
        }
        if (t == 0.0 && s <= 12 && ((0x1B83u >> s) & 1u) != 0)
            sigma = 2;
        signs[(size_t) i] = sigma;
        coefficients[(size_t) i] = c;
    }

    // Positions: the attack counts down to the decay point, the decay stage rises to the loop
    // start and holds to the sustain point, the release counts down from there.
    const int L = decayPoint >= 1 ? decayPoint : 0;
    const int S = sustainPoint >= 0 ? sustainPoint : n - 1;
    const int E = loopStart >= 0 ? loopStart : S;
    double A = 0.0, B = 0.0, R = 0.0;
    for (int i = 0; i < n; ++i)
    {
        if (i <= L)
            A += times[(size_t) i];
        else if (i <= E)
            B += times[(size_t) i];
        if (i > S)
            R += times[(size_t) i];
    }
    A = std::max (A, tiny16);
    B = std::max (B, tiny16);
    R = std::max (R, tiny16);
    positions.assign ((size_t) n, 0.0);
    double q = A;
    for (int i = 0; i < n; ++i)
    {
        double pos = 0.0;
        if (i < L)
        {
            q -= times[(size_t) i];
            pos = q / A;
        }
        else if (i == L)
        {
            q = 0.0;
            pos = 0.0;
        }
        else if (i <= S)
        {
            q += times[(size_t) i];
            pos = i <= E ? q / B : 1.0;
            if (i == S)
                q = R;
        }
        else
        {
            q -= times[(size_t) i];
            pos = q / R;
        }
        positions[(size_t) i] = f32 (pos);
    }
    endPoint = sustainPoint >= 0 ? sustainPoint : loopStart >= 0 ? n - 1 : -1;
}

double ZareShape::segmentValue (int i, double x) const noexcept
{
    if (i <= 0 || i >= pointCount())
        return x;
    const int sigma = signs[(size_t) i];
    const int s = shapes[(size_t) i];
    if (sigma == 2)
        return x;
    if (s > 12 || s < 0)
        return 0.0;
    const auto& c = coefficients[(size_t) i];
    switch (s)
    {
        case 0: return shapeZero (c, x);
        case 1: return x < 0.5 ? 0.5 * shapeZero (c, 2.0 * x) : 1.0 - 0.5 * shapeZero (c, 2.0 * (1.0 - x));
        case 2: return 0.0;
        case 3: return (double) (float) c.c1 * std::nearbyint (x * c.c0 - c.c2);
        case 4:
        {
            const double r = x * c.c0 - 0.5, m = std::nearbyint (r - 0.5), y = 2.0 * (r - m) - 1.0;
            double yy;
            if (sigma >= 0)
                yy = y * y * y;
            else
            {
                const double a = 1.0 - std::abs (y);
                yy = std::copysign (1.0 - a * a * a, y);
            }
            return c.c1 * (yy / 2.0 + m + 1.0);
        }
        case 5:
        {
            const double v = std::nearbyint (c.c0 * x - c.c2);
            const double r = std::fmod (v, 2.0);
            return r < 0.0 ? r + 2.0 : r;
        }
        case 6:
        {
            if (sigma < 0)
                return (std::sin (c.c1 * (x * c.c0 + 0.75)) + 1.0) / 2.0;
            const double r = x * c.c0 - 0.5, m = std::nearbyint (r - 0.5);
            return std::abs (2.0 * (r - m) - 1.0);
        }
        case 7:
        {
            const double l = sigma > 0 ? 1.0 - x : x;
            return x - c.c0 * (std::pow (l, 6.0) - l);
        }
        case 8:
        {
            const bool first = x < 0.5;
            const double y = first ? 2.0 * x : 2.0 * (1.0 - x);
            const double l = sigma > 0 ? 1.0 - y : y;
            const double v = 0.5 * (y - c.c0 * (std::pow (l, 6.0) - l));
            return first ? v : 1.0 - v;
        }
        case 9:
        {
            const double w = sigma >= 1 ? std::sin (halfPiF * x) : 1.0 - std::cos (halfPiF * x);
            return x - c.c0 * (x - w);
        }
        case 10:
            return x + c.c2 * ((x - 1.0) * (x - 1.0) * x * c.c1 + (3.0 * x * x - 2.0 * x * x * x) + (x - 1.0) * x * x * c.c0 - x);
        case 11: return hyperbolic (c, sigma, x);
        case 12:
        {
            if (x < 0.5)
                return sigma < 1 ? c.c1 / (1.0 - 2.0 * x * c.c0) - c.c2 : c.c1 / (1.0 - (1.0 - 2.0 * x) * c.c0) - c.c2;
            double y = 2.0 * (1.0 - x);
            if (sigma > 0)
                y = 1.0 - y;
            return c.c2 + 1.0 - c.c1 / (1.0 - y * c.c0);
        }
        default: return 0.0;
    }
}

double ZareShape::valueAt (double x) const noexcept
{
    const int n = pointCount();
    if (n == 0)
        return 0.0;
    double elapsed = x;
    for (int i = 1; i < n; ++i)
    {
        const double t = times[(size_t) i];
        if (t <= 0.0)
            continue;
        if (elapsed < t)
        {
            const double v0 = values[(size_t) i - 1], d = values[(size_t) i] - v0;
            const double value = d == 0.0 ? v0 : v0 + d * segmentValue (i, std::max (0.0, elapsed / t));
            return value - defaultValue;
        }
        elapsed -= t;
    }
    return values[(size_t) n - 1] - defaultValue;
}

ZareShapeWalk::ZareShapeWalk (const ZareShape& s) noexcept : shape (s)
{
    const double t0 = shape.times.empty() ? 0.0 : shape.times[0];
    rate = t0 != 0.0 ? 1.0 / t0 : 1.0;
    phase = t0 == 0.0 ? 1.0 : 0.0;
    start = shape.values.empty() ? -shape.defaultValue : shape.values[0] - shape.defaultValue;
}

double ZareShapeWalk::sampleAt (double p) noexcept
{
    const int n = shape.pointCount();
    if (n == 0)
        return -shape.defaultValue;
    phase += rate * (p - previous);
    previous = p;
    bool moved = false;
    while (phase >= 1.0)
    {
        moved = true;
        const double over = rate != 0.0 ? (phase - 1.0) / rate : 0.0;
        start = shape.values[(size_t) w] - shape.defaultValue;
        end = (w + 1 < n ? shape.values[(size_t) w + 1] : shape.values[(size_t) w]) - shape.defaultValue;
        if (w >= n - 1)
        {
            phase = 0.0;
            rate = 0.0;
            end = start;
            break;
        }
        const double tau = shape.times[(size_t) w + 1];
        phase = tau <= 0.0 ? over + 1.0 : over / tau;
        rate = tau <= 0.0 ? 1.0 : 1.0 / tau;
        ++w;
    }
    if (moved)
        span = end - start;
    return span == 0.0 ? start : start + span * shape.segmentValue (w, phase);
}
} // namespace kelv
