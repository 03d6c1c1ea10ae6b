#include "fx/drmap/VizoFildorConversion.h"

#include "fx/EffectSlotRules.h"
#include "fx/NativeParams.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr double pi = 3.14159265358979323846;

double clamp01 (double v) { return std::isnan (v) ? 0.0 : std::clamp (v, 0.0, 1.0); }
double qLaw (double q) { return std::clamp (std::log (std::max (q, 0.01) / 0.1) / std::log (180.0), 0.0, 1.0); }
double passLevel (int level) { return (std::pow (11.0, level / 128.0) - 1.0) / 10.0; }
double lfoPeriod (std::int32_t rate)
{
    const int r = std::clamp (rate, 1, 65536);
    return std::clamp (625.0 / (std::pow (10001.0, r / 65536.0) - 1.0) / 64.0, 0.0001, 1.0);
}

using Sink = std::function<void (std::int32_t source, std::int32_t parameter, std::vector<float> curve)>;

struct EnvelopePoint
{
    double time, value, shape;
};

/** Builds the point list of a volume envelope, expanding pulse segments. */
std::vector<EnvelopePoint> volumePoints (const VizoFildorUnit& u, std::vector<std::string>& warnings)
{
    std::vector<EnvelopePoint> out;
    double t = 0.0;
    double previous = 0.0;
    for (size_t i = 0; i < u.volumeEnvelope.size(); ++i)
    {
        const auto& p = u.volumeEnvelope[i];
        const double value = p.value * u.volumeEnvelopeAmount;
        const double shape = (p.tension + 1.0) / 2.0;
        if (i == 0)
        {
            out.push_back ({ 0.0, value, shape });
            previous = value;
            continue;
        }
        const double D = p.delta;
        if (p.curveType == 5)
        {
            const long n = std::lround ((std::pow (1000001.0, 1.0 - 0.6 * std::abs (p.tension)) - 1.0) * 0.001);
            if (2 * n + 2 > 22)
                warnings.push_back ("Vizo Fildor: pulse curve with too many cycles treated as simple");
            else
            {
                const int steps = (int) (2 * n + 2);
                const bool negative = p.tension < 0.0f;
                for (int s = 0; s < steps; ++s)
                {
                    const bool high = negative ? (s % 2 == 0) : (s % 2 == 1);
                    double level = high ? value : previous;
                    if (s == steps - 1)
                        level = negative ? previous : value;
                    const double start = t + D * s / steps;
                    out.push_back ({ start, level, 0.5 });
                    out.push_back ({ start + D / steps - 1e-6 * D, level, 0.5 });
                }
            }
        }
        else if (p.curveType != 0)
        {
            warnings.push_back ("Vizo Fildor: envelope curve of type " + std::to_string (p.curveType) + " treated as simple");
        }
        t += D;
        out.push_back ({ t, value, shape });
        previous = value;
    }
    return out;
}

void addRhythmPoints (EffectSlot& slot, const std::vector<EnvelopePoint>& points, double total)
{
    slot.params[0] = (float) std::min (total / 64.0, 1.0);
    slot.params[1] = (float) points.size() / 12.0f;
    for (size_t i = 0; i < points.size(); ++i)
    {
        slot.params[2 + 3 * i] = (float) clamp01 (points[i].time / total);
        slot.params[3 + 3 * i] = (float) clamp01 (points[i].value);
        slot.params[4 + 3 * i] = (float) clamp01 (points[i].shape);
    }
}

void addModulator (const std::function<double (double)>& mapping, EffectSlot modulator, bool isCutoff, const VizoFildorUnit& u,
                   double cutoff, double resonance, std::vector<EffectSlot>& chain, const Sink& sink)
{
    std::vector<float> curve;
    for (int k = 0; k <= 32; ++k)
    {
        const double y = clamp01 (mapping (k / 32.0));
        if (isCutoff)
            curve.push_back ((float) natives::freqToParam (fildorBand (u, y, resonance).frequency));
        else
            curve.push_back ((float) qLaw (fildorBand (u, cutoff, y).q));
    }
    sink ((std::int32_t) chain.size(), isCutoff ? 1 : 3, std::move (curve));
    chain.push_back (std::move (modulator));
}

void convertArticulator (const VizoFildorUnit& u, const VizoFildorArticulator& a, bool isCutoff, double amount, double cutoff,
                         double resonance, std::vector<EffectSlot>& chain, const Sink& sink, std::vector<std::string>& warnings)
{
    const bool lfo = a.lfoOn && a.lfoSecond && ! a.lfoThird;
    if ((! a.envelopeOn && ! a.lfoOn) || chain.empty() || chain[0].kind != toInt (EffectKind::peq))
        return;
    const double base = isCutoff ? cutoff : resonance;
    if (a.envelopeOn)
    {
        double total = 0.0;
        for (size_t i = 1; i < a.envelope.size(); ++i)
            total += a.envelope[i].delta;
        if (a.envelope.size() <= 12 && ! a.envelope.empty() && a.envelopeUsable && total > 1e-6)
        {
            auto slot = initEffectSlot (EffectKind::rhythmGain);
            std::vector<EnvelopePoint> points;
            double t = 0.0;
            for (size_t i = 0; i < a.envelope.size(); ++i)
            {
                if (i > 0)
                    t += a.envelope[i].delta;
                points.push_back ({ t, a.envelope[i].value, (a.envelope[i].tension + 1.0) / 2.0 });
            }
            addRhythmPoints (slot, points, total);
            slot.params[38] = 1.0f;
            addModulator ([base, amount] (double x) { return base + (x - 0.5) * amount; }, slot, isCutoff, u, cutoff, resonance, chain, sink);
        }
        else
        {
            warnings.push_back (std::string ("Vizo Fildor: ") + (isCutoff ? "cutoff" : "resonance") + " envelope outside the supported format");
        }
    }
    if (lfo)
    {
        auto slot = initEffectSlot (EffectKind::autoPan);
        slot.params[0] = (float) lfoPeriod (a.lfoRate);
        slot.params[2] = (float) (a.lfoPhase / 4294967296.0);
        slot.params[4] = 1.0f;
        const double depth = (double) a.lfoDepth * a.modulationScale;
        addModulator ([base, depth] (double x) { return base + (2.0 * x - 1.0) * depth; }, slot, isCutoff, u, cutoff, resonance, chain, sink);
    }
}

double masterFactor (const VizoFildorState& s) { return (std::pow (11.0, std::clamp (s.masterLevel, 0, 160) / 128.0) - 1.0) / 10.0; }

std::vector<EffectSlot> unitChain (const VizoFildorState& s, const VizoFildorUnit& u, const Sink& sink, std::vector<std::string>& warnings)
{
    std::vector<EffectSlot> chain;
    const double cutoff = std::clamp (u.cutoff, 0, 256) / 256.0;
    const double resonance = std::clamp (u.resonance, 0, 256) / 256.0;
    const auto band = fildorBand (u, cutoff, resonance);
    if (u.stages != 0 && ! band.supported)
        warnings.push_back ("Vizo Fildor: filter type " + std::to_string (u.filterType) + " has no equivalent");
    const double sl = u.signedLevel / 128.0;
    const double level = passLevel (u.level) * masterFactor (s) * std::abs ((std::pow (11.0, std::abs (sl)) - 1.0) / 10.0);
    chain.push_back (peqFromFildorBand (band, level));

    const float volumeLevel = std::isfinite (u.volumeLevel) ? std::clamp (u.volumeLevel, 0.0f, 4.0f) : 1.0f;
    bool curved = std::abs (volumeLevel - 1.0f) > 1e-6f;
    for (const auto* c : { &u.volumeA, &u.volumeB })
        for (const auto& p : c->points)
            curved = curved || std::abs (p.y - 1.0) > 1e-6;
    if (curved)
    {
        auto gain = initEffectSlot (EffectKind::utility);
        const double g = std::max (0.0, u.volumeA.valueAt (s.masterA) * u.volumeB.valueAt (s.masterB) * volumeLevel);
        gain.params[0] = (float) clamp01 (20.0 * std::log10 (std::max (g, 1e-6)) / 48.0 + 0.5);
        chain.push_back (gain);
    }

    if (u.volumeEnvelopeOn)
    {
        const auto points = volumePoints (u, warnings);
        const double total = points.empty() ? 0.0 : points.back().time;
        if (! u.volumeEnvelopeUsable || total <= 1e-6 || points.empty() || points.size() > 12)
            warnings.push_back ("Vizo Fildor: volume envelope outside the supported format");
        else
        {
            auto slot = initEffectSlot (EffectKind::rhythmGain);
            addRhythmPoints (slot, points, total);
            chain.push_back (slot);
        }
    }

    const double pan = std::clamp (u.pan, -128, 128) / 128.0;
    if (u.panLfoOn && u.panLfoSecond && ! u.panLfoThird)
    {
        auto slot = initEffectSlot (EffectKind::autoPan);
        slot.params[0] = (float) lfoPeriod (u.panLfoRate);
        const double d = (double) u.panLfoDepthScale * 2.0 * u.panLfoDepth;
        slot.params[1] = (float) (std::clamp (d, -1.0, 1.0) * 0.5 + 0.5);
        slot.params[2] = (float) (u.panLfoPhase / 4294967296.0);
        slot.params[3] = (float) clamp01 (pan * 0.5 + 0.5);
        slot.params[5] = 1.0f;
        slot.params[6] = (float) std::min ((u.panLfoTension + 128.0) / 256.0, 1.0);
        chain.push_back (slot);
        if (u.panLfoShape[0] != 0 || u.panLfoShape[1] != 0)
            warnings.push_back ("Vizo Fildor: pan LFO shape approximated by a triangle");
    }
    else if (std::abs (pan) > 0.001)
    {
        auto slot = initEffectSlot (EffectKind::utility);
        const auto g = natives::panGains (pan);
        slot.params[2] = (float) clamp01 ((g.g1 + 2.0) / 4.0);
        slot.params[3] = (float) clamp01 ((g.g2 + 2.0) / 4.0);
        slot.params[4] = (float) clamp01 ((g.g3 + 2.0) / 4.0);
        slot.params[5] = (float) clamp01 ((g.g4 + 2.0) / 4.0);
        chain.push_back (slot);
    }

    const double cutoffAmount = (double) u.cutoffArticulator.envelopeAmount * (std::clamp (u.cutoffEnvelopeDepth, -128, 128) / 128.0);
    convertArticulator (u, u.cutoffArticulator, true, cutoffAmount, cutoff, resonance, chain, sink, warnings);
    convertArticulator (u, u.resonanceArticulator, false, u.resonanceArticulator.envelopeAmount, cutoff, resonance, chain, sink, warnings);
    return chain;
}
} // namespace

FildorBandSpec fildorBand (const VizoFildorUnit& u, double v, double r)
{
    FildorBandSpec spec;
    v = clamp01 (v);
    r = clamp01 (r);
    if (u.stages < 1 || u.filterType > 11 || u.filterType < 0)
        return spec;
    static constexpr int stageMap[6] = { 1, 1, 2, 3, 2, 3 };
    const int stagesValue = std::clamp (u.stages, 0, 5);
    int s = stageMap[std::max (1, stagesValue)];
    const double lp = passLevel (u.lowPassLevel), bp = passLevel (u.bandPassLevel), hp = passLevel (u.highPassLevel);
    const int type = u.filterType;

    auto coefficient = [type] (double x) -> double {
        switch (type)
        {
            case 0: return (std::pow (51.0, x) - 1.0) * 0.0159;
            case 1:
            case 2: return std::min ((std::pow (76.0, x) - 1.0) * 0.01324, 1.6);
            case 3: return (std::pow (1501.0, x) - 1.0) * 0.000664667;
            case 6: return std::min (std::min ((std::pow (1501.0, x) - 1.0) * 0.00039993, 1.0001), 0.6001);
            case 11: return std::min ((std::pow (201.0, x) - 1.0) * 0.01495, 3.0);
            default: return std::min ((std::pow (1501.0, x) - 1.0) * 0.00039993, 1.0001);
        }
    };
    auto frequencyLaw = [type] (double k) -> double {
        switch (type)
        {
            case 0: return (k + 0.005) * 44100.0 / pi;
            case 1:
            case 2: return (k + 0.007) * 44100.0 / 4.0;
            case 3: return (k + 0.003) * 44100.0;
            case 11:
            {
                const double x = std::min ((k + 0.01) / 2.0, 0.65);
                return 22050.0 * (1.873 * x * x * x + 0.4955 * x * x - 0.649 * x + 0.9988);
            }
            default: return (k + 0.0001) * 44100.0;
        }
    };
    const double k = coefficient (v);
    double q = 0.707;
    spec.supported = true;
    switch (type)
    {
        case 0:
        {
            double w = r <= 0.0 ? 1.0 : (r >= 1.0 ? 0.2 : 1.0 - 0.9 * r);
            if (u.filterFlag)
                w *= w;
            q = 1.0 / std::max (w, 0.05);
            const bool hasLp = std::abs (lp) > 1e-6, hasBp = std::abs (bp) > 1e-6, hasHp = std::abs (hp) > 1e-6;
            if (hasLp && ! hasBp && ! hasHp)
            {
                spec.bandType = 5;
                spec.gain = 20.0 * std::log10 (lp);
            }
            else if (hasHp && ! hasLp && ! hasBp)
            {
                spec.bandType = 4;
                spec.gain = 20.0 * std::log10 (hp);
            }
            else if (hasBp && ! hasLp && ! hasHp)
            {
                spec.bandType = 6;
                spec.gain = 20.0 * std::log10 (bp);
            }
            else if (hasLp && hasHp && ! hasBp && std::abs (lp - hp) <= 1e-6)
            {
                spec.bandType = 7;
                spec.gain = 20.0 * std::log10 (lp);
            }
            else
                spec.supported = false;
            break;
        }
        case 1:
        case 2:
            spec.bandType = type == 1 ? 5 : 4;
            q = std::min (std::pow (1001.0, r), 50.0);
            break;
        case 3:
            spec.bandType = 5;
            q = (std::pow (2001.0, r) - 1.0) * 0.02495 + 0.1;
            break;
        case 4:
        case 5:
        {
            spec.bandType = type == 4 ? 6 : 7;
            const double e = u.filterFlag ? r * (v + 1.0) / 2.0 : r;
            const double B = (std::pow (101.0, e) - 1.0) * 0.1199 + 0.01;
            const double F = std::max ((double) std::clamp (u.stages, 1, 5), 1.0);
            const double Bp = type == 4 ? B * F : B / F;
            const double f = frequencyLaw (k);
            const double w0 = std::clamp (2.0 * pi * f / 44100.0, 0.0001, 2.8495);
            q = std::clamp (1.0 / (2.0 * std::sinh (std::log (2.0) / 2.0 * Bp * w0 / std::sin (w0))), 0.1, 18.0);
            break;
        }
        case 6:
            spec.bandType = 4;
            q = (std::pow (2001.0, r) - 1.0) * 0.02495 + 0.1;
            break;
        case 7:
            spec.bandType = 0;
            break;
        case 8:
        case 10:
            spec.bandType = type == 8 ? 2 : 3;
            q = (std::pow (3.0, 1.0 - r) - 1.0) * 0.45 + 0.1;
            spec.gain = 20.0 * std::log10 (lp > 1e-6 ? std::max (lp, 1e-6) : 1e-6);
            break;
        case 9:
            spec.bandType = 1;
            q = (std::pow (2001.0, 1.0 - r) - 1.0) * 0.04995 + 0.1;
            spec.gain = 20.0 * std::log10 (lp > 1e-6 ? std::max (lp, 1e-6) : 1e-6);
            break;
        case 11:
            spec.bandType = 5;
            q = (std::pow (2001.0, r) - 1.0) * 0.02495 + 0.1;
            s = std::min (2 * s, 4);
            break;
        default:
            break;
    }
    if (! spec.supported)
        return FildorBandSpec {};
    if (type != 4 && type != 5 && s > 1)
        q = std::pow (q, 1.0 / s);
    spec.stages = s;
    spec.q = q;
    if (type != 4 && type != 5 && (stagesValue == 4 || stagesValue == 5))
    {
        const double g = stagesValue == 4 ? 0.5 : 0.75;
        double exponent = 1.0;
        for (int i = 0; i < s; ++i)
        {
            spec.frequencies.push_back (std::clamp (frequencyLaw (std::pow (std::max (k, 0.0), exponent)), 20.0, 20000.0));
            exponent *= g;
        }
    }
    spec.frequency = std::clamp (frequencyLaw (k), 20.0, 20000.0);
    return spec;
}

EffectSlot peqFromFildorBand (const FildorBandSpec& b, double level)
{
    auto slot = initEffectSlot (EffectKind::peq);
    for (int i = 0; i < 7; ++i)
        slot.params[(size_t) (4 * i)] = 0.0f;
    if (b.supported && b.bandType != 0)
    {
        const bool cut = b.bandType == 4 || b.bandType == 5;
        const int n = (cut && b.frequencies.empty()) ? 1 : std::min (b.stages, 7);
        for (int i = 0; i < n; ++i)
        {
            const double f = b.frequencies.empty() ? b.frequency : b.frequencies[(size_t) std::min<size_t> ((size_t) i, b.frequencies.size() - 1)];
            slot.params[(size_t) (4 * i)] = (float) natives::stepToParam7 (b.bandType);
            slot.params[(size_t) (4 * i + 1)] = (float) natives::freqToParam (f);
            slot.params[(size_t) (4 * i + 2)] = (float) natives::gainDbToParam (std::clamp (b.gain, -18.0, 18.0));
            slot.params[(size_t) (4 * i + 3)] = (float) qLaw (b.q);
            const int slope = (cut && b.frequencies.empty()) ? std::max (1, std::min (b.stages, 4)) : 1;
            slot.params[(size_t) (29 + i)] = (float) natives::choice4ToParam (slope);
        }
    }
    double outDb = 20.0 * std::log10 (std::max (level, 1e-6));
    if (b.supported && (b.bandType == 4 || b.bandType == 5))
        outDb += b.gain;
    slot.params[28] = (float) natives::gainDbToParam (std::clamp (outDb, -18.0, 18.0));
    return slot;
}

std::optional<VizoFildorConversion> vizoFildorEffects (const std::vector<std::uint8_t>& state)
{
    return vizoFildorEffects (parseVizoFildorState (state));
}

std::optional<VizoFildorConversion> vizoFildorEffects (const VizoFildorState& s)
{
    if (! s.ok)
        return std::nullopt;
    VizoFildorConversion result;
    std::vector<int> active;
    for (int u = 0; u < 8; ++u)
        if (s.units[u].enabled && (s.soloUnit < 0 || s.soloUnit == u))
            active.push_back (u);
    for (int u : active)
        if (u < 7 && s.units[u].chainToNext != 0 && s.units[u + 1].enabled)
        {
            result.warnings.push_back ("Vizo Fildor: chained units (NEXT) play in parallel");
            break;
        }

    if (active.empty())
    {
        result.effects.push_back (peqFromFildorBand (FildorBandSpec {}, 0.0));
        return result;
    }
    if (active.size() == 1)
    {
        const int u = active[0];
        const auto& unit = s.units[u];
        const Sink sink = [&result] (std::int32_t source, std::int32_t parameter, std::vector<float> curve) {
            result.links.push_back ({ source, 0, parameter, std::move (curve) });
        };
        result.effects = unitChain (s, unit, sink, result.warnings);

        const bool gainUtility = result.effects.size() > 1 && result.effects[1].kind == toInt (EffectKind::utility)
                              && result.effects[1].params[1] == 0.5f;
        const double m = masterFactor (s);
        const int o = 8 + 44 * u;
        const VizoFildorUnit unitCopy = unit;
        const double masterA = s.masterA, masterB = s.masterB;
        result.paramFor = [=] (std::int32_t dr) -> std::optional<FildorParamTarget> {
            const double cutoff = std::clamp (unitCopy.cutoff, 0, 256) / 256.0;
            const double resonance = std::clamp (unitCopy.resonance, 0, 256) / 256.0;
            const double volume = std::isfinite (unitCopy.volumeLevel) ? std::clamp ((double) unitCopy.volumeLevel, 0.0, 4.0) : 1.0;
            auto gainParam = [] (double g) { return (float) clamp01 (20.0 * std::log10 (std::max (g, 1e-6)) / 48.0 + 0.5); };
            if ((dr == 6 || dr == 7) && gainUtility)
            {
                if (dr == 6)
                    return FildorParamTarget { 1, 0, [=] (float v) { return gainParam (unitCopy.volumeA.valueAt (v) * unitCopy.volumeB.valueAt (masterB) * volume); } };
                return FildorParamTarget { 1, 0, [=] (float v) { return gainParam (unitCopy.volumeA.valueAt (masterA) * unitCopy.volumeB.valueAt (v) * volume); } };
            }
            if (dr == o + 1)
                return FildorParamTarget { 0, 1, [=] (float v) { return (float) natives::freqToParam (fildorBand (unitCopy, v, resonance).frequency); } };
            if (dr == o + 2)
                return FildorParamTarget { 0, 3, [=] (float v) { return (float) qLaw (fildorBand (unitCopy, cutoff, v).q); } };
            if (dr == o + 9)
                return FildorParamTarget { 0, 28, [=] (float v) {
                                              const double a = 1.25 * v;
                                              const double sign = a > 0 ? 1.0 : (a < 0 ? -1.0 : 0.0);
                                              const double x = sign * (std::pow (11.0, std::abs (a)) - 1.0) / 10.0 * m;
                                              return (float) natives::gainDbToParam (std::clamp (20.0 * std::log10 (std::max (x, 1e-6)), -18.0, 18.0));
                                          } };
            return std::nullopt;
        };
        return result;
    }

    auto parallel = initEffectSlot (EffectKind::parallel);
    for (size_t i = 0; i < active.size(); ++i)
    {
        const Sink sink = [&parallel, i] (std::int32_t source, std::int32_t parameter, std::vector<float> curve) {
            parallel.links.push_back ({ (std::int32_t) i, source, 0, parameter, std::move (curve) });
        };
        ParallelChain chain;
        chain.chain = unitChain (s, s.units[active[i]], sink, result.warnings);
        chain.gain = 1.0f;
        parallel.branches.push_back (std::move (chain));
    }
    result.effects.push_back (std::move (parallel));
    return result;
}
} // namespace kelv
