#include "fx/classic5/GozoBeatEnvelope.h"

#include <algorithm>
#include <cmath>

namespace kelv::gozobeat
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr double curveBase = 1000001.0; // (10^6 + 1)

float signOf (float t) noexcept { return t < 0.0f ? -1.0f : 1.0f; }

/** Step count of the stair, pulse and wave types: 1000 at tension 0, 0 at tension +-1. */
float stepCount (float t) noexcept
{
    const float e = 1.0f - 0.6f * std::abs (t);
    const float p = (float) (std::pow (curveBase, (double) e) - 1.0);
    return (float) std::nearbyint (p * 0.001f);
}

double singleShape (const Point& p, double a) noexcept
{
    if (p.c0 < 0.0f)
        return (std::exp (a * p.c2) - 1.0) * p.c1;
    if (p.c0 > 0.0f)
        return 1.0 - (std::exp ((1.0 - a) * p.c2) - 1.0) * p.c1;
    return a;
}

double cube (double x) noexcept { return x * x * x; }
double sixth (double b) noexcept
{
    const double b3 = b * b * b;
    return b3 * b3;
}
} // namespace

const char* pointTypeLabel (int type) noexcept
{
    static const char* const labels[] = { "Single curve", "Double curve",   "Hold",           "Stairs",         "Smooth stairs",
                                          "Pulse",        "Wave",           "Single curve 2", "Double curve 2", "Half sine",
                                          "Smooth",       "Single curve 3", "Double curve 3" };
    return type >= 0 && type <= 12 ? labels[type] : "";
}

// Rounding here is to nearest, halves to even: rint under the default rounding mode, which is
// far cheaper per sample than nearbyint.
double segmentShape (const Point& p, double a) noexcept
{
    if (p.direction == 2)
        return a;
    switch (p.type)
    {
        case singleCurve: return singleShape (p, a);
        case doubleCurve: return a < 0.5 ? 0.5 * singleShape (p, 2.0 * a) : 1.0 - 0.5 * singleShape (p, 2.0 * (1.0 - a));
        case holdPoint: return 0.0;
        case stairs: return p.c1 * std::rint (a * p.c0 - p.c2);
        case smoothStairs:
        {
            const double v = a * p.c0 - 0.5;
            const double w = std::rint (v - 0.5);
            const double u = 2.0 * (v - w) - 1.0;
            const double g = p.direction < 0 ? (u < 0.0 ? -1.0 : (u > 0.0 ? 1.0 : 0.0)) * (1.0 - cube (1.0 - std::abs (u))) : cube (u);
            return (0.5 * g + w + 1.0) * p.c1;
        }
        case pulse: return (double) ((long long) std::rint (a * p.c0 - p.c2) & 1);
        case wave:
        {
            const double v = a * p.c0;
            if (p.direction < 0)
                return (std::sin (2.0 * pi * (v + 0.75)) + 1.0) * 0.5;
            const double w = std::rint (v - 1.0);
            return std::abs (2.0 * (v - 0.5 - w) - 1.0);
        }
        case singleCurve2:
        {
            const double b = p.direction > 0 ? 1.0 - a : a;
            return a - p.c0 * (sixth (b) - b);
        }
        case doubleCurve2:
        {
            if (a < 0.5)
            {
                const double m = 2.0 * a;
                const double b = p.direction > 0 ? 1.0 - m : m;
                return 0.5 * (m - p.c0 * (sixth (b) - b));
            }
            const double m = 2.0 * (1.0 - a);
            const double b = p.direction > 0 ? 1.0 - m : m;
            return 1.0 - 0.5 * (m - p.c0 * (sixth (b) - b));
        }
        case halfSine:
        {
            const double q = p.direction > 0 ? std::sin (a * pi * 0.5) : 1.0 - std::cos (a * pi * 0.5);
            return a - (a - q) * p.c0;
        }
        case smooth: return a;
        case singleCurve3:
            if (p.direction <= 0)
                return p.c1 / (1.0 - p.c0 * a) - p.c2;
            return p.c1 / (1.0 - p.c0 * (1.0 - a)) - p.c2;
        case doubleCurve3:
        {
            if (a < 0.5)
            {
                if (p.direction <= 0)
                    return p.c1 / (1.0 - 2.0 * p.c0 * a) - p.c2;
                return p.c1 / (1.0 - p.c0 * (1.0 - 2.0 * a)) - p.c2;
            }
            double m = 2.0 * (1.0 - a);
            if (p.direction > 0)
                m = 1.0 - m;
            return 1.0 - p.c1 / (1.0 - p.c0 * m) + p.c2;
        }
        default: return 0.0;
    }
}

void Cursor::start (const PointList& points) noexcept
{
    index = 0;
    const double dx0 = points.empty() ? 0.0 : points[0].dx;
    rate = dx0 > 0.0 ? 1.0 / dx0 : 1.0;
    phase = dx0 > 0.0 ? 0.0 : 1.0;
    startValue = points.empty() ? 1.0 : points[0].value;
    change = 0.0;
}

double Cursor::advance (const PointList& points, double& step, double x) noexcept
{
    const auto count = (std::int32_t) points.size();
    if (count == 0)
        return 1.0;
    if (index < 0 || index >= count)
        index = 0;
    phase += step;
    // A bar always holds 4 beats (normalised lists), so this walks at most a few laps for any
    // finite step; the guard stops a list that was never normalised from looping forever.
    int guard = 0;
    while (phase >= 1.0 && guard++ < 1 << 20)
    {
        const double leftover = rate != 0.0 ? (phase - 1.0) / rate : x;
        startValue = points[(size_t) index].value;
        index = index + 1 < count ? index + 1 : 0;
        change = points[(size_t) index].value - startValue;
        const double d = points[(size_t) index].dx;
        if (d > 0.0)
        {
            phase = leftover / d;
            rate = 1.0 / d;
        }
        else
        {
            phase = leftover + 1.0;
            rate = 1.0;
        }
        step = rate * x;
    }
    return startValue + segmentShape (points[(size_t) index], phase) * change;
}

double Cursor::beatsFromStart (const PointList& points) const noexcept
{
    if (points.empty())
        return 0.0;
    const auto at = (size_t) std::clamp<std::int32_t> (index, 0, (std::int32_t) points.size() - 1);
    double beats = 0.0;
    for (size_t i = 0; i < at; ++i)
        beats += points[i].dx;
    return beats + std::clamp (phase, 0.0, 1.0) * points[at].dx;
}

void normalizePoints (PointList& points)
{
    if (points.empty())
    {
        points.push_back ({ 0.0, 1.0f, 0.0f, 0 });
        return;
    }
    double sum = 0.0;
    for (const auto& p : points)
        sum += p.dx;
    if (sum > 0.0)
    {
        if (sum != barBeats)
            for (auto& p : points)
                p.dx *= barBeats / sum;
        return;
    }
    Point last { barBeats, points.back().value, 0.0f, 0 };
    points.push_back (last);
}

void prepareCurves (PointList& points) noexcept
{
    for (size_t i = 0; i < points.size(); ++i)
    {
        auto& p = points[i];
        if (! (p.dx >= 0.0))
            p.dx = 0.0;
        if (i == 0)
            continue;
        const float t = p.tension;
        p.direction = (std::int8_t) (t < 0.0f ? -1 : (t > 0.0f ? 1 : 0));
        p.c0 = p.c1 = p.c2 = 0.0f;
        const float s = signOf (t);
        switch (p.type)
        {
            case singleCurve:
            case doubleCurve:
                p.c0 = (float) ((t < 0.0f ? -1.0 : (t > 0.0f ? 1.0 : 0.0)) * (std::pow (curveBase, (double) std::abs (t)) - 1.0));
                if (p.c0 != 0.0f)
                {
                    p.c1 = 1.0f / std::abs (p.c0);
                    p.c2 = (float) std::log ((double) std::abs (p.c0) + 1.0);
                }
                break;
            case stairs:
            {
                const float n = stepCount (t);
                p.c0 = n + 1.0f + (t >= 0.0f ? 1.0f : 0.0f);
                p.c2 = s * 0.5f;
                p.c1 = 1.0f / (p.c0 - s);
                break;
            }
            case smoothStairs:
                p.c0 = stepCount (t) + 1.0f;
                p.c1 = 1.0f / p.c0;
                break;
            case pulse:
                p.c0 = 2.0f * stepCount (t) + 2.0f;
                p.c2 = s * 0.5f;
                p.c1 = (float) (2.0 * pi);
                break;
            case wave:
            {
                const float n = stepCount (t);
                p.c0 = n + 0.5f;
                p.c1 = (float) (2.0 * pi);
                if (n == 0.0f && t > 0.0f)
                    p.direction = 2;
                break;
            }
            case singleCurve2:
            case doubleCurve2: p.c0 = t; break;
            case halfSine: p.c0 = std::abs (t); break;
            case singleCurve3:
            case doubleCurve3:
            {
                const float m = std::max (0x1p-16f, 0.9f * std::abs (t));
                const float oneMinus = 1.0f - m;
                p.c0 = 1.0f - oneMinus * oneMinus * oneMinus;
                const float k = (1.0f - p.c0) / p.c0;
                if (p.direction <= 0)
                    p.c1 = p.c2 = k;
                else
                {
                    p.c1 = -k;
                    p.c2 = -1.0f - k;
                }
                if (p.type == doubleCurve3)
                {
                    p.c1 *= 0.5f;
                    p.c2 *= 0.5f;
                }
                break;
            }
            default: break;
        }
        const bool straightAtZero = p.type == singleCurve || p.type == doubleCurve || p.type == singleCurve2 || p.type == doubleCurve2
                                    || p.type == halfSine || p.type == singleCurve3 || p.type == doubleCurve3;
        if ((straightAtZero && t == 0.0f) || p.type == smooth)
            p.direction = 2;
    }
}

bool isNeutral (const PointList& points) noexcept
{
    if (points.empty() || points[0].value != 1.0f)
        return false;
    for (const auto& p : points)
        if (p.value != points[0].value)
            return false;
    return true;
}

void Slot::setPoints (const std::vector<EditPoint>& edit)
{
    points.clear();
    if (edit.empty())
    {
        points.push_back ({ 0.0, 1.0f, 0.0f, holdPoint });
        points.push_back ({ barBeats, 1.0f, 0.0f, holdPoint });
    }
    else
    {
        double previous = 0.0;
        for (size_t i = 0; i < edit.size(); ++i)
        {
            const auto& e = edit[i];
            double x = std::clamp (std::isnan (e.x) ? 0.0 : e.x, previous, barBeats);
            if (i == 0)
                x = 0.0;
            else if (i + 1 == edit.size())
                x = barBeats;
            Point p;
            p.value = std::isnan (e.value) ? 1.0f : std::clamp (e.value, 0.0f, 1.0f);
            p.tension = std::isnan (e.tension) ? 0.0f : std::clamp (e.tension, -1.0f, 1.0f);
            p.type = e.type;
            p.dx = x - previous;
            previous = x;
            points.push_back (p);
        }
        for (int attempt = 0; attempt < 3 && points.size() > 1; ++attempt)
        {
            double sum = 0.0;
            for (const auto& p : points)
                sum += p.dx;
            if (sum == barBeats)
                break;
            points.back().dx = std::max (0.0, barBeats - sum + points.back().dx);
        }
    }
    normalizePoints (points);
    prepareCurves (points);
    neutral = isNeutral (points);
}

void initState (State& state)
{
    state.version = 8;
    state.header = { 0, 0, 256, 256, 1765, 5000, 0, 0, 65536 };
    state.options = {};
    state.options[6] = state.options[7] = state.options[8] = 1;
    for (auto& slot : state.slots)
    {
        slot = Slot {};
        slot.setPoints ({});
    }
}

std::vector<EditPoint> editPoints (const Slot& slot)
{
    std::vector<EditPoint> out;
    out.reserve (slot.points.size());
    double x = 0.0;
    for (const auto& p : slot.points)
    {
        x += p.dx;
        out.push_back ({ std::clamp (x, 0.0, barBeats), p.value, p.tension, p.type });
    }
    return out;
}

int insertPoint (std::vector<EditPoint>& points, double x, float value, std::uint8_t type, float tension)
{
    x = std::clamp (std::isnan (x) ? 0.0 : x, 0.0, barBeats);
    value = std::isnan (value) ? 1.0f : std::clamp (value, 0.0f, 1.0f);
    int index = (int) points.size();
    if (points.size() >= 2)
    {
        index = (int) points.size() - 1;
        for (int i = 1; i < (int) points.size() - 1; ++i)
            if (points[(size_t) i].x > x)
            {
                index = i;
                break;
            }
    }
    points.insert (points.begin() + index, EditPoint { x, value, tension, type });
    return index;
}

bool removePoint (std::vector<EditPoint>& points, int index)
{
    if (points.size() <= 2 || index <= 0 || index >= (int) points.size() - 1)
        return false;
    points.erase (points.begin() + index);
    return true;
}

void movePoint (std::vector<EditPoint>& points, int index, double x, float value)
{
    if (index < 0 || index >= (int) points.size())
        return;
    auto& p = points[(size_t) index];
    p.value = std::isnan (value) ? p.value : std::clamp (value, 0.0f, 1.0f);
    if (index == 0 || index == (int) points.size() - 1 || std::isnan (x))
        return;
    const double lo = points[(size_t) index - 1].x;
    const double hi = points[(size_t) index + 1].x;
    p.x = std::max (lo, std::min (x, hi)); // the left neighbour wins when they cross
}

float valueAt (const Slot& slot, double beats) noexcept
{
    if (slot.points.empty())
        return 1.0f;
    Cursor cursor;
    cursor.start (slot.points);
    const double x = std::isnan (beats) ? 0.0 : std::clamp (beats, 0.0, barBeats);
    return (float) cursor.advanceBeats (slot.points, x);
}

std::vector<float> renderSlot (const Slot& slot, int n)
{
    if (n <= 0)
        return {};
    std::vector<float> out ((size_t) n, 1.0f);
    if (slot.points.empty())
        return out;
    for (int i = 0; i < n; ++i)
        out[(size_t) i] = valueAt (slot, (double) i * barBeats / (double) n);
    return out;
}

double gridStep (int setting) noexcept
{
    static const double steps[] = { 1.0 / 16.0, 1.0 / 12.0, 1.0 / 8.0, 1.0 / 6.0, 1.0 / 4.0, 1.0 / 3.0 };
    return setting >= 1 && setting <= 6 ? steps[setting - 1] : 0.0;
}
} // namespace kelv::gozobeat
