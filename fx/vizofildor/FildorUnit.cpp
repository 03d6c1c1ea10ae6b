#include "fx/vizofildor/FildorUnit.h"

#include <algorithm>
#include <cmath>

namespace kelv::fildor
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr double tiny = 0x1p-24;

double expBase (double base, double x) noexcept { return std::exp (std::log (base) * x); }

/** The power of the designs: 1 for a zero exponent, 0 for a zero base. */
double power (double a, double b) noexcept
{
    if (b == 0.0)
        return 1.0;
    if (a == 0.0 && b > 0.0)
        return 0.0;
    return std::pow (a, b);
}

enum Modulated
{
    panTarget, volumeTarget, cutoffTarget, resonanceTarget, lowTarget, bandTarget, highTarget, mixTarget
};

/** The second-order section of a subtype (bilinear designs), normalised by a0. */
void designBiquad (FilterStage& s, int kind, double w, double alpha, double gainA, double beta) noexcept
{
    const double cw = std::cos (w);
    s.kind = kind;
    if (kind >= 1 && kind <= 5)
    {
        const double e = 1.0 / (1.0 + alpha);
        s.a1 = -2.0 * cw * e;
        s.a2 = (1.0 - alpha) * e;
        switch (kind)
        {
            case 1:
                s.b1 = (1.0 - cw) * e;
                s.b0 = s.b2 = s.b1 / 2.0;
                break;
            case 2:
                s.b0 = alpha * e;
                s.b1 = 0.0;
                s.b2 = -alpha * e;
                break;
            case 3:
                s.b0 = s.b2 = e;
                s.b1 = s.a1;
                break;
            case 4:
                s.b1 = -(1.0 + cw) * e;
                s.b0 = s.b2 = -s.b1 / 2.0;
                break;
            default:
                s.b0 = s.a2;
                s.b1 = s.a1;
                s.b2 = 1.0;
                break;
        }
        return;
    }
    if (kind == 7)
    {
        const double e = 1.0 / (1.0 + alpha / gainA);
        s.a1 = s.b1 = -2.0 * cw * e;
        s.a2 = (1.0 - alpha / gainA) * e;
        s.b0 = (1.0 + alpha * gainA) * e;
        s.b2 = (1.0 - alpha * gainA) * e;
        return;
    }
    const double P = gainA + 1.0, M = gainA - 1.0;
    if (kind == 6)
    {
        const double a0 = P + M * cw + beta;
        s.a1 = -2.0 * (M + P * cw) / a0;
        s.a2 = (P + M * cw - beta) / a0;
        s.b0 = gainA * (P - M * cw + beta) / a0;
        s.b1 = 2.0 * gainA * (M - P * cw) / a0;
        s.b2 = gainA * (P - M * cw - beta) / a0;
    }
    else
    {
        const double a0 = P - M * cw + beta;
        s.a1 = 2.0 * (M - P * cw) / a0;
        s.a2 = (P - M * cw - beta) / a0;
        s.b0 = gainA * (P + M * cw + beta) / a0;
        s.b1 = -2.0 * gainA * (M + P * cw) / a0;
        s.b2 = gainA * (P + M * cw - beta) / a0;
    }
}

float ladderShape (float v) noexcept
{
    const float a = std::abs (v);
    return v * (a * (a + 3.0f) + 6.0f) / (a * (a * (a + 3.0f) + 6.0f) + 12.0f);
}

void flushStates (FilterStage& s, bool inclusive) noexcept
{
    for (auto& channel : s.state)
        for (auto& x : channel)
            if (inclusive ? std::abs (x) <= tiny : std::abs (x) < tiny)
                x = 0.0;
    for (auto& channel : s.ladder)
        for (auto& x : channel)
            if (std::abs (x) < (float) tiny)
                x = 0.0f;
}

/** The output matrix from pan and volume, each entry gliding over the control block. */
void retargetMatrix (UnitRuntime& u, int frames, float limit) noexcept
{
    const auto& mods = u.modulators;
    const double P = 2.0 * mods[panTarget].output + u.pan;
    const double V = (double) u.volume * mods[volumeTarget].output;
    double m[4] = { V, V, 0.0, 0.0 };
    if (V == 0.0)
        m[0] = m[1] = 0.0;
    else if (P != 0.0)
    {
        const double theta = (P + 1.0) * pi / 4.0;
        const double cl = std::sqrt (2.0) * V * std::cos (theta), cr = std::sqrt (2.0) * V * std::sin (theta);
        if (P <= 0.0)
        {
            const double A = 1.0 - cr / V;
            m[0] = cl * (1.0 - A / 2.0);
            m[2] = cl * A / 2.0;
            m[1] = cr;
            m[3] = 0.0;
        }
        else
        {
            const double D = 1.0 - cl / V;
            m[1] = cr * (1.0 - D / 2.0);
            m[3] = cr * D / 2.0;
            m[0] = cl;
            m[2] = 0.0;
        }
    }
    for (int k = 0; k < 4; ++k)
    {
        u.matrixTargets[(size_t) k] = (float) m[k];
        u.matrixGlides[(size_t) k].retarget ((float) m[k], frames, limit);
    }
}
} // namespace

void Glide::retarget (float target, int frames, float limit) noexcept
{
    start = current;
    const float d = target - start;
    step = 0.0f;
    if (d == 0.0f || frames <= 0)
        return;
    current = target;
    step = d / (float) frames;
    if (std::abs (step) > limit)
    {
        step = std::copysign (limit, d);
        current = start + step * (float) frames;
        if (std::abs (current) < (float) tiny)
        {
            current = 0.0f;
            step = -start / (float) frames;
        }
    }
}

void configureUnitFilter (UnitRuntime& u, const Unit& source, float rateScale, bool resetGlides) noexcept
{
    u.filterType = source.filterType;
    u.stagesSetting = source.stages;
    u.variant = source.variant;
    const int s = source.stages;
    u.spread = s >= 4;
    // Settings above 5 would ask for more stages than a unit holds: they keep the widest layout.
    u.lastStage = s <= 0 ? s - 1 : (s <= 3 ? s - 1 : std::min (s, 5) - 3);
    const float stages = (float) (u.lastStage + 1);
    u.stageExponent = u.filterType == 11 ? 1.0f / ((float) u.lastStage / 4.0f + 1.0f) : (stages > 0.0f ? 1.0f / stages : 1.0f);
    u.bandwidthScale = 0.34657359027997264f * (float) s;
    if (u.filterType == 5)
        u.bandwidthScale = s != 0 ? 0.34657359027997264f / (float) s : 0.0f;
    u.rateScale = rateScale;
    for (auto& st : u.stage)
    {
        for (auto& channel : st.state)
            std::fill (std::begin (channel), std::end (channel), 0.0);
        for (auto& channel : st.ladder)
            std::fill (std::begin (channel), std::end (channel), 0.0f);
    }
    if (resetGlides)
    {
        for (int i = 0; i < 4; ++i)
        {
            u.matrixGlides[(size_t) i].current = u.matrixGlides[(size_t) i].start = u.matrixTargets[(size_t) i];
            u.matrixGlides[(size_t) i].step = 0.0f;
        }
        for (auto& g : u.levelGlides)
            g = {};
        u.mixGlide = {};
    }
}

void applyUnitParams (UnitRuntime& u, const Unit& source, float masterVolume, float masterLfo, int soloUnit) noexcept
{
    const auto& p = source.param;
    u.cutoffBase = (float) p[1] / 256.0f;
    u.resonanceBase = (float) p[2] / 256.0f;
    u.lowLevel = volumeLaw ((float) p[3] / 128.0f);
    u.bandLevel = volumeLaw ((float) p[4] / 128.0f);
    u.highLevel = volumeLaw ((float) p[5] / 128.0f);
    u.param3 = p[3];
    u.drive = (float) p[6] / 128.0f;
    u.shaperMix = (float) p[7] / 128.0f;
    u.pan = (float) p[8] / 128.0f;
    u.volume = (soloUnit >= 0 && soloUnit != u.index) ? 0.0f : volumeLaw ((float) p[9] / 128.0f) * masterVolume;
    u.inputLevel = signedVolumeLaw ((float) p[10] / 128.0f);
    auto& cutoffMod = u.modulators[cutoffTarget];
    cutoffMod.envDepth = (float) p[0] / 128.0f;
    cutoffMod.lfoDepth = (float) p[0] / 128.0f * masterLfo;
}

void buildShaper (UnitRuntime& u, const Unit& source)
{
    u.shaperBipolar = source.shaperBipolar != 0;
    u.shaperTable.clear();
    if (! source.shaperOn)
        return;
    const int n = u.shaperBipolar ? 32768 : 16384;
    const auto curve = buildCurve (source.shaperCurve, u.shaperBipolar ? 0.5 : 0.0, true);
    std::vector<float> values ((size_t) n);
    renderCurve (curve, values.data(), n, 1.0 / (n - 1));
    u.shaperTable.assign ((size_t) n + 2, 0);
    const double scale = u.shaperBipolar ? 65535.0 : 32767.0;
    for (int i = 0; i < n; ++i)
        u.shaperTable[(size_t) i + 1] = (std::int16_t) std::clamp (std::lround (values[(size_t) i] * scale), -32768L, 32767L);
    u.shaperTable[0] = u.shaperTable[1];
    u.shaperTable[(size_t) n + 1] = u.shaperTable[(size_t) n];
    u.shaperLast = n - 1;
}

void designFilter (UnitRuntime& u) noexcept
{
    if (u.lastStage < 0)
        return;
    const int type = u.filterType;
    const double cut = u.cutoff;
    double r = u.resonance;
    if (u.variant && type >= 1 && type <= 10)
        r = r * (cut + 1.0) / 2.0;
    const double rho = u.rateScale;
    const bool several = u.lastStage > 0;
    const double exponent = u.stageExponent;
    auto spreadStep = [&u] (double f) { return u.spread ? power (f, u.lastStage == 1 ? 0.5 : 0.75) : f; };

    double f = 0.0;
    switch (type)
    {
        case 0: f = cut <= 0.0 ? 0.0 : (expBase (51.0, cut) - 1.0) * 0.0159; break;
        case 1:
        case 2: f = cut <= 0.0 ? 0.0 : std::min ((expBase (76.0, cut) - 1.0) * 0.01324, 1.6); break;
        case 3: f = cut <= 0.0 ? 0.0 : (expBase (1501.0, cut) - 1.0) * 0.0006646666442975402; break;
        case 11: f = cut <= 0.0 ? 0.0 : std::min ((expBase (201.0, cut) - 1.0) * 0.014949999749660492, 3.0); break;
        default:
            f = cut <= 0.0 ? 0.0 : std::min ((expBase (1501.0, cut) - 1.0) * 0.00039993334212340415, type == 6 ? 0.6001 : 1.0001);
            break;
    }

    if (type == 0)
    {
        double damping = r <= 0.0 ? 1.0 : (r < 1.0 ? 1.0 - 0.9 * r : 0.2);
        if (u.variant)
            damping *= damping;
        for (int s = u.lastStage; s >= 0; --s)
        {
            auto& st = u.stage[(size_t) s];
            st.k = (float) (2.0 * std::sin (std::min ((f + 0.005) * rho, 0.625)));
            st.damping = s == 0 ? (float) damping : 1.0f;
            f = spreadStep (f);
        }
        return;
    }
    if (type == 1 || type == 2)
    {
        double q = r <= 0.0 ? 1.0 : (r >= 1.0 ? 50.0 : (expBase (1001.0, r) - 1.0) * 0.049 + 1.0);
        if (several)
            q = power (q, exponent);
        for (int s = u.lastStage; s >= 0; --s)
        {
            auto& st = u.stage[(size_t) s];
            const double cs = std::cos (std::min ((f + 0.007) * rho * pi / 2.0, 1.2566370614359172));
            st.k = (float) (2.0 - 2.0 * cs);
            st.damping = (float) std::max (0.1, std::sqrt (2.0) * std::sqrt (std::pow (1.0 - cs, 3.0)) / ((cs - 1.0) * q) + 1.0);
            f = spreadStep (f);
        }
        return;
    }
    if (type == 11)
    {
        const double d = u.param3 / 128.0;
        const double D = (expBase (251.0, d) - 1.0) * 0.12;
        double k = r <= 0.0 ? 0.0 : (std::min (D, 1.0) * 0.6 + 1.9) * std::min (r, 1.0);
        if (several)
            k = power (k + 1.0, exponent) - 1.0;
        for (int s = u.lastStage; s >= 0; --s)
        {
            auto& st = u.stage[(size_t) s];
            const double x = std::min ((f + 0.01) * rho / 2.0, 0.65);
            const double G = 1.0 - std::exp (-pi * x * (0.9988 - 0.649 * x + 0.4955 * x * x + 1.873 * x * x * x));
            double feedback = -k * (0.9968 + 1.8409 * x - 3.9364 * x * x);
            if (D < 0.001)
            {
                st.g = G;
                st.driveScale = 0.0;
                st.k = (float) feedback;
                st.outGain = (float) ((1.0 - feedback) / 2.0);
            }
            else
            {
                st.driveScale = 2.0 * D;
                st.g = G / D;
                const double T = std::tanh (4.0 / D);
                if (u.variant)
                    feedback *= T;
                st.k = (float) feedback;
                st.outGain = (float) ((1.0 - feedback) / (2.0 * T));
            }
            f = spreadStep (f);
        }
        return;
    }

    // Types 3 to 10: second-order sections.
    const double extra = (type >= 8 && type <= 10) ? ((float) (std::pow (8.0, u.param3 / 64.0) - 1.0) * 0.125f + 0.125f) : 1.0;
    for (int s = u.lastStage; s >= 0; --s)
    {
        auto& st = u.stage[(size_t) s];
        const double w = std::clamp ((f + (type == 3 ? 0.003 : 0.0001)) * 2.0 * pi * rho, 0.0, 2.849517146113191);
        const double sw = std::sin (w);
        double alpha = 0.0, gainA = 1.0, beta = 0.0;
        switch (type)
        {
            case 3:
            case 6:
            case 7:
            {
                double Q = r <= 0.0 ? 0.1 : (r >= 1.0 ? 50.0 : (expBase (2001.0, r) - 1.0) * 0.024950001388788223 + 0.1);
                if (several)
                    Q = power (Q, exponent);
                alpha = sw * 0.5 / Q;
                break;
            }
            case 4:
            case 5:
            {
                const double B = r <= 0.0 ? 0.01 : (r >= 1.0 ? 12.0 : (expBase (101.0, r) - 1.0) * 0.11989999562501907 + 0.01);
                alpha = sw * std::sinh (u.bandwidthScale * B * w / sw);
                break;
            }
            case 8:
            case 10:
            {
                const double sl = 1.0 - r;
                const double slope = sl <= 0.0 ? 0.1 : (sl < 1.0 ? (expBase (3.0, sl) - 1.0) * 0.44999998807907104 + 0.1 : 1.0);
                gainA = several ? power (extra, exponent) : extra;
                beta = std::sqrt (gainA) * std::sqrt ((1.0 / slope - 1.0) * (1.0 / gainA + gainA) + 2.0) * sw;
                break;
            }
            default: // 9, peak
            {
                const double sl = 1.0 - r;
                const double Q = sl <= 0.0 ? 0.1 : (sl >= 1.0 ? 100.0 : (expBase (2001.0, sl) - 1.0) * 0.049949999898672104 + 0.1);
                gainA = several ? power (extra, exponent) : extra;
                alpha = sw / (2.0 * Q);
                break;
            }
        }
        designBiquad (st, type - 2, w, alpha, gainA, beta);
        f = spreadStep (f);
    }
}

void runUnit (UnitRuntime& u, float* x, int n, float* out, bool interpolateShaper, float limit, FollowerTap* tap, int offset,
              int blockLength) noexcept
{
    const auto& mods = u.modulators;
    const bool blockStart = offset == 0;
    if (blockStart)
    {
        u.cutoff = u.cutoffBase + mods[cutoffTarget].output;
        u.resonance = u.resonanceBase + mods[resonanceTarget].output;
        designFilter (u);
    }
    const int type = u.filterType;

    // 1. The filter stages.
    if (u.stagesSetting >= 0)
    {
        if (type == 0 && blockStart)
        {
            const float targets[3] = { u.lowLevel * mods[lowTarget].output, u.bandLevel * mods[bandTarget].output,
                                       u.highLevel * mods[highTarget].output };
            for (int i = 0; i < 3; ++i)
            {
                float t = targets[i];
                if (u.lastStage > 0)
                    t = t > 0.0f ? (float) std::pow ((double) t, (double) u.stageExponent) : 0.0f;
                u.levelGlides[(size_t) i].retarget (t, blockLength, limit);
            }
        }
        for (int s = 0; s <= u.lastStage; ++s)
        {
            auto& st = u.stage[(size_t) s];
            if (type <= 2 && blockStart)
            {
                st.kGlide.retarget (st.k, blockLength, limit);
                if (type != 0 || s == 0)
                    st.dampingGlide.retarget (st.damping, blockLength, limit);
            }
            for (int c = 0; c < 2; ++c)
            {
                double* z = st.state[c];
                float* lad = st.ladder[c];
                for (int i = 0; i < n; ++i)
                {
                    const int at = offset + i;
                    const double in = x[2 * i + c];
                    double y = in;
                    if (type == 0)
                    {
                        const double k = st.kGlide.at (at);
                        double damping = s == 0 ? st.dampingGlide.at (at) : 1.0;
                        if (u.variant)
                            damping = (s == 0 ? damping : 1.0) * u.rateScale / std::max ((double) st.k, k);
                        z[0] += k * z[1];
                        const double high = in - (z[0] + damping * z[1]);
                        z[1] += k * high;
                        y = z[0] * u.levelGlides[0].at (at) + z[1] * u.levelGlides[1].at (at) + high * u.levelGlides[2].at (at);
                    }
                    else if (type <= 2)
                    {
                        const double v = z[1] + st.kGlide.at (at) * (in - z[0]);
                        z[0] += v;
                        z[1] = st.dampingGlide.at (at) * v;
                        y = type == 1 ? z[0] : in - z[0];
                    }
                    else if (type <= 10)
                    {
                        y = st.b0 * in + st.b1 * z[0] + st.b2 * z[1] - st.a1 * z[2] - st.a2 * z[3];
                        z[1] = z[0];
                        z[0] = in;
                        z[3] = z[2];
                        z[2] = y;
                    }
                    else
                    {
                        const float M = (float) st.driveScale;
                        const float g = (float) st.g;
                        const float uIn = (float) in + st.k * lad[4];
                        float y4;
                        if (M != 0.0f)
                        {
                            const float t1 = ladderShape (M * lad[0]), t2 = ladderShape (M * lad[1]), t3 = ladderShape (M * lad[2]);
                            lad[0] += g * (ladderShape (M * uIn) - t1);
                            lad[1] += g * (t1 - t2);
                            lad[2] += g * (t2 - t3);
                            y4 = lad[3] + g * (t3 - ladderShape (M * lad[3]));
                        }
                        else
                        {
                            const float y1 = lad[0], y2 = lad[1], y3 = lad[2];
                            lad[0] += g * (uIn - y1);
                            lad[1] += g * (y1 - y2);
                            lad[2] += g * (y2 - y3);
                            y4 = lad[3] + g * (y3 - lad[3]);
                        }
                        lad[4] = lad[3] + y4;
                        y = st.outGain * lad[4];
                        lad[3] = y4;
                    }
                    x[2 * i + c] = (float) y;
                }
            }
            flushStates (st, type == 1 || type == 2);
        }
    }

    // 2. The wave shaper.
    if (! u.shaperTable.empty())
    {
        if (blockStart)
            u.mixGlide.retarget (std::clamp (mods[mixTarget].output * u.shaperMix, 0.0f, 1.0f), blockLength, limit);
        const auto* t = u.shaperTable.data();
        const int last = u.shaperLast;
        auto lookup = [&] (double p) -> double {
            if (std::isnan (p))
                p = 0.0;
            if (interpolateShaper)
            {
                const double whole = std::trunc (p);
                int i = (int) std::clamp (whole, -1.0, (double) last);
                const double phi = std::clamp (p - i, 0.0, 1.0);
                if (p >= last + 1.0)
                    return t[last + 1];
                if (p < -1.0)
                    return t[0];
                return t[i + 1] + phi * (t[i + 2] - t[i + 1]);
            }
            const int i = (int) std::clamp (std::nearbyint (p), 0.0, (double) last);
            return t[i + 1];
        };
        for (int i = 0; i < n; ++i)
        {
            const float m = u.mixGlide.at (offset + i);
            for (int c = 0; c < 2; ++c)
            {
                const double in = x[2 * i + c];
                double shaped;
                if (u.shaperBipolar)
                    shaped = lookup (last / 2.0 + in * u.drive * last / 2.0);
                else
                {
                    const double p = in * u.drive * last;
                    shaped = std::copysign (lookup (std::abs (p)), p);
                }
                x[2 * i + c] = (float) (in * (1.0 - m) + shaped / 32768.0 * m);
            }
        }
    }

    // 3. The follower tap.
    if (tap != nullptr)
        tap->feed (x, n);

    // 4. The output stage.
    if (blockStart)
        retargetMatrix (u, blockLength, limit);
    const auto& g = u.matrixGlides;
    bool flat = true;
    for (const auto& glide : g)
        flat = flat && glide.flat();
    const bool cross = ! (g[2].flat() && g[2].start == 0.0f && g[3].flat() && g[3].start == 0.0f);
    for (int i = 0; i < n; ++i)
    {
        const int at = offset + i;
        const float L = x[2 * i], R = x[2 * i + 1];
        const float m0 = flat ? g[0].start : g[0].at (at), m1 = flat ? g[1].start : g[1].at (at);
        out[2 * i] += L * m0;
        out[2 * i + 1] += R * m1;
        if (cross)
        {
            out[2 * i] += R * g[2].at (at);
            out[2 * i + 1] += L * g[3].at (at);
        }
    }
}
} // namespace kelv::fildor
