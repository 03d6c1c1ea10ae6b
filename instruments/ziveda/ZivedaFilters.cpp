#include "instruments/ziveda/ZivedaFilters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelv::ziveda
{
namespace
{
constexpr double maxOmega = 2.849517146113191;
constexpr double tiny = 5.9604645e-08; // 2^-24
constexpr double runawayLevel = 1000.0; // 60 dB above full scale

double f32 (double v) noexcept { return (double) (float) v; }

int32_t slotOf (const std::vector<uint8_t>& block, int slot) noexcept
{
    const auto at = (size_t) slot * 4;
    if (block.size() < at + 4)
        return 0;
    return (int32_t) ((uint32_t) block[at] | ((uint32_t) block[at + 1] << 8) | ((uint32_t) block[at + 2] << 16)
                      | ((uint32_t) block[at + 3] << 24));
}

double mixScale (int32_t v) noexcept
{
    const double x = v / 128.0;
    return x != 1.0 ? (std::pow (11.0, x) - 1.0) / 10.0 : 1.0;
}

/** Maps a setting through base^x - 1, scaled; 0 when x is not positive. */
double expMap (double base, double x, double scale) noexcept { return x > 0.0 ? (std::pow (base, x) - 1.0) * scale : 0.0; }

/** Each stage below the last raises the normalised cutoff once more, so earlier stages open wider. */
double stageCutoff (const FilterSetup& setup, double nu, int stage) noexcept
{
    if (! setup.perStageCutoff || nu <= 0.0)
        return nu;
    const int stages = setup.stages();
    const double exponent = stages == 2 ? 0.5 : 0.75;
    return std::pow (nu, std::pow (exponent, stages - 1 - stage));
}

double qFor (double w) noexcept
{
    if (w <= 0.0)
        return 0.1;
    if (w >= 1.0)
        return 50.0;
    return (std::pow (2001.0, w) - 1.0) * 0.024950001388788223 + 0.1;
}

double moveToward (double current, double target, double step, double limit) noexcept
{
    const double s = std::clamp (step, -limit, limit);
    const double next = current + s;
    return (s > 0.0 && next > target) || (s < 0.0 && next < target) ? target : next;
}

double saturate (double y) noexcept
{
    const double a = std::abs (y);
    const double p = a * a + 3.0 * a + 6.0;
    return y * p / (a * p + 12.0);
}

void computeBiquads (FilterState& state, const FilterSetup& setup, double x, double w, double drive) noexcept
{
    const int type = setup.type;
    const bool several = setup.stages() > 1;
    double nu = 0.0, base = 0.0001;
    if (type == 3)
    {
        nu = expMap (1501.0, x, 0.0006646666442975402);
        base = 0.003;
    }
    else
    {
        nu = std::min (expMap (1501.0, x, 0.00039993334212340415), type == 6 ? 0.6001 : 1.0001);
    }

    BiquadResponse response = BiquadResponse::lowPass;
    switch (type)
    {
        case 4: response = BiquadResponse::bandPass; break;
        case 5: response = BiquadResponse::notch; break;
        case 6: response = BiquadResponse::highPass; break;
        case 7: response = BiquadResponse::allPass; break;
        case 8: response = BiquadResponse::lowShelf; break;
        case 9: response = BiquadResponse::peak; break;
        case 10: response = BiquadResponse::highShelf; break;
        default: break;
    }

    double q = qFor (w);
    if (several)
        q = std::pow (q, setup.power);
    double bandwidth = 12.0;
    if (w <= 0.0)
        bandwidth = 0.01;
    else if (w < 1.0)
        bandwidth = (std::pow (101.0, w) - 1.0) * 0.11989999562501907 + 0.01;
    const double rest = 1.0 - w;
    double slope = 1.0;
    if (rest <= 0.0)
        slope = 0.1;
    else if (rest < 1.0)
        slope = (std::pow (3.0, rest) - 1.0) * 0.45 + 0.1;
    double twoQ = 200.0;
    if (rest <= 0.0)
        twoQ = 0.2;
    else if (rest < 1.0)
        twoQ = ((std::pow (2001.0, rest) - 1.0) * 0.049949999898672104 + 0.1) * 2.0;
    double gain = std::max (drive, 0.0);
    if (several)
        gain = std::pow (gain, setup.power);

    for (int stage = 0; stage < setup.stages(); ++stage)
    {
        const double omega = std::clamp (setup.rateScale * 2.0 * std::numbers::pi * (base + stageCutoff (setup, nu, stage)), 0.0, maxOmega);
        const double sinW = std::sin (omega), cosW = std::cos (omega);
        double alpha = 0.0;
        switch (type)
        {
            case 4:
            case 5:
                alpha = sinW > 0.0 ? sinW * std::sinh (setup.bandwidthScale * bandwidth * omega / sinW) : 0.0;
                break;
            case 8:
            case 10:
                alpha = sinW * std::sqrt (gain) * std::sqrt (std::max ((gain + 1.0 / std::max (gain, 1e-12)) * (1.0 / slope - 1.0) + 2.0, 0.0));
                break;
            case 9:
                alpha = sinW / twoQ;
                break;
            default:
                alpha = sinW / (2.0 * q);
                break;
        }
        state.stages[(size_t) stage].biquad = biquadCoefficients (response, gain, alpha, sinW, cosW);
    }
}

void computeTwoPole (FilterState& state, const FilterSetup& setup, double x, double w, bool first) noexcept
{
    const double nu = x > 0.0 ? std::min (expMap (76.0, x, 0.01324), 1.6) : 0.0;
    double r = 50.0;
    if (w <= 0.0)
        r = 1.0;
    else if (w < 1.0)
        r = (std::pow (1001.0, w) - 1.0) * 0.049 + 1.0;
    if (setup.stages() > 1)
        r = std::pow (r, setup.power);
    for (int stage = 0; stage < setup.stages(); ++stage)
    {
        auto& s = state.stages[(size_t) stage];
        const double z = setup.rateScale * std::numbers::pi / 2.0 * (stageCutoff (setup, nu, stage) + 0.007);
        const double q = std::cos (std::min (z, 1.2566370614359172));
        s.kTarget = 2.0 - 2.0 * q;
        const double qm = q - 1.0;
        s.rTarget = qm != 0.0 ? std::max (1.0 + 1.41421354 * std::sqrt (-(qm * qm * qm)) / (qm * r), 0.1) : 0.1;
        if (first)
        {
            s.k = s.kTarget;
            s.r = s.rTarget;
        }
    }
}

void computeLadder (FilterState& state, const FilterSetup& setup, double x, double w, double drive) noexcept
{
    const double nu = x > 0.0 ? std::min (expMap (201.0, x, 0.01495), 3.0) : 0.0;
    const double d = (std::pow (251.0, drive) - 1.0) * 0.12;
    double g = 0.0;
    if (w > 0.0)
    {
        g = std::min (d, 1.0) * 0.6 + 1.9;
        if (w < 1.0)
            g *= w;
    }
    if (setup.stages() > 1)
        g = std::pow (g + 1.0, setup.power) - 1.0;
    for (int stage = 0; stage < setup.stages(); ++stage)
    {
        auto& s = state.stages[(size_t) stage];
        const double z = std::min (setup.rateScale * 0.5 * (stageCutoff (setup, nu, stage) + 0.01), 0.65);
        double coefficient = 1.0 - std::exp (-std::numbers::pi * z * (0.9988 - 0.649 * z + 0.4955 * z * z + 1.873 * z * z * z));
        double feedback = -(0.9968 + 1.8409 * z - 3.9364 * z * z) * g;
        if (d >= 0.001)
        {
            const double t = std::tanh (4.0 / d);
            if (setup.trackResonance)
                feedback *= t;
            s.outGain = (1.0 - feedback) / t * 0.5;
            s.inGain = 2.0 * d;
            coefficient /= d;
        }
        else
        {
            s.outGain = (1.0 - feedback) * 0.5;
            s.inGain = 0.0;
        }
        s.w = coefficient;
        s.feedback = feedback;
    }
}

void computeAllpass (FilterState& state, const FilterSetup& setup, double x, double w) noexcept
{
    double s = x > 0.0 ? (std::pow (151.0, x) - 1.0) * 0.006666 + 0.0001 : 0.0001;
    s = std::min (s * setup.rateScale, 1.0);
    double a = (1.0 - s) / (1.0 + s);
    if (a < tiny)
        a = 0.0;
    state.allpassCoefficient = a;
    if (w <= 0.0)
        state.allpassFeedback = 0.0;
    else if (w >= 1.0)
        state.allpassFeedback = 0.9;
    else
        state.allpassFeedback = std::log (10.0 * w + 1.0) / std::log (11.0) * 0.9;
}

void runStateVariable (FilterState& state, const FilterSetup& setup, float* samples, int n) noexcept
{
    const int stages = setup.stages();
    const bool several = stages > 1;
    std::array<double, 3> targets {};
    for (size_t j = 0; j < 3; ++j)
    {
        targets[j] = state.mixTargets[j];
        if (several)
            targets[j] = targets[j] > 0.0 ? std::pow (targets[j], setup.power) : 0.0;
        if (! state.mixInitialised)
            state.mixGains[j] = targets[j];
    }
    state.mixInitialised = true;
    const std::array<double, 3> mixSteps { (targets[0] - state.mixGains[0]) / n, (targets[1] - state.mixGains[1]) / n,
                                           (targets[2] - state.mixGains[2]) / n };

    const bool ramp = state.svfK != state.svfKTarget || state.svfDamping != state.svfDampingTarget;
    const double kStep = (state.svfKTarget - state.svfK) / n;
    const double dampingStep = (state.svfDampingTarget - state.svfDamping) / n;
    for (int i = 0; i < n; ++i)
    {
        double k = state.svfK, damping = state.svfDamping;
        if (ramp)
        {
            k = state.svfK += kStep;
            damping = state.svfDamping += dampingStep;
        }
        for (size_t j = 0; j < 3; ++j)
            state.mixGains[j] = moveToward (state.mixGains[j], targets[j], mixSteps[j], setup.maxSlope);
        const double track = (! ramp && setup.trackResonance && k > 0.0) ? setup.rateScale / k : 1.0;
        double x = samples[i];
        for (int stage = 0; stage < stages; ++stage)
        {
            auto& s = state.stages[(size_t) stage];
            const double w = (stage == 0 ? damping : 1.0) * track;
            s.low += s.band * k;
            const double high = x - (w * s.band + s.low);
            s.band += high * k;
            x = high * state.mixGains[2] + s.band * state.mixGains[1] + s.low * state.mixGains[0];
        }
        samples[i] = (float) x;
    }
    state.svfK = state.svfKTarget;
    state.svfDamping = state.svfDampingTarget;
}

void runTwoPole (FilterState& state, const FilterSetup& setup, float* samples, int n) noexcept
{
    const bool highPass = setup.type == 2;
    for (int stage = 0; stage < setup.stages(); ++stage)
    {
        auto& s = state.stages[(size_t) stage];
        const double kStep = (s.kTarget - s.k) / n, rStep = (s.rTarget - s.r) / n;
        for (int i = 0; i < n; ++i)
        {
            s.k = moveToward (s.k, s.kTarget, kStep, setup.maxSlope);
            s.r = moveToward (s.r, s.rTarget, rStep, setup.maxSlope);
            const double x = samples[i];
            const double d = (x - s.s) * s.k + s.v;
            s.s += d;
            s.v = s.r * d;
            samples[i] = (float) (highPass ? x - s.s : s.s);
        }
    }
}

void runBiquads (FilterState& state, const FilterSetup& setup, float* samples, int n) noexcept
{
    for (int stage = 0; stage < setup.stages(); ++stage)
    {
        auto& s = state.stages[(size_t) stage];
        const auto c = s.biquad;
        for (int i = 0; i < n; ++i)
        {
            const double x = samples[i];
            const double y = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
            s.x2 = s.x1;
            s.x1 = x;
            s.y2 = s.y1;
            s.y1 = y;
            samples[i] = (float) y;
        }
    }
}

void runLadder (FilterState& state, const FilterSetup& setup, float* samples, int n) noexcept
{
    for (int stage = 0; stage < setup.stages(); ++stage)
    {
        auto& s = state.stages[(size_t) stage];
        const double w = s.w, a = s.feedback, v = s.outGain, g = s.inGain;
        for (int i = 0; i < n; ++i)
        {
            const double x = samples[i];
            double next;
            if (g != 0.0)
            {
                const double in = saturate (g * (s.u * a + x));
                const double sp1 = saturate (g * s.p1), sp2 = saturate (g * s.p2), sp3 = saturate (g * s.p3);
                const double sp4 = saturate (g * s.p4);
                s.p1 += (in - sp1) * w;
                s.p2 += (sp1 - sp2) * w;
                s.p3 += (sp2 - sp3) * w;
                next = (sp3 - sp4) * w + s.p4;
            }
            else
            {
                const double p1 = s.p1, p2 = s.p2, p3 = s.p3;
                s.p1 += (s.u * a + x - p1) * w;
                s.p2 += (p1 - p2) * w;
                s.p3 += (p2 - p3) * w;
                next = (p3 - s.p4) * w + s.p4;
            }
            samples[i] = (float) ((s.p4 + next) * v);
            s.u = s.p4 + next;
            s.p4 = next;
        }
    }
}

void runAllpassChain (FilterState& state, const FilterSetup& setup, float* samples, int n) noexcept
{
    const int sections = std::min (2 * setup.allpassCount, FilterSetup::maxAllpassSections) & ~1;
    if (sections <= 0)
        return;
    const double a = state.allpassCoefficient, feedback = state.allpassFeedback;
    auto& q = state.allpassState;
    for (int i = 0; i < n; ++i)
    {
        double h = state.allpassMemory * feedback + samples[i];
        for (int p = 0; p < sections; p += 2)
        {
            const double t = q[(size_t) p] - h * a;
            q[(size_t) p] = h + t * a;
            h = q[(size_t) p + 1] - t * a;
            q[(size_t) p + 1] = t + h * a;
        }
        state.allpassMemory = h;
        samples[i] = (float) h;
    }
}
bool runaway (double v) noexcept { return ! (std::abs (v) <= runawayLevel); }

/** Coefficients that jump at segment boundaries can pump a resonant recursive stage without
    bound (each family is stable only while its settings hold still). A stage whose memory
    leaves +-runawayLevel, or turns non-finite, starts again from silence, and so does the
    segment's output, so that one wild setting never poisons the mix. */
void resetRunawayStages (FilterState& state, const FilterSetup& setup, float* samples, int n) noexcept
{
    bool reset = false;
    // The allpass chain counts its sections in the stage count but keeps them in its own state.
    const int stages = setup.type == 12 ? 0 : std::min (setup.stages(), FilterSetup::maxStages);
    for (int stage = 0; stage < stages; ++stage)
    {
        auto& s = state.stages[(size_t) stage];
        if (runaway (s.y1) || runaway (s.y2) || runaway (s.low) || runaway (s.band) || runaway (s.s) || runaway (s.v)
            || runaway (s.p1) || runaway (s.p2) || runaway (s.p3) || runaway (s.p4) || runaway (s.u))
        {
            const auto biquad = s.biquad;
            const double k = s.k, r = s.r, kTarget = s.kTarget, rTarget = s.rTarget;
            const double w = s.w, feedback = s.feedback, outGain = s.outGain, inGain = s.inGain;
            s = FilterStage {};
            s.biquad = biquad;
            s.k = k, s.r = r, s.kTarget = kTarget, s.rTarget = rTarget;
            s.w = w, s.feedback = feedback, s.outGain = outGain, s.inGain = inGain;
            reset = true;
        }
    }
    bool chainRunaway = runaway (state.allpassMemory);
    for (double q : state.allpassState)
        chainRunaway = chainRunaway || runaway (q);
    if (chainRunaway)
    {
        state.allpassMemory = 0.0;
        state.allpassState.fill (0.0);
        reset = true;
    }
    if (reset)
        std::fill (samples, samples + n, 0.0f);
}
} // namespace

FilterSetup makeFilterSetup (const Section& section, double osRate)
{
    FilterSetup setup;
    const auto& block = section.filterBlock;
    setup.type = block.size() >= 48 ? slotOf (block, 11) : 3;
    setup.order = std::clamp (section.values[0], 0, 5);
    setup.stagesMinusOne = setup.order - 1;
    setup.doubleRateAllowed = block.size() >= 1 ? block[0] : 0;
    setup.trackResonance = block.size() >= 2 ? block[1] : 0;
    setup.doubleRate = ((osRate <= 176399.0 && setup.doubleRateAllowed) || (osRate <= 88199.0 && setup.type == 11)) ? 1 : 0;
    setup.rateScale = f32 ((setup.doubleRate ? 0.5 : 1.0) * 44100.0 / osRate);
    setup.values = section.values;
    setup.maxSlope = 441.0 / osRate;

    if (setup.type == 12)
    {
        setup.allpassCount = setup.order + 5 * (setup.trackResonance ? 1 : 0);
    }
    else if (setup.type >= 0 && setup.type <= 11)
    {
        if (section.values[0] > 3)
        {
            setup.perStageCutoff = 1;
            setup.stagesMinusOne = setup.order - 3;
        }
        if (setup.order > 0)
        {
            const int stages = setup.stages();
            setup.power = setup.type == 11 ? f32 (1.0 / ((stages - 1) * 0.25 + 1.0)) : f32 (1.0 / stages);
        }
    }
    else
    {
        setup.stagesMinusOne = -1;
    }

    const double s = setup.type == 5 ? (setup.order > 0 ? 1.0 / setup.order : 0.0) : (double) setup.order;
    setup.bandwidthScale = f32 (s * 0.34657359027997264);
    setup.lpScale = mixScale (section.values[4]);
    setup.bpScale = mixScale (section.values[5]);
    setup.hpScale = mixScale (section.values[6]);

    if (setup.type == 0)
    {
        setup.svfTable.reserve (4096);
        const double divisor = setup.doubleRate ? 2.0 : 1.0;
        for (int k = 0; k < 4096; ++k)
        {
            const double v = (k / 2048.0 + 0.01) / 2.0;
            const double entry = f32 (2.0 * std::sin (std::asin (std::min (v, 1.0)) * 44100.0 / osRate / divisor));
            if (entry >= 1.175)
            {
                setup.svfTable.push_back (1.175);
                break;
            }
            setup.svfTable.push_back (entry);
        }
    }
    return setup;
}

BiquadCoefficients biquadCoefficients (BiquadResponse response, double a, double alphaTerm, double sinW, double cosW) noexcept
{
    (void) sinW;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
    const double alpha = alphaTerm;
    switch (response)
    {
        case BiquadResponse::lowPass:
            b0 = b2 = (1.0 - cosW) / 2.0;
            b1 = 1.0 - cosW;
            a0 = 1.0 + alpha, a1 = -2.0 * cosW, a2 = 1.0 - alpha;
            break;
        case BiquadResponse::bandPass:
            b0 = alpha, b1 = 0.0, b2 = -alpha;
            a0 = 1.0 + alpha, a1 = -2.0 * cosW, a2 = 1.0 - alpha;
            break;
        case BiquadResponse::notch:
            b0 = 1.0, b1 = -2.0 * cosW, b2 = 1.0;
            a0 = 1.0 + alpha, a1 = -2.0 * cosW, a2 = 1.0 - alpha;
            break;
        case BiquadResponse::highPass:
            b0 = b2 = (1.0 + cosW) / 2.0;
            b1 = -(1.0 + cosW);
            a0 = 1.0 + alpha, a1 = -2.0 * cosW, a2 = 1.0 - alpha;
            break;
        case BiquadResponse::allPass:
            b0 = 1.0 - alpha, b1 = -2.0 * cosW, b2 = 1.0 + alpha;
            a0 = 1.0 + alpha, a1 = -2.0 * cosW, a2 = 1.0 - alpha;
            break;
        case BiquadResponse::peak:
            b0 = 1.0 + alpha * a, b1 = -2.0 * cosW, b2 = 1.0 - alpha * a;
            a0 = 1.0 + alpha / a, a1 = -2.0 * cosW, a2 = 1.0 - alpha / a;
            break;
        case BiquadResponse::lowShelf:
            b0 = a * ((a + 1.0) - (a - 1.0) * cosW + alpha);
            b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * cosW);
            b2 = a * ((a + 1.0) - (a - 1.0) * cosW - alpha);
            a0 = (a + 1.0) + (a - 1.0) * cosW + alpha;
            a1 = -2.0 * ((a - 1.0) + (a + 1.0) * cosW);
            a2 = (a + 1.0) + (a - 1.0) * cosW - alpha;
            break;
        case BiquadResponse::highShelf:
            b0 = a * ((a + 1.0) + (a - 1.0) * cosW + alpha);
            b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cosW);
            b2 = a * ((a + 1.0) + (a - 1.0) * cosW - alpha);
            a0 = (a + 1.0) - (a - 1.0) * cosW + alpha;
            a1 = 2.0 * ((a - 1.0) - (a + 1.0) * cosW);
            a2 = (a + 1.0) - (a - 1.0) * cosW - alpha;
            break;
    }
    if (a0 == 0.0 || ! std::isfinite (a0))
        return {};
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

void setFilterParameters (FilterState& state, const FilterSetup& setup, double a2, double a3, double a4, double a5,
                          double a6) noexcept
{
    const int type = setup.type;
    const double x = a2 + setup.values[2] / 256.0;
    double w = a3 + setup.values[3] / 256.0;
    double drive = 0.0;
    if (type >= 8 && type <= 10)
        drive = (std::pow (2.0, 3.0 * a4 * setup.values[4] / 64.0) - 1.0) * 0.125 + 0.125;
    else if (type == 11)
        drive = a4 * setup.values[4] / 128.0;
    if (setup.trackResonance && type >= 1 && type <= 10)
        w = (x + 1.0) * w * 0.5;

    if (type == 0)
        state.mixTargets = { a4 * setup.lpScale, a5 * setup.bpScale, a6 * setup.hpScale };

    if (state.computed && x == state.cutoff && w == state.resonance && drive == state.drive)
        return;
    const bool first = ! state.computed;
    state.cutoff = x;
    state.resonance = w;
    state.drive = drive;
    state.computed = true;
    if (! setup.filters())
        return;

    if (type == 0)
    {
        const double nu = expMap (26.0, x, 0.0396);
        const auto last = (long) setup.svfTable.size() - 1;
        const long index = std::clamp (std::lround (2048.0 * nu), 0L, std::max (last, 0L));
        state.svfKTarget = last >= 0 ? setup.svfTable[(size_t) index] : 0.0;
        double damping = w <= 0.0 ? 1.0 : (w >= 1.0 ? 0.2 : 1.0 - 0.8 * w);
        if (setup.trackResonance)
            damping *= damping;
        state.svfDampingTarget = damping;
        if (first)
        {
            state.svfK = state.svfKTarget;
            state.svfDamping = damping;
        }
    }
    else if (type == 1 || type == 2)
        computeTwoPole (state, setup, x, w, first);
    else if (type >= 3 && type <= 10)
        computeBiquads (state, setup, x, w, drive);
    else if (type == 11)
        computeLadder (state, setup, x, w, drive);
    else if (type == 12)
        computeAllpass (state, setup, x, w);
}

void processFilterStages (FilterState& state, const FilterSetup& setup, float* samples, int n) noexcept
{
    if (! setup.filters() || n <= 0 || samples == nullptr)
        return;
    switch (setup.type)
    {
        case 0: runStateVariable (state, setup, samples, n); break;
        case 1:
        case 2: runTwoPole (state, setup, samples, n); break;
        case 11: runLadder (state, setup, samples, n); break;
        case 12: runAllpassChain (state, setup, samples, n); break;
        default: runBiquads (state, setup, samples, n); break;
    }
    resetRunawayStages (state, setup, samples, n);
}

void applyFilterShaper (FilterState& state, const FilterSetup& setup, const Patch& patch, int f, double a7, bool highQuality,
                        float* samples, int n) noexcept
{
    if (f < 0 || f >= Patch::filterCount || ! patch.shaperOn[(size_t) f] || n <= 0)
        return;
    const auto& table = patch.shaperTables[(size_t) f];
    const int last = patch.shaperLast[(size_t) f];
    if (last <= 0 || (int) table.size() < last + 1)
        return;
    const auto target = (float) std::clamp (a7 * setup.values[8] / 128.0, 0.0, 1.0);
    if (! state.shaperMixInitialised)
    {
        state.shaperMix = target;
        state.shaperMixInitialised = true;
    }
    const double step = (target - state.shaperMix) / (double) n;
    const double inputScale = setup.values[7] / 128.0;
    const bool bipolar = patch.shaperBipolar[(size_t) f];
    const bool interpolate = highQuality || patch.state.shaperInterpolation != 0;
    const double top = last;
    for (int i = 0; i < n; ++i)
    {
        auto mix = (float) moveToward (state.shaperMix, target, step, setup.maxSlope);
        if (std::abs (mix) < (float) tiny)
            mix = 0.0f;
        state.shaperMix = mix;
        const double x = samples[i];
        double pos = bipolar ? x * inputScale * top / 2.0 + top / 2.0 : std::abs (x) * inputScale * top;
        pos = std::clamp (std::isfinite (pos) ? pos : 0.0, 0.0, top);
        double entry;
        if (interpolate)
        {
            const auto k = (int) pos;
            const double frac = pos - k;
            entry = table[(size_t) k] + (table[(size_t) k + 1] - table[(size_t) k]) * frac;
        }
        else
        {
            entry = table[(size_t) std::lround (pos)];
        }
        double shaped = entry * (1.0 / 32768.0);
        if (! bipolar && x < 0.0)
            shaped = -shaped;
        samples[i] = (float) (mix * shaped + (1.0f - mix) * x);
    }
}
} // namespace kelv::ziveda

namespace kelv::ziveda
{
uint32_t initFilterState (FilterState& state, const StateFields& fields, int f, bool previousUnitEnabled, float inputVolume) noexcept
{
    state = FilterState {};
    if (f < 0 || f >= Patch::filterCount)
        return 0;
    const int row = 6 + f;
    uint32_t operators = 0;
    for (int j = 0; j < Patch::operatorCount; ++j)
        if (const auto cell = fields.fmCell (row, j); cell != 0 && state.inputCount < (int) state.inputSources.size())
        {
            state.inputSources[(size_t) state.inputCount] = j;
            state.inputAmounts[(size_t) state.inputCount] = matrixGain (cell);
            ++state.inputCount;
            operators |= 1u << j;
        }
    if (f >= 1 && previousUnitEnabled)
        if (const auto chain = fields.sections[(size_t) (5 + f)].values[9]; chain != 0)
        {
            state.inputSources[(size_t) state.inputCount] = 5 + f;
            state.inputAmounts[(size_t) state.inputCount] = matrixGain (chain);
            ++state.inputCount;
        }
    state.enabled = state.inputCount > 0 ? 1 : 0;
    state.outLevel = matrixGain (fields.fmCell (row, 8));
    state.fxLevel = matrixGain (fields.fmCell (row, 7));
    state.panOffset = (float) fields.fmCell (row, 6) / 512.0f;
    state.inputGain = inputVolume;
    return operators;
}

void renderFilterUnit (FilterState& state, const FilterSetup& setup, const Patch& patch, int f, const float* const* sources,
                       const FilterArticulators& a, bool highQuality, float* work, float* out, int len) noexcept
{
    if (len <= 0)
        return;
    std::fill (out, out + len, 0.0f);
    for (int input = 0; input < state.inputCount; ++input)
    {
        const float* source = sources[state.inputSources[(size_t) input]];
        const float amount = state.inputAmounts[(size_t) input];
        if (source != nullptr)
            for (int i = 0; i < len; ++i)
                out[i] += amount * source[i];
    }

    const auto target = (float) a[1];
    if (state.inputGain != target)
    {
        const double step = ((double) target - state.inputGain) / len;
        for (int i = 0; i < len; ++i)
        {
            auto gain = (float) moveToward (state.inputGain, target, step, setup.maxSlope);
            if (std::abs (gain) < (float) tiny)
                gain = 0.0f;
            state.inputGain = gain;
            out[i] *= gain;
        }
    }
    else if (state.inputGain != 1.0f)
    {
        for (int i = 0; i < len; ++i)
            out[i] *= state.inputGain;
    }

    setFilterParameters (state, setup, a[2], a[3], a[4], a[5], a[6]);
    if (setup.filters())
    {
        if (setup.doubleRate)
        {
            for (int i = 0; i < len; ++i)
                work[2 * i] = work[2 * i + 1] = out[i];
            processFilterStages (state, setup, work, 2 * len);
            for (int i = 0; i < len; ++i)
                out[i] = (work[2 * i] + work[2 * i + 1]) * 0.5f;
        }
        else
        {
            processFilterStages (state, setup, out, len);
        }
    }
    applyFilterShaper (state, setup, patch, f, a[7], highQuality, out, len);
}
} // namespace kelv::ziveda
