#include "fx/suites/verbs/VerbVariants.h"

#include "fx/suites/verbs/VerbEffect.h"
#include "fx/suites/verbs/VerbSuite.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kelv::verbs
{
namespace
{
struct ModeRow
{
    int topology;
    double sizeF, decayF, sizeDecayF, bassF, diffusionF, earlyLevel, earlyMs, spreadMs, modF, gain, predelayMs, gateF;
};

constexpr ModeRow modeRows[22] = {
    { 0, 0.9394, 1, 1.2, 1, 0.975, 0.4, 42.94, 0, 1, 1.031, 3.2, 0 },  { 2, 0.8, 0.9, 0.45, 1, 1, 0.1, 2, 60, 1, 0.7, 2, 0 },
    { 1, 0.85, 1.02, 0.45, 1, 1, 0.1, 20, 150, 1, 0.82, 1, 0 },        { 1, 1, 1.04, 0.45, 1, 1, 0.15, 30, 140, 1, 0.7, 1.2, 0 },
    { 0, 1.1, 1, 0.9, 1, 1, 0, 1, 220, 2, 1.5, 15, 0 },                { 0, 1.1, 1, 1.1, 1, 1, 0.05, 40, 280, 3, 0.7, 9, 0 },
    { 1, 0.7, 1, 0.45, 1, 1, 0.15, 40, 25, 1, 0.8, 7.5, 0 },           { 0, 1.05, 1.15, 1.2, 1, 1, 0.5, 9, 0, 1, 1, 5.5, 0 },
    { 0, 1.2, 1, 0.8, 1, 1, 0.35, 14, 20, 1, 0.62, 0.5, 0 },           { 0, 1, 1.1, 1.2, 1, 1, 0.55, 9, 0, 1.3, 0.83, 5, 0 },
    { 2, 0.75, 0.92, 0.45, 1, 1, 0.1, 6, 40, 1.3, 1.25, 1, 0 },        { 2, 0.85, 1.12, 0.6, 1, 1, 0.4, 6, 0, 0.8, 0.46, 4.5, 0 },
    { 1, 0.95, 0.97, 0.7, 1, 1, 0.3, 8, 6, 0.8, 0.53, 9, 0 },          { 0, 1, 1.04, 0.8, 1, 1, 0.25, 8, 6, 0.8, 0.81, 7.5, 0 },
    { 1, 0.6, 0.62, 0.3, 1, 1, 0.1, 4, 0, 0.5, 0.9, 1.5, 0.55 },       { 1, 1, 1.08, 0.7, 1, 1, 0.4, 6, 0, 2.5, 0.43, 4.5, 0 },
    { 0, 1, 1.13, 1.2, 1, 1, 0.45, 9, 0, 2.5, 0.53, 5, 0 },            { 0, 1.3, 1.7, 1.2, 1, 1, 0.05, 9, 110, 2.5, 1, 4, 0 },
    { 0, 1.49, 1, 0.8762, 1.203, 1, 0.4, 84.68, 39.77, 1, 0.756, 0, 0 }, { 0, 1.5, 1.3, 2.4, 1.7, 1, 0.2, 30, 20, 1, 1.3, 55, 0 },
    { 1, 1.1, 1.2, 0.9, 1, 1, 0.05, 25, 110, 0.7, 1.4, 11, 0 },        { 0, 1, 1.08, 1.2, 1, 1, 0.5, 9, 0, 0.7, 0.95, 5, 0 },
};

struct Voicing
{
    double bassExp, highFactor, lpFactor, earlyShape;
    double lowShelfHz, lowShelfDb, peakHz, peakDb, peakQ, shelf2Hz, shelf2Db;
    const CurvePoint* decayCurve;
    int decayPoints;
};

constexpr CurvePoint concertHallDecay[] = { { 0.5, 1.38 }, { 1, 1.6 }, { 1.78, 2.27 }, { 2, 2.46 }, { 2.67, 3.17 }, { 3.28, 3.7 }, { 4, 4.63 }, { 8, 8.68 } };
constexpr CurvePoint cathedralDecay[] = { { 0.53, 1.15 }, { 1, 2.2 },    { 1.85, 2.54 }, { 1.99, 2.72 }, { 2.5, 3.28 }, { 2.9, 3.7 },   { 3.87, 4.62 },
                                          { 4.36, 5.07 }, { 5.15, 5.76 }, { 6.38, 6.85 }, { 7.37, 7.73 }, { 12, 11.86 }, { 14, 13.68 } };

constexpr Voicing standardVoicing { 0.35, 1, 1, 3, 200, 0, 1000, 0, 0.7, 8000, 0, nullptr, 0 };
constexpr Voicing concertHallVoicing { 0, 1.88, 1.455, 0.5, 155.8, -0.6, 1455, -0.6, 2.45, 4852, 1.5, concertHallDecay, (int) std::size (concertHallDecay) };
constexpr Voicing cathedralVoicing { 0.875, 0.76, 1.868, 0, 61.95, -1.8, 200, -0.6, 0.2, 11640, -3, cathedralDecay, (int) std::size (cathedralDecay) };

struct Era
{
    double loopLowpass, highCutCeiling, cascadeFreq;
    int cascadeSections;
};
constexpr Era eras[3] = { { 9000, 0, 11800, 16 }, { 14000, 16000, 0, 2 }, { 0, 0, 0, 2 } };

class EpochFx final : public VerbEffect
{
public:
    EpochFx() : VerbEffect (0.25, 0.62) {}

protected:
    int modeIndex (const float* p) const noexcept override { return stepIndex (p[16], 22); }

    void configure (const float* p, double, VerbSettings& s, float& wetMix) const noexcept override
    {
        const auto w = [p] (int i) { return std::clamp ((double) p[i], 0.0, 1.0); };
        const int mode = modeIndex (p);
        const auto& row = modeRows[mode];
        const auto& voicing = mode == 0 ? concertHallVoicing : (mode == 18 ? cathedralVoicing : standardVoicing);
        const auto& era = eras[stepIndex (p[15], 3)];

        wetMix = p[0];
        const double u = 0.6 * p[3] + 0.4;
        const double nominal = seasonDecaySeconds (p[2]);
        s.predelay = (seasonPredelayMs (p[1]) + row.predelayMs * u + 225.0 * std::max (p[4] - 0.8, 0.0)) / 1000.0;
        s.topology = row.topology;
        s.size = (0.7 * p[3] + 0.3) * row.sizeF;

        double t0;
        if (voicing.decayCurve == nullptr)
            t0 = std::sqrt ((row.decayF * nominal) * (row.decayF * nominal) + (row.sizeDecayF * u) * (row.sizeDecayF * u));
        else
        {
            const double last = voicing.decayCurve[voicing.decayPoints - 1].x;
            const double j = interpolateTable (nominal, voicing.decayCurve, voicing.decayPoints);
            t0 = (0.15 * p[3] + 0.85) * j * (nominal > last ? nominal / last : 1.0) * row.decayF;
        }
        s.decay = (0.16 * p[10] + 0.84) * t0;

        double bass = 3.75 * std::pow (w (5), 2.3219) + 0.25;
        if (bass < 1.0)
            bass = std::pow (bass, voicing.bassExp);
        s.lowMult = bass * row.bassF;
        s.lowCrossover = 9900.0 * std::pow (w (6), 4.0444) + 100.0;

        const double shelfDb = 24.0 * p[7] - 24.0;
        s.highMult = std::pow (10.0, std::max (shelfDb, -14.0) / 50.0) * 1.1 * voicing.highFactor;
        s.highCrossover = 19900.0 * std::pow (w (8), 1.754) + 100.0;
        s.highShelfFreq = s.highCrossover;
        s.highShelfGain = std::max (shelfDb, -16.0);

        s.inputDiffusion = p[9] * row.diffusionF;
        s.loopAllpass = 0.8 * p[10] + 0.2;
        s.modRate = 9.9 * p[11] + 0.1;
        s.modDepth = p[12] * 0.6 * row.modF / std::sqrt (std::max (s.modRate, 0.3));

        s.highCut = 19900.0 * std::pow (w (13), 1.754) + 100.0;
        s.highCutOrder = 1;
        if (era.highCutCeiling > 0.0 && s.highCut > era.highCutCeiling)
            s.highCut = era.highCutCeiling;
        s.loopLowpass = era.loopLowpass * voicing.lpFactor;
        s.cascadeFreq = era.cascadeFreq;
        s.cascadeSections = era.cascadeSections;

        s.earlyShape = voicing.earlyShape;
        s.lowShelfFreq = voicing.lowShelfHz;
        s.lowShelfGain = voicing.lowShelfDb;
        s.peakFreq = voicing.peakHz;
        s.peakGain = voicing.peakDb;
        s.peakQ = voicing.peakQ;
        s.shelf2Freq = voicing.shelf2Hz;
        s.shelf2Gain = voicing.shelf2Db;

        s.lowCut = 1490.0 * p[14] + 10.0;
        s.lowCutOrder = 1;
        s.earlyLevel = row.earlyLevel;
        s.earlyTime = u * row.earlyMs / 1000.0;
        s.spreadTime = (1.5 * p[4] + 0.25) * row.spreadMs / 1000.0;
        s.gateTime = row.gateF > 0.0 ? nominal * row.gateF + 0.05 : 0.0;
        s.outputGain = row.gain;
    }
};
} // namespace

std::unique_ptr<Effect> createEpochFx()
{
    return std::make_unique<EpochFx>();
}
} // namespace kelv::verbs
