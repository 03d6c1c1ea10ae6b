#include "fx/suites/verbs/VerbEffect.h"
#include "fx/suites/verbs/VerbSuite.h"
#include "fx/suites/verbs/VerbVariants.h"

#include <cmath>

namespace kelv::verbs
{
namespace
{
struct HallType
{
    int topology;
    double sizeF, decayF, diffusionF, earlyF, lateF, cascadeHz, modF;
};

constexpr HallType hallTypes[12] = {
    { 1, 1, 1, 1, 1, 1, 0, 1 },          { 1, 0.8, 1, 1, 1, 1, 0, 1 },         { 1, 0.9, 0.88, 0.9, 0.8, 0.9, 0, 1 },
    { 1, 1.2, 1, 1, 0.85, 1.05, 0, 1 },  { 1, 1, 1, 1, 1, 1, 0, 1 },           { 1, 1.15, 1, 1, 0.9, 1, 11000, 1 },
    { 0, 1.1, 1, 1, 0.9, 1, 10000, 1 },  { 0, 1.2, 1, 1, 0.85, 1, 10500, 1.2 }, { 0, 0.9, 1, 0.7, 1.1, 1, 10500, 1 },
    { 0, 1.3, 1, 0.8, 1, 1, 10000, 1.2 }, { 0, 1.25, 1, 1, 0.7, 1.1, 10500, 1 }, { 1, 1, 1, 1, 1.05, 1, 10500, 1 },
};

class AtriumFx final : public VerbEffect
{
public:
    AtriumFx() : VerbEffect (0.25, 1.05) {}

protected:
    int modeIndex (const float* p) const noexcept override { return stepIndex (p[19], 12); }

    void configure (const float* p, double, VerbSettings& s, float& wetMix) const noexcept override
    {
        const auto& t = hallTypes[modeIndex (p)];
        wetMix = p[0];
        s.predelay = 0.5 * p[1];
        s.decay = hallDecaySeconds (p[2]) * t.decayF;
        s.highCut = 14900.0 * p[3] + 100.0;
        s.cascadeFreq = t.cascadeHz;
        s.lateLevel = 3.8 * t.lateF * p[4];
        s.earlyLevel = 0.92 * t.earlyF * (1.0 - p[4]);
        s.topology = t.topology;
        s.size = (0.9 * p[5] + 0.35) * t.sizeF;
        s.cross = 0.65 * p[6] + 0.35;
        s.modRate = 4.95 * p[7] + 0.05;
        s.earlyModRate = 4.95 * p[15] + 0.05;
        const double g = 0.8 * t.modF;
        s.modDepth = p[8] * g / std::sqrt (std::max (s.modRate, 0.3));
        s.earlyModDepth = p[16] * g / std::sqrt (std::max (s.earlyModRate, 0.3));
        s.lowMult = 1.5 * p[9] + 0.5;
        s.lowCrossover = 9900.0 * p[10] + 100.0;
        s.highMult = 1.15 * (0.9 * p[11] + 0.1);
        s.highCrossover = 14900.0 * p[12] + 100.0;
        s.earlyTime = (999.0 * p[13] + 1.0) / 1000.0;
        s.earlyShape = 3.0 * p[14] + 2.0;
        s.earlyDiffusion = 0.7 * p[14] + 0.3;
        s.earlySend = p[17];
        s.inputDiffusion = p[18] * t.diffusionF;
        s.loopAllpass = 0.6 * p[18] + 0.3;
        s.spreadTime = 0.06 * p[20] + 0.02;
        s.outputGain = 0.5875 * (0.6 * p[20] + 1.0);
        s.lowShelfFreq = 90.0;
        s.lowShelfGain = 10.0;
        s.peakFreq = 140.0;
        s.peakGain = -5.0;
        s.peakQ = 1.4;
        s.highShelfFreq = 9000.0;
        s.highShelfGain = 4.0;
        const double lowCut = 1000.0 * p[21];
        s.lowCut = lowCut < 5.0 ? 0.0 : lowCut;
        s.lowCutOrder = 1;
    }
};
} // namespace

std::unique_ptr<Effect> createAtriumFx()
{
    return std::make_unique<AtriumFx>();
}
} // namespace kelv::verbs
