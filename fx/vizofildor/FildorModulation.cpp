#include "fx/vizofildor/FildorModulation.h"

#include <algorithm>
#include <cmath>

namespace kelv::fildor
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr float tiny = 0x1p-24f;

double expBase (double base, double x) noexcept { return std::exp (std::log (base) * x); }

int signOf (float t) noexcept { return t == 0.0f ? 0 : (std::signbit (t) ? -1 : 1); }

float roundEven (double x) noexcept { return (float) std::nearbyint (x); }

/** The exponential tension curve of shapes 0 and 1. */
float tensionCurve (const BuiltPoint& p, float x) noexcept
{
    if (p.curveAmount == 0.0f)
        return x;
    if (p.curveAmount > 0.0f)
        return 1.0f - p.curveInverse * (float) (std::exp ((double) p.curveLog * (1.0 - x)) - 1.0);
    return p.curveInverse * (float) (std::exp ((double) p.curveLog * x) - 1.0);
}

void deriveShape (std::vector<BuiltPoint>& pts, size_t i) noexcept
{
    auto& p = pts[i];
    const float t = p.tension;
    p.sign = signOf (t);
    const auto steps = [t] { return roundEven ((float) (expBase (1000001.0, 1.0 - std::abs (t) * 0.6) - 1.0) * 0.001); };
    switch (p.shape)
    {
        case 3:
        {
            const float n = steps();
            const float m = n + 1.0f - (t < 0.0f ? 1.0f : 0.0f);
            const float unit = t >= 0.0f ? 1.0f : -1.0f;
            p.c = 0.5f * unit;
            p.a = m + 1.0f;
            p.b = 1.0f / (m + 1.0f - unit);
            break;
        }
        case 4:
        {
            const float n = steps();
            p.a = n + 1.0f;
            p.b = 1.0f / (n + 1.0f);
            break;
        }
        case 5:
        {
            const float n = steps();
            p.c = 0.5f * (t >= 0.0f ? 1.0f : -1.0f);
            p.a = 2.0f * n + 2.0f;
            p.b = (float) (2.0 * pi);
            break;
        }
        case 6:
        {
            const float n = steps();
            p.a = n + 0.5f;
            p.b = (float) (2.0 * pi);
            if (n == 0.0f && p.sign == 1)
                p.sign = 2;
            break;
        }
        case 0:
        case 1:
        {
            const float v = (float) (expBase (1000001.0, std::abs (t)) - 1.0) * (float) signOf (t);
            p.curveAmount = v;
            if (v != 0.0f)
            {
                p.curveInverse = 1.0f / std::abs (v);
                p.curveLog = (float) std::log (std::abs ((double) v) + 1.0);
            }
            break;
        }
        case 7:
        case 8: p.a = t; break;
        case 9: p.a = std::abs (t); break;
        case 10:
        {
            const float length = std::max (p.length, tiny);
            const float v = p.value, prev = pts[i - 1].value;
            const bool prevSmooth = pts[i - 1].shape == 10;
            float u = prevSmooth ? pts[i - 1].length / length : 1.0f;
            const float pp = prevSmooth && i >= 2 ? pts[i - 2].value : prev;
            const bool nextSmooth = i + 1 < pts.size() && pts[i + 1].shape == 10;
            float w = nextSmooth ? pts[i + 1].length / length : 1.0f;
            const float nv = nextSmooth ? pts[i + 1].value : v;
            if (std::abs (v - prev) < tiny)
            {
                p.sign = 2;
                break;
            }
            u = std::max (u, tiny);
            w = std::max (w, tiny);
            const float z = ((nv - prev) / (v - prev) - 1.0f) / w;
            p.a = z > 0.0f ? ((2.0f * w + 1.0f) + (w + 2.0f)) * z / ((w + 2.0f) + (2.0f * w + 1.0f) * z) : 0.0f;
            const float y = -((pp - prev) / (v - prev)) / u;
            p.b = y > 0.0f ? ((u + 2.0f) + (2.0f * u + 1.0f)) * y / ((2.0f * u + 1.0f) * y + (u + 2.0f)) : 0.0f;
            p.c = 1.0f - std::abs (t);
            break;
        }
        case 11:
        case 12:
        {
            const float m = std::max (std::abs (t) * 0.9f, 0x1p-16f);
            const float v = 1.0f - (1.0f - m) * (1.0f - m) * (1.0f - m);
            const float w = (1.0f - v) / v;
            p.a = v;
            p.b = p.c = w;
            if (p.sign == 1)
            {
                p.b = -w;
                p.c = -w - 1.0f;
            }
            if (p.shape == 12)
            {
                p.b *= 0.5f;
                p.c *= 0.5f;
            }
            break;
        }
        default: break;
    }
    switch (p.shape)
    {
        case 0:
        case 1:
        case 7:
        case 8:
        case 9:
        case 11:
        case 12:
            if (t == 0.0f)
                p.sign = 2;
            break;
        default: break;
    }
}

double lengthSum (const BuiltCurve& c, int last) noexcept
{
    double sum = 0.0;
    for (int i = 0; i <= last && i < (int) c.points.size(); ++i)
        sum += c.points[(size_t) i].length;
    return sum;
}

float pointValue (const BuiltCurve& c, int i) noexcept { return (float) (c.points[(size_t) i].value - c.offset); }
} // namespace

BuiltCurve buildCurve (const Curve& curve, double offset, bool isStatic)
{
    BuiltCurve b;
    b.offset = offset;
    b.flags = curve.flags;
    b.enabled = curve.enabled;
    b.loopStart = isStatic ? -1 : curve.loopStart;
    b.loopEnd = isStatic ? -1 : curve.loopEnd;
    b.points.reserve (curve.points.size() + 2);
    for (const auto& p : curve.points)
        b.points.push_back ({ p.length, p.value, p.tension, p.shape });
    if (b.points.empty())
        b.points.push_back ({});
    if (isStatic)
    {
        if (b.points.front().length > 0.0f)
        {
            BuiltPoint lead;
            lead.value = b.points.front().value;
            b.points.insert (b.points.begin(), lead);
        }
        float sum = 0.0f;
        for (const auto& p : b.points)
            sum += p.length;
        if (sum > 0.0f)
        {
            const float factor = 1.0f / sum;
            if (factor != 1.0f)
                for (auto& p : b.points)
                    p.length *= factor;
        }
        else
        {
            BuiltPoint tail;
            tail.length = 1.0f;
            tail.value = b.points.back().value;
            b.points.push_back (tail);
        }
    }
    for (auto& p : b.points)
        if (! (p.length > 0.0f))
            p.length = 0.0f;
    for (size_t i = 1; i < b.points.size(); ++i)
        deriveShape (b.points, i);

    const int last = (int) b.points.size() - 1;
    b.loopEndEffective = b.loopEnd >= 0 ? std::min (b.loopEnd, last) : (b.loopStart >= 0 ? last : -1);
    if (b.loopStart > last)
        b.loopStart = -1;
    if (b.loopEndEffective >= 0 && b.loopStart >= 0)
        b.zeroLoop = lengthSum (b, b.loopEndEffective) - lengthSum (b, b.loopStart) <= 0.0;
    return b;
}

float segmentShape (const BuiltCurve& curve, int index, float x) noexcept
{
    if (index < 0 || index >= (int) curve.points.size())
        return 0.0f;
    const auto& p = curve.points[(size_t) index];
    if (p.sign == 2)
        return x;
    const int s = p.sign;
    switch (p.shape)
    {
        case 0: return tensionCurve (p, x);
        case 1: return x >= 0.5f ? 1.0f - tensionCurve (p, 2.0f * (1.0f - x)) * 0.5f : tensionCurve (p, 2.0f * x) * 0.5f;
        case 2: return 0.0f;
        case 3: return roundEven (x * p.a - p.c) * p.b;
        case 4:
        {
            const float r = x * p.a - 0.5f;
            const float k = roundEven (r - 0.5f);
            const float q = 2.0f * (r - k) - 1.0f;
            const float bent = s < 0 ? std::copysign (1.0f - (1.0f - std::abs (q)) * (1.0f - std::abs (q)) * (1.0f - std::abs (q)), q)
                                     : q * q * q;
            return (k + bent * 0.5f + 1.0f) * p.b;
        }
        case 5: return (float) ((long long) roundEven (x * p.a - p.c) & 1);
        case 6:
            if (s >= 0)
            {
                const float r = x * p.a - 0.5f;
                return std::abs (2.0f * (r - roundEven (r - 0.5f)) - 1.0f);
            }
            return (float) ((std::sin ((x * p.a + 0.75f) * p.b) + 1.0) * 0.5);
        case 7:
        {
            const float l = s > 0 ? 1.0f - x : x;
            return x - (std::pow (l, 6.0f) - l) * p.a;
        }
        case 8:
            if (x >= 0.5f)
            {
                const float m = 2.0f * (1.0f - x);
                const float o = s > 0 ? 1.0f - m : m;
                return 1.0f - (m - (std::pow (o, 6.0f) - o) * p.a) * 0.5f;
            }
            else
            {
                const float h = 2.0f * x;
                const float o = s > 0 ? 1.0f - h : h;
                return (h - (std::pow (o, 6.0f) - o) * p.a) * 0.5f;
            }
        case 9:
        {
            const float halfPi = 1.5707964f;
            const float g = s <= 0 ? 1.0f - std::cos (x * halfPi) : std::sin (x * halfPi);
            return x - (x - g) * p.a;
        }
        case 10:
            return ((x * (x - 1.0f) * (x - 1.0f) * p.b + x * x * (x - 1.0f) * p.a + (3.0f * x * x - 2.0f * x * x * x)) - x) * p.c + x;
        case 11: return s <= 0 ? p.b / (1.0f - p.a * x) - p.c : p.b / (1.0f - p.a * (1.0f - x)) - p.c;
        case 12:
            if (x >= 0.5f)
            {
                const float m = 2.0f * (1.0f - x);
                return s <= 0 ? 1.0f - p.b / (1.0f - p.a * m) + p.c : 1.0f - p.b / (1.0f - p.a * (1.0f - m)) + p.c;
            }
            return s <= 0 ? p.b / (1.0f - 2.0f * p.a * x) - p.c : p.b / (1.0f - p.a * (1.0f - 2.0f * x)) - p.c;
        default: return 0.0f;
    }
}

void CurvePlayer::start (const BuiltCurve& curve, double blocks) noexcept
{
    holdAtLoop = curve.zeroLoop;
    if (curve.enabled == 0 || curve.points.empty())
    {
        finished = true;
        segment = (int) curve.points.size();
        value = startValue = delta = 0.0f;
        phase = rate = 0.0;
        return;
    }
    finished = false;
    segment = 0;
    const float first = curve.points.front().length;
    if (first == 0.0f)
    {
        phase = 1.0;
        rate = 1.0;
    }
    else
    {
        phase = 0.0;
        rate = curve.timeScale / first;
    }
    startValue = value = pointValue (curve, 0);
    delta = 0.0f;
    if (blocks < 0.0)
    {
        rate = -1.0 / blocks;
        phase = 0.0;
        return;
    }
    double t = blocks * curve.timeScale;
    if (curve.loopStart >= 0 && curve.loopEndEffective >= 0)
    {
        const double s = lengthSum (curve, curve.loopStart), e = lengthSum (curve, curve.loopEndEffective);
        if (e - s > 0.0)
            t = s + (t - s) - std::trunc ((t - s) / (e - s)) * (e - s);
    }
    if (curve.timeScale != 0.0)
        advance (curve, t / curve.timeScale);
}

void CurvePlayer::advance (const BuiltCurve& curve, double dt) noexcept
{
    const int count = (int) curve.points.size();
    if (segment < 0 || segment >= count)
        return;
    double next = dt * rate + phase;
    // Every pass either leaves the loop or moves to another point; the bound only guards against
    // pathological curves of zero-length segments.
    for (int guard = 0; next >= 1.0 && guard < 4 * count + 16; ++guard)
    {
        const double rest = rate != 0.0 ? (next - 1.0) / rate : dt;
        const float previous = pointValue (curve, segment);
        bool hold = false;
        if (segment < curve.loopEndEffective || curve.loopEndEffective < 0 || finished)
        {
            if (segment == count - 1)
                finished = true;
            ++segment;
        }
        else if (curve.loopStart < 0)
            hold = true;
        else
        {
            segment = curve.loopStart + 1;
            hold = holdAtLoop;
        }
        if (segment >= count)
        {
            finished = true;
            segment = count;
            rate = phase = 0.0;
            startValue = value = pointValue (curve, count - 1);
            delta = 0.0f;
            return;
        }
        delta = pointValue (curve, segment) - previous;
        startValue = previous;
        if (hold)
        {
            rate = 0.0;
            next = 0.0;
        }
        else
        {
            const float length = curve.points[(size_t) segment].length;
            if (length > 0.0f)
            {
                rate = curve.timeScale / length;
                next = rest * rate;
            }
            else
            {
                rate = 1.0;
                next = rest + 1.0;
            }
        }
    }
    phase = next;
    value = delta == 0.0f ? startValue : startValue + segmentShape (curve, segment, (float) std::min (phase, 1.0)) * delta;
}

void renderCurve (const BuiltCurve& curve, float* values, int count, double step) noexcept
{
    if (count <= 0)
        return;
    BuiltCurve walk;
    walk.points = curve.points; // rendering happens while a state is loaded, never while processing
    walk.offset = curve.offset;
    walk.timeScale = 1.0;
    walk.enabled = 1;
    CurvePlayer player;
    player.start (walk, 0.0);
    values[0] = pointValue (walk, 0);
    for (int i = 1; i < count; ++i)
    {
        player.advance (walk, step);
        values[i] = player.value;
    }
}

LfoShape makeLfoShape (std::int32_t tension, std::int32_t skew, std::int32_t pulse, bool oneSided) noexcept
{
    LfoShape s;
    s.oneSided = oneSided;
    const double d = expBase (21.0, (float) (std::abs (tension) / 128.0f));
    const float y = (float) ((float) (d - 1.0) * 0.05);
    const float v = (float) (expBase (9.999999843067494e17, y) - 1.0) * (float) (tension == 0 ? 0 : (tension < 0 ? -1 : 1));
    s.tension = v;
    if (v != 0.0f)
    {
        s.tensionInverse = 1.0f / std::abs (v);
        s.tensionLog = (float) std::log (std::abs ((double) v) + 1.0);
    }
    const float g = (float) pulse / 128.0f;
    s.riseEnd = g > 1.0f / 128.0f ? (std::uint32_t) std::nearbyint ((1.0 - g) * 4294967296.0 - 1.0) : 0xFFFFFFFFu;
    double l = ((1.0 - g) / 2.0 - (1.0 - std::abs (g)) * skew / 256.0) * 4294967296.0;
    l = std::clamp (l, 1.0, (double) s.riseEnd - 1.0);
    s.riseStart = (std::uint32_t) std::nearbyint (l);
    s.fallEnd = s.riseStart;
    if (g < 1.0f / 128.0f)
        s.fallEnd = (std::uint32_t) std::max (1.0, std::nearbyint (l + g * 4294967296.0));
    s.fallSlope = 2.0f / (float) s.fallEnd;
    s.riseSlope = 2.0f / (float) (s.riseEnd - s.riseStart);
    s.midRise = s.riseStart + (s.riseEnd - s.riseStart) / 2 + 1;
    return s;
}

float LfoShape::valueAt (std::uint32_t p) const noexcept
{
    float f;
    if (p > riseEnd)
        return 1.0f;
    if (p < fallEnd)
        f = 1.0f - (float) p * fallSlope;
    else if (p < riseStart)
        return -1.0f;
    else
        f = (float) (p - riseStart) * riseSlope - 1.0f;
    auto bend = [this] (float u) {
        if (tension == 0.0f)
            return u;
        if (tension > 0.0f)
            return 1.0f - tensionInverse * (float) (std::exp ((double) tensionLog * (1.0 - u)) - 1.0);
        return tensionInverse * (float) (std::exp ((double) tensionLog * u) - 1.0);
    };
    if (oneSided)
        return 2.0f * bend ((f + 1.0f) * 0.5f) - 1.0f;
    return std::copysign (bend (std::abs (f)), f);
}

namespace
{
/** A mapping table, or nothing when the mapping leaves its target alone. */
std::vector<float> mappingTable (const Curve& curve, double offset)
{
    const auto built = buildCurve (curve, offset, true);
    const float neutral = offset == 0.5 ? 0.5f : 1.0f;
    bool flat = true;
    for (const auto& p : built.points)
        flat = flat && p.value == neutral;
    if (flat)
        return {};
    std::vector<float> table (1025);
    renderCurve (built, table.data(), 1025, 1.0 / 1024.0);
    return table;
}
} // namespace

void setupModulator (Modulator& mod, const Articulator& a, int target, int pattern)
{
    mod.additive = target == 0 || target == 2 || target == 3;
    mod.base = a.base;
    if (target != 2)
        mod.envDepth = a.depth;
    rebuildEnvelope (mod, a, pattern);
    mod.lfoAmp = buildCurve (a.lfoCurve, 0.5, false);
    mod.lfoOn = a.lfoCurve.enabled != 0;
    setLfoSettings (mod, a);
    mod.lfoStartPhase = a.lfoPhase;
    const double offset = mod.additive ? 0.5 : 0.0;
    mod.tableX = mappingTable (a.mapX, offset);
    mod.tableY = mappingTable (a.mapY, offset);
    mod.tableFollower = mappingTable (a.mapFollower, offset);
    mod.output = mod.base;
}

void rebuildEnvelope (Modulator& mod, const Articulator& a, int pattern)
{
    const auto& curve = a.patterns[(size_t) std::clamp (pattern, 1, 10) - 1];
    const double scale = mod.envelope.timeScale;
    mod.envelope = buildCurve (curve, mod.additive ? 0.5 : 0.0, false);
    mod.envelope.timeScale = scale;
    mod.envOn = curve.enabled != 0;
}

void setLfoSettings (Modulator& mod, const Articulator& a) noexcept
{
    mod.lfo = makeLfoShape (a.lfoTension, a.lfoSkew, a.lfoPulse, (a.lfoCurve.flags & 4u) != 0);
}

void updateTimeBase (Modulator& mod, const Articulator& a, double beatsPerBlock, double secondsPerBlock) noexcept
{
    mod.envelope.timeScale = (mod.envelope.flags & 1u) != 0 ? beatsPerBlock : 2.0 * secondsPerBlock;
    mod.lfoAmp.timeScale = (mod.lfoAmp.flags & 1u) != 0 ? beatsPerBlock : 2.0 * secondsPerBlock;
    const float s = (float) (a.lfoSpeed / 65536.0);
    const double step = std::min ((double) (float) (expBase (10001.0, s) - 1.0) * 6871947.6736 * mod.lfoAmp.timeScale, 805306368.0);
    mod.lfoStep = (double) (std::uint32_t) std::nearbyint (std::max (step, 0.0));
    mod.lfoStepUsed = (a.lfoCurve.flags & 8u) != 0 ? 0.0 : mod.lfoStep;
}

void syncModulator (Modulator& mod, double e, bool full) noexcept
{
    if (full)
    {
        if (mod.lfoOn)
            mod.lfoAmpPlayer.start (mod.lfoAmp, e);
        else
        {
            mod.lfoAmpPlayer.finished = true;
            mod.lfoAmpPlayer.segment = (int) mod.lfoAmp.points.size();
            mod.lfoAmpPlayer.value = 0.0f;
        }
        const auto shift = (std::int64_t) std::nearbyint (mod.lfoStep * e);
        mod.lfoPhase = mod.lfoStartPhase + mod.lfo.midRise + (std::uint32_t) shift;
    }
    mod.envPlayer.start (mod.envelope, e);
}

void stepModulator (Modulator& mod, int x, int y, int f) noexcept
{
    const bool add = mod.additive;
    auto combine = [add] (float v, float w) { return add ? v + w : v * w; };
    float v = mod.base;
    if (! mod.tableX.empty())
        v = combine (v, mod.tableX[(size_t) x]);
    if (! mod.tableY.empty())
        v = combine (v, mod.tableY[(size_t) y]);
    if (! mod.tableFollower.empty())
        v = combine (v, mod.tableFollower[(size_t) f] * mod.envDepth);
    if (mod.envOn)
    {
        mod.envPlayer.advance (mod.envelope, 1.0);
        v = combine (v, mod.envPlayer.value * mod.envDepth);
    }
    if (mod.lfoOn)
    {
        auto& player = mod.lfoAmpPlayer;
        auto inFirst = [&player] { return player.segment == 0 && ! player.finished && player.phase < 1.0; };
        double h = 1.0;
        if (inFirst())
            h = player.rate != 0.0 ? std::max (0.0, (player.phase - 1.0) / player.rate + 1.0) : 0.0;
        player.advance (mod.lfoAmp, 1.0);
        float m = mod.lfoValue;
        if (! inFirst())
        {
            mod.lfoPhase += (std::uint32_t) (std::int64_t) std::nearbyint (h * mod.lfoStepUsed);
            m = player.value * mod.lfo.valueAt (mod.lfoPhase);
            mod.lfoValue = m;
        }
        v = add ? v + m * mod.lfoDepth : v * (2.0f * m * mod.lfoDepth + 1.0f);
    }
    mod.output = v;
}
} // namespace kelv::fildor
