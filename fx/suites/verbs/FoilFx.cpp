#include "fx/suites/verbs/VerbEffect.h"
#include "fx/suites/verbs/VerbSuite.h"
#include "fx/suites/verbs/VerbVariants.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kelv::verbs
{
namespace
{
struct PlateType
{
    double sizeF, predelayMs, lowMult, dampF, cascadeHz, earlyLevel, gainF;
};

constexpr PlateType plateTypes[12] = {
    { 1, 20.5, 1, 0.34, 11000, 0.35, 1 },    { 0.85, 1, 1, 0.3, 11000, 0.45, 1.13 }, { 1.1, 56, 1, 0.25, 11500, 0.35, 0.83 },
    { 0.9, 17, 1, 0.3, 11000, 0.55, 1.05 },  { 1.2, 6.5, 1, 0.2, 11000, 0.3, 1 },    { 1, 18.5, 1, 0.32, 11000, 0.35, 1.13 },
    { 1.3, 6.5, 1.1, 0.18, 11300, 0.3, 1.16 }, { 1.2, 81, 1.3, 0.35, 10800, 0.25, 0.62 }, { 1, 21, 1, 0.3, 0, 0.35, 0.68 },
    { 1.1, 56, 1.1, 0.3, 0, 0.3, 0.6 },      { 1, 20.5, 1, 0.3, 0, 0.35, 0.68 },     { 1, 1.5, 1, 0.45, 11000, 0.4, 1 },
};

struct MeasuredRow
{
    double decayInUse, decay, lowMult, highMult;
};
constexpr MeasuredRow measuredRows[] = { { 0.5, 0.858986, 0.697903, 1.35436 }, { 1, 0.969361, 0.640665, 1.55094 },  { 2, 2.22771, 0.647241, 0.735796 },
                                         { 3, 2.9413, 0.915784, 0.562758 },    { 5, 3.42833, 2.77182, 0.469114 },    { 10, 6.68507, 2.61628, 0.534291 },
                                         { 20, 14.3504, 3.09163, 0.675185 },   { 1000, 95.5833, 0.754862, 1.3 } };
constexpr CurvePoint loudnessCurve[] = { { 0, 15.7 }, { 0.477, 9.0 }, { 1.0, 5.8 }, { 1.5, 4.3 } };

/** The measured voicing at a decay in use: geometric interpolation between bracketing rows. */
MeasuredRow measuredAt (double t) noexcept
{
    if (t <= measuredRows[0].decayInUse)
        return measuredRows[0];
    size_t hi = 1;
    while (hi + 1 < std::size (measuredRows) && measuredRows[hi].decayInUse < t)
        ++hi;
    const auto& a = measuredRows[hi - 1];
    const auto& b = measuredRows[hi];
    const double j = std::clamp (std::log (t / a.decayInUse) / std::log (b.decayInUse / a.decayInUse), 0.0, 1.0);
    const auto geometric = [j] (double lo, double hiValue) { return std::exp (std::log (lo) + j * (std::log (hiValue) - std::log (lo))); };
    return { t, geometric (a.decay, b.decay), geometric (a.lowMult, b.lowMult), geometric (a.highMult, b.highMult) };
}

class FoilFx final : public VerbEffect
{
public:
    FoilFx() : VerbEffect (0.2, 0.62) {}

protected:
    int modeIndex (const float* p) const noexcept override { return stepIndex (p[11], 12); }

    void configure (const float* p, double, VerbSettings& s, float& wetMix) const noexcept override
    {
        const auto& t = plateTypes[modeIndex (p)];
        const bool infinite = p[12] >= 0.5f;
        const bool measured = p[14] >= 0.5f;
        const double w1 = std::clamp ((double) p[1], 0.0, 1.0);
        wetMix = p[0];
        s.predelay = ((0.9 * p[3] + 0.55) * t.predelayMs + 500.0 * std::pow (w1, 2.3219)) / 1000.0;
        s.topology = 2;
        s.size = (p[3] + 0.5) * t.sizeF;
        const double curve = plateDecaySeconds (p[2]);
        const double inUse = infinite ? 1000.0 : curve;
        s.decay = inUse;
        s.highMult = 1.0 / ((infinite ? 30.0 : curve) * t.dampF + 1.0);
        s.highCrossover = 5000.0;
        s.lowMult = t.lowMult;
        s.lowCrossover = 250.0;
        s.cascadeFreq = t.cascadeHz;
        s.cascadeSections = 8;
        s.inputDiffusion = 1.0;
        s.loopAllpass = 0.85;
        s.width = p[4] <= 0.5f ? 2.0 * p[4] : 1.0 + 0.48 * (p[4] - 0.5);
        s.modRate = 4.95 * std::pow (std::clamp ((double) p[5], 0.0, 1.0), 2.381) + 0.05;
        s.modDepth = p[6] / std::sqrt (std::max (s.modRate, 0.3));
        s.lowShelfFreq = 1980.0 * p[7] + 20.0;
        s.lowShelfGain = 0.75 * (24.0 * p[8] - 12.0);
        s.highShelfFreq = 19800.0 * p[9] + 200.0;
        s.highShelfGain = 24.0 * p[10] - 12.0;
        s.earlyLevel = t.earlyLevel;
        s.earlyTime = 0.015;
        s.earlyDiffusion = 0.8;
        s.outputGain = 1.3 * t.gainF;
        s.lowCut = plateLowCutHz (p[13]);
        s.lowCutOrder = 2;

        if (measured)
        {
            s.predelay = 500.0 * std::pow (w1, 2.3219) / 1000.0 + 0.0005;
            const auto row = measuredAt (inUse);
            s.decay = row.decay;
            s.lowMult = row.lowMult;
            s.highMult = row.highMult;
            s.lowCrossover = 300.0;
            s.highCrossover = 3000.0;
            s.cascadeFreq = 0.0;
            const double k = interpolateTable (std::clamp (std::log10 (infinite ? 30.0 : std::max (curve, 1.0)), 0.0, 1.5), loudnessCurve, (int) std::size (loudnessCurve));
            s.outputGain *= std::pow (10.0, k / 20.0) * 0.6307692307692307;
            s.shelf2Freq = 2500.0;
            s.shelf2Gain = -5.0;
            s.highCut = 7000.0;
            s.highCutOrder = 2;
            s.earlyLevel *= 0.35;
        }
    }
};
} // namespace

std::unique_ptr<Effect> createFoilFx()
{
    return std::make_unique<FoilFx>();
}
} // namespace kelv::verbs
