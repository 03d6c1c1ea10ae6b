#include "fx/xy/XyController.h"

#include "fx/EffectFactory.h"
#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kelv::xy
{
namespace
{
    constexpr int xyKind = 103, xyzKind = 104;
    constexpr int ticksPerBeat = 96;
    constexpr int maxTicks = 4096;

    float clamp01 (double v) { return (float) std::clamp (v, 0.0, 1.0); }

    int curveTypeOf (float value) noexcept
    {
        return std::isfinite (value) ? std::clamp ((int) std::lround (value * 12.0f), 0, 12) : 0;
    }

    class XyEffect : public Effect
    {
    public:
        explicit XyEffect (int k) : kind (k) {}

        void prepare (double rate) noexcept override { sampleRate = rate; }
        void reset() noexcept override { initialised = false; }

        void process (float*, float*, int numSamples, const float* params, double tempo) noexcept override
        {
            move (numSamples, params, tempo);
            const int n = axisCount (kind);
            for (int a = 0; a < n; ++a)
            {
                outputs[(size_t) a] = axisOutput (kind, params, a, position[(size_t) a]);
                shown[(size_t) a] = (float) position[(size_t) a];
            }
        }

        float readout (int index) const noexcept override
        {
            if (index >= 0 && index <= 2)
                return outputs[(size_t) index];
            if (index >= 4 && index <= 6)
                return shown[(size_t) index - 4];
            return index == 7 ? 1.0f : 0.0f;
        }

    private:
        void move (int numSamples, const float* params, double tempo) noexcept
        {
            const int n = axisCount (kind);
            if (! initialised)
            {
                for (int a = 0; a < n; ++a)
                    position[(size_t) a] = stage1[(size_t) a] = stage2[(size_t) a] = params[4 * a];
                velocity = { 0.0, 0.0, 0.0 };
                initialised = true;
                return;
            }
            const double seconds = numSamples / sampleRate;
            const double ticks = std::max (tempo, 10.0) * seconds / 60.0 * ticksPerBeat + tickCarry;
            const int count = (int) std::min (ticks, (double) maxTicks);
            tickCarry = ticks - std::floor (ticks);
            if (count <= 0)
                return;
            if (kind == xyKind)
                glide (count, params);
            else if (kind == xyzKind)
                smooth (count, params);
        }

        void glide (int ticks, const float* params) noexcept
        {
            const double gx = params[0], gy = params[4];
            const double speedRaw = params[8] * 1024.0 + 1024.0;
            const double maxStep = speedRaw >= 2047.5 ? 1.0 : (std::pow (1.0e8, speedRaw / 2304.0) - 1.0) * 1.0e-8 + 1.0e-4;
            const double accelRaw = params[9] * 768.0 + 256.0;
            const double inertia = accelRaw >= 1023.5 ? 0.0 : std::max (0.0, 1.0 - 0.001 * (std::pow (1001.0, accelRaw / 1024.0) - 1.0));
            const double push = maxStep * (1.0 - inertia);
            auto& px = position[0];
            auto& py = position[1];
            auto& vx = velocity[0];
            auto& vy = velocity[1];
            for (int t = 0; t < ticks; ++t)
            {
                const double dx = gx - px, dy = gy - py;
                const double dist = std::sqrt (dx * dx + dy * dy);
                if (dist < 1.0e-9 && std::abs (vx) + std::abs (vy) < 1.0e-9)
                {
                    px = gx;
                    py = gy;
                    vx = vy = 0.0;
                    return;
                }
                const double m = dist >= 0.3 ? inertia : inertia * (1.0 - 1.0e-10 * (std::pow (10.0, 10.0 * (1.0 - dist / 0.3)) - 1.0));
                const double step = std::min (dist, push);
                const double ux = dist > 0.0 ? dx / dist : 0.0, uy = dist > 0.0 ? dy / dist : 0.0;
                vx = m * vx + step * ux;
                vy = m * vy + step * uy;
                px = std::clamp (px + vx, 0.0, 1.0);
                py = std::clamp (py + vy, 0.0, 1.0);
            }
        }

        void smooth (int ticks, const float* params) noexcept
        {
            const double T = (std::pow (17.0, 1.0 - params[12]) - 1.0) * 24.0;
            const double order = params[13] * 4.0 + 1.0;
            const long d = std::lround (order + 0.49999);
            const long k = std::max (1L, std::min (d, 3L));
            const double f = order - (double) k + 1.0;
            const double s = std::sqrt (order);
            auto coefficient = [] (double t) { return t > 0.0 ? std::pow (0.01, 1.0 / t) : 0.0; };
            const double base = T / s;
            const double c1 = coefficient (k == 1 ? base * f : base);
            const double c2 = d <= 1 ? 0.0 : coefficient (k == 2 ? base * f : base);
            const double c3 = d <= 2 ? 0.0 : coefficient (k == 3 ? base * f : base);
            for (int a = 0; a < 3; ++a)
            {
                const double w = params[4 * a];
                auto& s1 = stage1[(size_t) a];
                auto& s2 = stage2[(size_t) a];
                auto& p = position[(size_t) a];
                if (T <= 0.0)
                {
                    s1 = s2 = p = w;
                    continue;
                }
                for (int t = 0; t < ticks; ++t)
                {
                    s1 = (s1 - w) * c1 + w;
                    s2 = (s2 - s1) * c2 + s1;
                    p = (p - s2) * c3 + s2;
                }
                if (std::abs (p - w) < 1.526e-6 && std::abs (s1 - w) < 1.526e-6)
                    s1 = s2 = p = w;
            }
        }

        int kind;
        double sampleRate = 44100.0;
        std::array<double, 3> position { 0.5, 0.5, 0.5 }, velocity {}, stage1 { 0.5, 0.5, 0.5 }, stage2 { 0.5, 0.5, 0.5 };
        double tickCarry = 0.0;
        bool initialised = false;
        std::array<float, 3> outputs {}, shown {};
    };

} // namespace

int axisCount (int kind) noexcept
{
    return kind == xyKind ? 2 : kind == xyzKind ? 3 : 0;
}

std::array<float, EffectSlot::numParams> defaultParams (int kind)
{
    std::array<float, EffectSlot::numParams> p {};
    const int n = axisCount (kind);
    if (n == 0)
        return p;
    for (int a = 0; a < n; ++a)
    {
        p[(size_t) (4 * a)] = 0.5f;
        p[(size_t) (4 * a + 2)] = 1.0f;
        p[(size_t) (4 * a + 3)] = 0.5f;
    }
    p[(size_t) (4 * n)] = 0.5f;
    p[(size_t) (4 * n + 1)] = 0.5f;
    return p;
}

const char* curveName (int type) noexcept
{
    static const char* const names[] = { "Single curve", "Double curve", "Hold", "Stairs", "Smooth stairs", "Pulse", "Wave",
                                         "Single curve 2", "Double curve 2", "Half sine", "Smooth", "Single curve 3", "Double curve 3" };
    return names[std::clamp (type, 0, 12)];
}

void PointCurve::setup (int newType, float tension) noexcept
{
    type = std::clamp (newType, 0, 12);
    const float t = std::isfinite (tension) ? std::clamp (tension, -1.0f, 1.0f) : 0.0f;
    mode = t > 0.0f ? 1 : t < 0.0f ? -1 : 0;
    const float sp = t >= 0.0f ? 1.0f : -1.0f;
    a = b = c = 0.0f;
    int steps = 0;
    if (type >= 3 && type <= 6)
    {
        const float e = (float) std::exp ((float) std::log (1.0e6) * (1.0f - 0.6f * std::abs (t)));
        steps = (int) std::nearbyint ((e - 1.0f) * 0.001f);
        if (type == 3 && t >= 0.0f)
            ++steps;
    }
    switch (type)
    {
        case 0:
        case 1:
        {
            a = t;
            const double g = std::pow (1.0e6, (double) std::abs (t)) - 1.0;
            b = g <= 0.0 ? 0.0f : (float) (1.0 / g);
            c = (float) std::log (g + 1.0);
            break;
        }
        case 11:
        case 12:
        {
            const float e = 1.0f - std::max (1.0f / 65536.0f, 0.9f * std::abs (t));
            const float l = 1.0f - e * e * e;
            a = l;
            const float k = (1.0f - l) / l;
            b = mode > 0 ? -k : k;
            c = mode > 0 ? -1.0f - k : k;
            if (type == 12)
            {
                b *= 0.5f;
                c *= 0.5f;
            }
            break;
        }
        case 7:
        case 8: a = t; break;
        case 9: a = std::abs (t); break;
        case 3:
            c = 0.5f * sp;
            a = (float) steps + 1.0f;
            b = 1.0f / (a - sp);
            break;
        case 4:
            a = (float) steps + 1.0f;
            b = 1.0f / a;
            break;
        case 5:
            c = 0.5f * sp;
            a = 2.0f * (float) steps + 2.0f;
            b = 6.2831853f;
            break;
        case 6:
            a = (float) steps + 0.5f;
            b = 6.2831853f;
            if (steps == 0 && t > 0.0f)
                mode = 2;
            break;
        case 2:
        case 10: mode = 2; break;
        default: break;
    }
    if (t == 0.0f && (type <= 1 || type == 7 || type == 8 || type == 9 || type == 11 || type == 12))
        mode = 2;
    if (type == 2)
        mode = 0;
}

double PointCurve::value (double x) const noexcept
{
    x = std::clamp (x, 0.0, 1.0);
    if (mode == 2 && type != 2)
        return x;
    auto single = [this] (double v)
    {
        if (a == 0.0f)
            return v;
        return a > 0.0f ? 1.0 - b * (std::exp (c * (1.0 - v)) - 1.0) : b * (std::exp (c * v) - 1.0);
    };
    auto single3 = [this] (double v)
    {
        const double u = mode > 0 ? 1.0 - v : v;
        return b / (1.0 - a * u) - c;
    };
    switch (type)
    {
        case 0: return single (x);
        case 1: return x < 0.5 ? 0.5 * single (2.0 * x) : 1.0 - 0.5 * single (2.0 * (1.0 - x));
        case 2: return 0.0;
        case 3: return b * std::nearbyint (x * a - c);
        case 4:
        {
            const double h = x * a - 0.5, l = std::nearbyint (h - 0.5), u = 2.0 * (h - l) - 1.0;
            const double g = mode < 0 ? (u < 0 ? -1.0 : u > 0 ? 1.0 : 0.0) * (1.0 - std::pow (1.0 - std::abs (u), 3.0)) : u * u * u;
            return b * (0.5 * g + l + 1.0);
        }
        case 5: return (double) (((long long) std::nearbyint (x * a - c)) & 1);
        case 6:
        {
            if (mode < 0)
                return (std::sin (b * (x * a + 0.75)) + 1.0) * 0.5;
            const double h = x * a - 0.5, l = std::nearbyint (h - 0.5);
            return std::abs (2.0 * (h - l) - 1.0);
        }
        case 7:
        {
            const double u = mode > 0 ? 1.0 - x : x;
            return x - a * (std::pow (u, 6.0) - u);
        }
        case 8:
        {
            if (x < 0.5)
            {
                const double v = 2.0 * x, u = mode > 0 ? 1.0 - v : v;
                return 0.5 * (v - a * (std::pow (u, 6.0) - u));
            }
            const double e = 2.0 * (1.0 - x), u = mode > 0 ? 1.0 - e : e;
            return 1.0 - 0.5 * (e - a * (std::pow (u, 6.0) - u));
        }
        case 9:
        {
            const double halfPi = (double) 1.5707963705062866f;
            const double h = mode > 0 ? std::sin (x * halfPi) : 1.0 - std::cos (x * halfPi);
            return x - a * (x - h);
        }
        case 10: return x;
        case 11: return single3 (x);
        case 12:
        {
            if (x < 0.5)
                return single3 (2.0 * x);
            const double e = 2.0 * (1.0 - x), w = mode > 0 ? 1.0 - e : e;
            return c + 1.0 - b / (1.0 - a * w);
        }
        default: return x;
    }
}

float axisOutput (int kind, const float* params, int axis, double position) noexcept
{
    const double x = std::clamp (position, 0.0, 1.0);
    const double lo = params[4 * axis + 1], hi = params[4 * axis + 2], tension = params[4 * axis + 3];
    double shape = x;
    if (kind == xyzKind)
    {
        PointCurve curve;
        curve.setup (curveTypeOf (params[14 + axis]), (float) (2.0 * tension - 1.0));
        shape = curve.value (x);
    }
    else
    {
        const double t = (tension - 0.5) * 256.0;
        const double A = std::min (std::abs (t), 128.0);
        if (A >= 0.5)
        {
            const double k = (std::pow (1001.0, A / 128.0) - 1.0) * 0.1;
            shape = t <= 0.0 ? (std::pow (1.0 + k, x) - 1.0) / k : 1.0 - (std::pow (1.0 + k, 1.0 - x) - 1.0) / k;
        }
    }
    return clamp01 (lo + (hi - lo) * shape);
}

std::string formatParam (int kind, int index, float value)
{
    char text[32];
    const int n = axisCount (kind);
    if (kind == xyzKind && index >= 14 && index <= 16)
        return curveName (curveTypeOf (value));
    if (index >= 0 && index < 4 * n && index % 4 == 3)
    {
        if (kind == xyzKind)
            std::snprintf (text, sizeof text, "%+d%%", (int) std::lroundf ((value - 0.5f) * 200.0f));
        else
            std::snprintf (text, sizeof text, "%+d", (int) std::lroundf ((value - 0.5f) * 256.0f));
        return text;
    }
    std::snprintf (text, sizeof text, "%.0f%%", (double) value * 100.0);
    return text;
}

std::optional<EffectSlot> slotFromDrState (const std::string& name, const std::vector<std::uint8_t>& st)
{
    if (name == "Rurodi X-Y Controller" && st.size() >= 44)
    {
        auto slot = initEffectSlot (EffectKind::xyController);
        slot.params = defaultParams (xyKind);
        for (int axis = 0; axis < 2; ++axis)
        {
            const size_t base = 4 + (size_t) axis * 16;
            for (int k = 0; k < 3; ++k)
                slot.params[(size_t) (4 * axis + k)] = clamp01 (drbytes::i32 (st, base + 4 * (size_t) k) / 65536.0);
            slot.params[(size_t) (4 * axis + 3)] = clamp01 (drbytes::i32 (st, base + 12) / 256.0 + 0.5);
        }
        slot.params[8] = clamp01 ((drbytes::i32 (st, 36) - 1024.0) / 1024.0);
        slot.params[9] = clamp01 ((drbytes::i32 (st, 40) - 256.0) / 768.0);
        return slot;
    }
    if (name == "Rurodi X-Y-Z Controller" && st.size() >= 48)
    {
        auto slot = initEffectSlot (EffectKind::xyzController);
        slot.params = defaultParams (xyzKind);
        for (int axis = 0; axis < 3; ++axis)
            slot.params[(size_t) (4 * axis)] = clamp01 (drbytes::i32 (st, 4 + 4 * (size_t) axis) / 65536.0);
        slot.params[12] = clamp01 (1.0 - drbytes::i32 (st, 40) / 4096.0);
        slot.params[13] = clamp01 ((drbytes::i32 (st, 28) / 1024.0 - 1.0) * 0.25);
        const size_t bases[] = { 152, 320, 488 };
        for (int axis = 0; axis < 3; ++axis)
        {
            const size_t base = bases[axis];
            if (st.size() < base + 72 || drbytes::i32 (st, base) < 2)
                continue;
            const double lo = drbytes::f64 (st, base + 12), hi = drbytes::f64 (st, base + 36);
            if (std::isfinite (lo) && std::isfinite (hi))
            {
                slot.params[(size_t) (4 * axis + 1)] = clamp01 (lo);
                slot.params[(size_t) (4 * axis + 2)] = clamp01 (hi);
            }
            const float tension = drbytes::f32 (st, base + 44);
            const int type = st[base + 48];
            if (std::isfinite (tension) && type < 13)
            {
                slot.params[(size_t) (4 * axis + 3)] = clamp01 (std::clamp (tension, -1.0f, 1.0f) * 0.5 + 0.5);
                slot.params[(size_t) (14 + axis)] = (float) type / 12.0f;
            }
        }
        return slot;
    }
    return std::nullopt;
}

std::unique_ptr<Effect> createXyEffect (int kind)
{
    if (axisCount (kind) == 0)
        return nullptr;
    return std::make_unique<XyEffect> (kind);
}
} // namespace kelv::xy
