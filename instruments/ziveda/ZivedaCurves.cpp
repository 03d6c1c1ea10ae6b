#include "instruments/ziveda/ZivedaCurves.h"

#include <algorithm>
#include <cmath>

namespace kelv::ziveda
{
namespace
{
// exp (x * this) is 1000001 to the power x.
constexpr double millionLog = 13.815511557963774;
constexpr double twoPiF32 = 6.2831854820251465;
constexpr double halfPiF32 = 1.5707963705062866;

double f32 (double v) noexcept { return (double) (float) v; }

int signOf (double v) noexcept { return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0); }

void computeCoefficients (CurveStatePoint& p)
{
    const double t = p.tension;
    const auto type = p.type;
    if (type == 0 || type == 1)
    {
        const double k = f32 (std::exp (f32 (std::abs (t)) * millionLog) - 1.0) * signOf (t);
        p.curvature = k;
        if (k != 0.0)
        {
            p.inverseCurvature = f32 (1.0 / std::abs (k));
            p.logCurvature = f32 (std::log (std::abs (k) + 1.0));
        }
    }
    else if (type >= 3 && type <= 6)
    {
        const double s = t >= 0.0 ? 1.0 : -1.0;
        const double q = std::nearbyint ((std::exp (f32 (1.0 - 0.6 * std::abs (t)) * millionLog) - 1.0) * 0.001);
        const double qq = (type == 3 && t >= 0.0) ? q + 1.0 : q;
        if (type == 5)
        {
            p.steps = 2.0 * qq + 2.0;
            p.stepScale = twoPiF32;
            p.stepOffset = s * 0.5;
        }
        else if (type == 4)
        {
            p.steps = qq + 1.0;
            p.stepScale = f32 (1.0 / (qq + 1.0));
        }
        else if (type == 3)
        {
            p.steps = qq + 1.0;
            p.stepScale = f32 (1.0 / ((qq + 1.0) - s));
            p.stepOffset = s * 0.5;
        }
        else
        {
            p.steps = f32 (qq + 0.5);
            p.stepScale = twoPiF32;
            if (qq == 0.0 && p.sign == 1)
                p.sign = 2;
        }
    }
    else if (type == 7 || type == 8)
    {
        p.steps = t;
    }
    else if (type == 9)
    {
        p.steps = std::abs (t);
    }

    if (t == 0.0 && (type == 0 || type == 1 || type == 7 || type == 10 || type == 11 || type == 12 || type == 14))
        p.sign = 2;
}

void computeVariationWeights (CurveState& c)
{
    auto& pts = c.points;
    const int n = (int) pts.size();
    const int a = std::max (c.attackEnd, 0);
    const int e = c.sustainEnd >= 0 ? c.sustainEnd : n - 1;
    const int f = c.loopStart >= 0 ? c.loopStart : e;
    auto sum = [&] (int from, int to) {
        double s = 0.0;
        for (int k = std::max (from, 0); k <= std::min (to, n - 1); ++k)
            s += pts[(size_t) k].duration;
        return s;
    };
    constexpr double floorDivisor = 1.0 / 65536.0;
    const double t1 = sum (0, a), t2 = sum (a + 1, f), t3 = sum (e + 1, n - 1);
    const double d1 = std::max (t1, floorDivisor), d2 = std::max (t2, floorDivisor), d3 = std::max (t3, floorDivisor);
    double h = t1;
    for (int k = 0; k < n; ++k)
    {
        auto& p = pts[(size_t) k];
        double weight;
        if (k < a)
        {
            h -= p.duration;
            weight = h / d1;
        }
        else if (k == a)
        {
            weight = 0.0;
            h = 0.0;
        }
        else if (k <= e)
        {
            h += p.duration;
            weight = k <= f ? h / d2 : 1.0;
            if (k == e)
                h = t3;
        }
        else
        {
            h -= p.duration;
            weight = (c.flags & 0x80) != 0 ? 1.0 : h / d3;
        }
        p.variationWeight = f32 (weight);
    }
}

double sumDurations (const CurveState& c, int last) noexcept
{
    double s = 0.0;
    for (int k = 0; k <= last && k < (int) c.points.size(); ++k)
        s += c.points[(size_t) k].duration;
    return s;
}

bool isNeutralMapping (const Curve& curve, double level) noexcept
{
    if (curve.points.empty())
        return false;
    const double first = curve.points.front().value;
    for (const auto& p : curve.points)
        if (p.value != first)
            return false;
    return first == (level == 0.5 ? 0.5 : 1.0);
}

uint32_t roundTo32 (double v) noexcept { return (uint32_t) (int64_t) std::nearbyint (v); }

void buildPhaseBreakpoints (ArticulatorState& s, const Articulator& art) noexcept
{
    constexpr double cycle = 4294967296.0;
    const float width = (float) art.settingsB[3] / 128.0f;
    const double o = (double) (float) (art.settingsB[2] / 256.0);
    const bool narrow = width <= 1.0f / 128.0f;

    uint32_t g = 0xFFFFFFFFu;
    if (! narrow)
    {
        const float span = (1.0f - width) * (float) cycle;
        g = roundTo32 ((double) (span - 1.0f));
    }
    const double h = (f32 ((1.0f - width) * 0.5) - (1.0 - std::abs ((double) width)) * o) * cycle;
    const uint32_t b = g - 1u;
    const double jPrime = h > (double) b ? (double) b : (h < 1.0 ? 1.0 : h);
    const uint32_t j = roundTo32 (jPrime);
    uint32_t k = j;
    if (width < 1.0f / 128.0f)
    {
        k = roundTo32 (jPrime + (double) width * cycle);
        if (k < 2u)
            k = 1u;
    }
    s.riseEnd = j;
    s.riseLength = k;
    s.fallEnd = (int32_t) g;
    s.riseSlope = f32 (2.0 / (double) k);
    s.fallSlope = f32 (2.0 / (double) (uint32_t) (g - j));
    s.midPoint = (int32_t) (j + ((uint32_t) (g - j) >> 1) + 1u);
}

void buildArticulatorState (ArticulatorState& s, const Articulator& art, int section, int k)
{
    const bool isOperator = section < 6;
    const bool isFilter = section >= 6 && section < 9;
    const bool bipolar = k == 0 || k == 3 || (isOperator && k == 4) || (isFilter && k == 2);
    const double level = bipolar ? 0.5 : 0.0;

    s = ArticulatorState {};
    s.section = (uint32_t) section;
    s.index = (uint32_t) k;
    s.bipolar = bipolar ? 1 : 0;
    s.curveAFlag = (isOperator && k == 3) ? 0 : 1;
    s.headValue1 = art.head1;
    s.headValue2 = art.head2;

    buildCurveState (s.curves[0], art.curveA, level, s.curveAFlag != 0);
    buildCurveState (s.curves[1], art.curveB, 0.5, true);
    s.curves[1].clampUnit = s.curveAFlag;
    for (size_t j = 0; j < 6; ++j)
    {
        buildCurveState (s.curves[2 + j], art.mappingCurves[j], level, true);
        s.mappingNeutral[j] = isNeutralMapping (art.mappingCurves[j], level) ? 1 : 0;
    }

    const int v = art.settingsB[1];
    if (v != 0)
    {
        const double p = std::pow (21.0, std::abs (v) / 128.0);
        const double w = std::exp (f32 ((p - 1.0) * 0.05) * 41.446531658199575);
        s.bCurvature = f32 (w - 1.0) * signOf (v);
        if (s.bCurvature != 0.0)
        {
            s.bInverseCurvature = f32 (1.0 / std::abs (s.bCurvature));
            s.bLogCurvature = f32 (std::log (std::abs (s.bCurvature) + 1.0));
        }
    }
    s.bFlag2 = (art.curveB.flags & 4) != 0 ? 1 : 0;

    buildPhaseBreakpoints (s, art);

    for (size_t i = 0; i < 4; ++i)
        s.settingsA[i] = (uint32_t) art.settingsA[i];
    s.curveAFlags = (uint32_t) art.curveA.flags;
    s.curveBFlags = (uint32_t) art.curveB.flags;
    s.settingsB0 = (uint32_t) art.settingsB[0];
    s.midPointOffset = (int32_t) ((uint32_t) s.midPoint + (uint32_t) art.settingsB[4]);
    s.curveBActive = (art.curveB.enabled != 0 && ! art.curveB.points.empty()) ? 1 : 0;
    if (art.curveA.points.empty())
        s.curves[0].enabled = false;
}
} // namespace

void buildCurveState (CurveState& out, const Curve& curve, double level, bool clampUnit)
{
    out.flags = curve.flags;
    out.enabled = curve.enabled != 0;
    out.attackEnd = curve.markerA;
    out.loopStart = curve.markerB;
    out.sustainEnd = curve.markerC;
    out.level = level;
    out.clampUnit = clampUnit ? 1 : 0;
    out.emptyLoop = 0;
    out.points.clear();
    out.points.reserve (curve.points.size());
    for (const auto& p : curve.points)
    {
        CurveStatePoint s;
        s.duration = p.duration > 0.0 ? f32 (p.duration) : 0.0;
        s.value = f32 (p.value);
        s.tension = p.tension;
        s.type = p.type;
        s.byteB = p.byteB;
        out.points.push_back (s);
    }

    const int n = (int) out.points.size();
    out.holdIndex = out.sustainEnd >= 0 ? out.sustainEnd : (out.loopStart >= 0 ? n - 1 : out.sustainEnd);

    if (n > 0)
    {
        for (int i = 0; i < n; ++i)
        {
            auto& p = out.points[(size_t) i];
            p.sign = signOf (p.tension);
            if (i >= 1)
                computeCoefficients (p);
        }
        computeVariationWeights (out);
    }

    if (out.holdIndex >= 0 && out.loopStart >= 0)
        out.emptyLoop = (sumDurations (out, out.holdIndex) - sumDurations (out, out.loopStart)) <= 0.0 ? 1 : 0;
}

double CurveState::valueAt (double t) const noexcept
{
    const int n = (int) points.size();
    if (n == 0)
        return -level;
    const float lev = (float) level;
    double a = 0.0;
    for (int i = 1; i < n; ++i)
    {
        const double dur = points[(size_t) i].duration;
        if (dur > 0.0 && t < a + dur)
        {
            const float d = (float) points[(size_t) i - 1].value - lev;
            const float e = (float) points[(size_t) i].value - lev;
            const auto shape = (float) segmentShape (i, (t - a) / dur);
            return (double) (d + shape * (e - d));
        }
        a += dur;
    }
    return (double) ((float) points[(size_t) n - 1].value - lev);
}

double CurveState::segmentShape (int i, double x) const noexcept
{
    if (i < 0 || i >= (int) points.size())
        return x;
    const auto& p = points[(size_t) i];
    const double k = p.curvature, r = p.inverseCurvature, l = p.logCurvature;
    const double steps = p.steps, w = p.stepScale, o = p.stepOffset;
    const int g = p.sign;
    if (p.type >= 3 && p.type <= 9 && g == 2)
        return x;

    auto half = [&] (double b) {
        if (k > 0.0)
            return 1.0 - (std::exp ((1.0 - b) * l) - 1.0) * r;
        if (k < 0.0)
            return (std::exp (b * l) - 1.0) * r;
        return b;
    };

    switch (p.type)
    {
        case 0:
            return half (x);
        case 1:
            if (x < 0.5)
                return half (2.0 * x) / 2.0;
            return 1.0 - half (2.0 * (1.0 - x)) / 2.0;
        case 2:
            return 0.0;
        case 3:
            return std::nearbyint (x * steps - o) * w;
        case 4:
        {
            const double y = x * steps - 0.5;
            const double h = std::nearbyint (y - 0.5);
            const double z = 2.0 * (y - h) - 1.0;
            double lz;
            if (g < 0)
            {
                const double m = 1.0 - std::abs (z);
                lz = std::copysign (1.0 - m * m * m, z);
            }
            else
            {
                lz = z * z * z;
            }
            return (lz / 2.0 + h + 1.0) * w;
        }
        case 5:
        {
            const double v = std::fmod (std::nearbyint (x * steps - o), 2.0);
            return v != 0.0 ? 1.0 : 0.0;
        }
        case 6:
        {
            if (g < 0)
                return (std::sin ((x * steps + 0.75) * w) + 1.0) / 2.0;
            const double y = x * steps - 0.5;
            const double h = std::nearbyint (y - 0.5);
            return std::abs (2.0 * (y - h) - 1.0);
        }
        case 7:
        {
            const double a = g < 1 ? x : 1.0 - x;
            return x - (std::pow (a, 6.0) - a) * steps;
        }
        case 8:
        {
            if (x < 0.5)
            {
                const double b = 2.0 * x;
                const double u = g < 1 ? b : 1.0 - b;
                return (b - (std::pow (u, 6.0) - u) * steps) / 2.0;
            }
            const double d = 2.0 * (1.0 - x);
            const double u = g < 1 ? d : 1.0 - d;
            return 1.0 - (d - (std::pow (u, 6.0) - u) * steps) / 2.0;
        }
        case 9:
        {
            const double a = g < 1 ? 1.0 - std::cos (halfPiF32 * x) : std::sin (halfPiF32 * x);
            return x - (x - a) * steps;
        }
        default:
            return x;
    }
}

void buildArticulatorStates (Patch& patch)
{
    patch.activeArticulators.clear();
    for (int s = 0; s < 10; ++s)
    {
        const auto& section = patch.state.sections[(size_t) s];
        const int capacity = s < 6 ? 6 : (s < 9 ? 8 : 2);
        const int count = std::min ((int) section.articulators.size(), capacity);
        for (int k = 0; k < count; ++k)
        {
            const int index = Patch::articulatorIndex (s, k);
            auto& state = patch.articulatorStates[(size_t) index];
            buildArticulatorState (state, section.articulators[(size_t) k], s, k);
            if (state.curves[0].enabled || state.curveBActive != 0 || state.mappingNeutral[2] == 0
                || state.mappingNeutral[3] == 0)
                patch.activeArticulators.push_back (index);
        }
    }
}

void buildShaperTables (Patch& patch)
{
    for (int f = 0; f < Patch::filterCount; ++f)
    {
        const auto& section = patch.state.sections[(size_t) (6 + f)];
        const bool bipolar = section.shaperMode >= 1;
        const auto& block = section.filterBlock;
        const bool on = block.size() >= 44
                        && ((uint32_t) block[40] | ((uint32_t) block[41] << 8) | ((uint32_t) block[42] << 16)
                            | ((uint32_t) block[43] << 24))
                               != 0;
        patch.shaperBipolar[(size_t) f] = bipolar;
        patch.shaperOn[(size_t) f] = on;
        auto& table = patch.shaperTables[(size_t) f];
        table.clear();
        if (! on)
            continue;

        CurveState curve;
        buildCurveState (curve, section.shaperCurve, bipolar ? 0.5 : 0.0, true);
        const int n = bipolar ? 32768 : 16384;
        const float a = bipolar ? 65535.0f : 32767.0f;
        const float step = 1.0f / (float) (n - 1);
        table.resize ((size_t) n + 1);
        for (int j = 0; j < n; ++j)
        {
            const double x = (double) ((float) j * step);
            const float v = (float) curve.valueAt (x) * a;
            table[(size_t) j] = std::clamp (std::nearbyint ((double) v), -32768.0, 32767.0);
        }
        table[(size_t) n] = table[(size_t) n - 1];
        patch.shaperLast[(size_t) f] = n - 1;
    }
}
} // namespace kelv::ziveda
