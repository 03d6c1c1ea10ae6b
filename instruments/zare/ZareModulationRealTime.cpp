// Audio thread: the envelope followers and LFOs of the voices.
#include "instruments/zare/ZareModulation.h"

#include <algorithm>
#include <cmath>

namespace kelv::zare
{
namespace
{
double pointValue (const EnvelopeFollower& e, int i) noexcept
{
    const auto& s = *e.shape;
    const double v = std::clamp (s.values[(size_t) i] + e.pointOffset * s.positions[(size_t) i], s.lowLimit, s.highLimit);
    return v - s.defaultValue;
}

double multiplierOf (const EnvelopeFollower& e) noexcept
{
    if (e.stage < 3)
        return e.multipliers[0];
    if (e.stage <= 5)
        return e.multipliers[1];
    return e.shape->sustainPoint >= 0 ? e.multipliers[3] : e.multipliers[1];
}

double cumulativeTime (const ZareShape& s, int point) noexcept
{
    double t = 0.0;
    for (int i = 0; i <= point && i < s.pointCount(); ++i)
        t += s.times[(size_t) i];
    return t;
}

/** Enters the segment that ends at point i (from point i - 1). */
void enterSegment (EnvelopeFollower& e, int i) noexcept
{
    e.point = i;
    e.startValue = pointValue (e, i - 1);
    e.delta = pointValue (e, i) - e.startValue;
    const double length = e.shape->times[(size_t) i] * multiplierOf (e);
    e.rate = length > 0.0 ? e.timeScale / length : 0.0;
}

double currentValue (const EnvelopeFollower& e) noexcept
{
    if (e.holding || e.delta == 0.0)
        return e.startValue + (e.holding ? e.delta : 0.0);
    return e.startValue + e.delta * e.shape->segmentValue (e.point, std::min (e.position, 1.0));
}
} // namespace

void initEnvelope (EnvelopeFollower& e, const ZareShape& shape, double twoBlockSeconds, double beatsPerBlock, const std::int32_t words[4]) noexcept
{
    e = EnvelopeFollower {};
    e.shape = &shape;
    e.timeScale = (shape.flags & 1) != 0 ? beatsPerBlock : twoBlockSeconds;
    for (int i = 0; i < 4; ++i)
        e.multipliers[i] = words[i] / 128.0;
    if (shape.enabled == 0 || shape.pointCount() == 0)
    {
        e.stage = 9;
        e.value = 0.0;
        e.holding = true;
        return;
    }
    e.stage = shape.decayPoint >= 0 ? 1 : -1;
    e.point = 0;
    e.sustainOffset = shape.sustainPoint >= 0 ? e.multipliers[2] : 0.0;
    e.startValue = pointValue (e, 0);
    e.delta = 0.0;
    const double length = shape.times[0] * e.multipliers[0];
    if (length > 0.0)
    {
        e.position = 0.0;
        e.rate = e.timeScale / length;
    }
    else
    {
        e.position = 1.0;
        e.rate = 1.0;
    }
    e.loopInvalid = shape.loopStart < 0 || shape.endPoint < 0 || cumulativeTime (shape, shape.loopStart) >= cumulativeTime (shape, shape.endPoint);
    e.value = e.startValue;
}

double stepEnvelope (EnvelopeFollower& e, double s) noexcept
{
    if (e.stage == 9 || e.holding)
        return e.value;
    const auto& shape = *e.shape;
    const int n = shape.pointCount();
    e.position += e.rate * s;
    while (e.position >= 1.0)
    {
        const double leftover = e.rate > 0.0 ? (e.position - 1.0) / e.rate : 0.0;
        const int reached = e.point;
        if (reached == 1 && e.firstSegmentLeftover < 0.0)
            e.firstSegmentLeftover = leftover;
        if (reached == shape.decayPoint && (e.stage == 1 || e.stage == 2 || e.stage == -1))
        {
            e.stage = 3;
            e.pointOffset = e.sustainOffset;
        }
        int next = reached + 1;
        if (reached == shape.endPoint && e.stage < 6)
        {
            if (! e.loopInvalid)
            {
                e.stage = 4;
                next = shape.loopStart + 1;
            }
            else
            {
                e.startValue = pointValue (e, reached);
                e.delta = 0.0;
                e.position = 1.0;
                e.holding = true;
                e.value = e.startValue;
                return e.value;
            }
        }
        if (next >= n)
        {
            e.startValue = pointValue (e, n - 1);
            e.delta = 0.0;
            e.position = 1.0;
            e.stage = 9;
            e.value = e.startValue;
            return e.value;
        }
        enterSegment (e, next);
        if (e.rate <= 0.0)
        {
            e.position = 1.0;
            continue;
        }
        e.position = leftover * e.rate;
    }
    e.value = currentValue (e);
    return e.value;
}

void releaseEnvelope (EnvelopeFollower& e) noexcept
{
    if (e.stage > 5 || e.shape == nullptr || e.shape->enabled == 0)
        return;
    const auto& shape = *e.shape;
    e.stage = 6;
    e.holding = false;
    const int sp = shape.sustainPoint;
    if (sp >= 0 && sp < shape.pointCount())
    {
        const double pos = shape.positions[(size_t) sp];
        if (pos != 0.0)
            e.pointOffset = (e.value + shape.defaultValue - shape.values[(size_t) sp]) / pos;
        e.point = sp;
        e.startValue = e.value;
        e.delta = 0.0;
        e.position = 1.0;
        e.rate = 1.0;
    }
}

void placeEnvelope (EnvelopeFollower& e, double v) noexcept
{
    if (e.stage == 9 || e.shape == nullptr)
        return;
    // Still before the first point: enter the first segment now, so the next step starts from v
    // rather than from the first point's value.
    if (e.point == 0 && e.position >= 1.0 && e.shape->pointCount() > 1)
    {
        enterSegment (e, 1);
        e.position = e.rate > 0.0 ? 0.0 : 1.0;
    }
    e.startValue = v;
    e.value = v;
    e.delta = e.point >= 1 ? pointValue (e, e.point) - v : 0.0;
}

void initLfo (Lfo& l, const ZareShape& shape, double twoBlockSeconds, double beatsPerBlock, std::int32_t speed, std::int32_t tension,
              std::int32_t skew, std::int32_t pulse, std::int32_t startPhase) noexcept
{
    l = Lfo {};
    const std::int32_t words[4] = { 128, 128, 0, 128 };
    initEnvelope (l.amplitude, shape, twoBlockSeconds, beatsPerBlock, words);
    const double at = std::abs (tension) / 128.0;
    const double t = (tension > 0 ? 1.0 : tension < 0 ? -1.0 : 0.0) * (std::pow (10.0, 0.9 * (std::pow (21.0, at) - 1.0)) - 1.0);
    l.tension = (double) (float) t;
    if (l.tension != 0.0)
    {
        l.inverseTension = 1.0 / std::abs (l.tension);
        l.logTension = std::log (std::abs (l.tension) + 1.0);
    }
    l.bipolar = (shape.flags & 4) != 0;
    const double two32 = 4294967296.0;
    const double M = pulse / 128.0;
    const double h = M > 0.0 ? std::nearbyint ((1.0 - M) * two32 - 1.0) : two32 - 1.0;
    const double O = std::nearbyint (std::clamp (((1.0 - M) * 0.5 - (1.0 - std::abs (M)) * skew / 256.0) * two32, 1.0, std::max (1.0, h - 1.0)));
    const double g = M < 0.0 ? std::max (1.0, std::nearbyint (O + M * two32)) : O;
    l.highStart = (std::uint32_t) h;
    l.riseStart = (std::uint32_t) O;
    l.fallEnd = (std::uint32_t) g;
    l.fallSlope = 2.0 / g;
    l.riseSlope = h == O ? 0.0 : 2.0 / (h - O);
    l.increment = (shape.flags & 8) != 0 ? 0.0
                                         : std::nearbyint (std::min ((std::pow (10000.0, speed / 65536.0) - 1.0) * two32 / 625.0 * l.amplitude.timeScale, 805306368.0));
    l.phase = (std::uint32_t) startPhase + l.riseStart + (std::uint32_t) ((l.highStart - l.riseStart) / 2u) + 1u;
}

double stepLfo (Lfo& l, double s) noexcept
{
    const double amplitude = stepEnvelope (l.amplitude, s);
    const bool inFirst = l.amplitude.stage != 9 && l.amplitude.point <= 1 && ! l.amplitude.holding;
    if (inFirst)
        return l.output;
    if (l.amplitude.firstSegmentLeftover >= 0.0)
    {
        l.phase += (std::uint32_t) (std::int64_t) std::nearbyint (l.increment * std::min (l.amplitude.firstSegmentLeftover, s));
        l.amplitude.firstSegmentLeftover = -2.0; // used
    }
    else
        l.phase += (std::uint32_t) (std::int64_t) std::nearbyint (l.increment * s);

    const std::uint32_t p = l.phase;
    double raw;
    if (p > l.highStart)
        raw = 1.0;
    else if (p < l.fallEnd)
        raw = 1.0 - p * l.fallSlope;
    else if (p < l.riseStart)
        raw = -1.0;
    else
        raw = (p - (double) l.riseStart) * l.riseSlope - 1.0;

    double shaped = raw;
    if (l.tension != 0.0 && std::abs (raw) < 1.0)
    {
        const auto curve = [&] (double q) {
            return l.tension > 0.0 ? 1.0 - (std::exp ((1.0 - q) * l.logTension) - 1.0) * l.inverseTension
                                   : (std::exp (q * l.logTension) - 1.0) * l.inverseTension;
        };
        if (l.bipolar)
            shaped = 2.0 * curve ((raw + 1.0) / 2.0) - 1.0;
        else
            shaped = std::copysign (curve (std::abs (raw)), raw);
    }
    l.output = shaped * amplitude;
    return l.output;
}
} // namespace kelv::zare
