#include "fx/suites/verbs/VerbEffect.h"
#include "fx/suites/verbs/VerbSuite.h"
#include "fx/suites/verbs/VerbVariants.h"

#include <algorithm>
#include <cmath>

namespace kelv::verbs
{
namespace
{
struct SunriseMode
{
    double sizeF, decayF;
    bool bright;
    int layout; // 0 normal, 1 mono input, 2 split tanks
};

constexpr SunriseMode sunriseModes[7] = { { 1.2, 1, false, 0 }, { 1, 1, false, 1 },     { 0.75, 0.85, false, 2 }, { 1, 1, false, 2 },
                                          { 0.9, 1.05, false, 0 }, { 1.3, 1.15, false, 2 }, { 1, 0.75, true, 0 } };

class HaloFx final : public VerbEffect
{
public:
    HaloFx() : VerbEffect (0.3, 0.05) {}

protected:
    void configure (const float* p, double, VerbSettings& s, float& wetMix) const noexcept override
    {
        const auto& m = sunriseModes[sunriseModeIndex (p[9])];
        const int shiftMode = stepIndex (p[10], 5);
        const bool dark = std::lround (std::clamp ((double) p[11], 0.0, 1.0)) > 0;
        const double fb = p[2];
        wetMix = p[0];
        s.shiftA = 24.0 * p[1] - 12.0;
        s.shiftB = s.shiftA - 24.0;
        s.shimmer = shiftMode == 4 ? 0.0 : 0.9 * fb;
        s.shimmerMix = 1.0;
        s.dualAmount = (shiftMode == 1 || shiftMode == 3) ? 0.7 : 0.0;
        s.shimmerFilter = 0.2;
        s.inputDiffusion = p[3];
        s.earlyDiffusion = p[3];
        s.loopAllpass = 0.7 * p[3] + 0.2;
        s.spreadTime = (1.0 - 0.5 * p[3]) * 0.5 * p[4] + 0.15;
        s.topology = 0;
        s.size = (1.2 * p[4] + 0.3) * m.sizeF;
        const double base = 3.3 * fb * fb * fb + 1.0;
        const double k = std::min (std::abs (s.shiftA) / 2.0, 1.0);
        s.decay = (base + (1.2 * std::pow (std::max (fb, 0.0), 2.5) + 1.0 - base) * k) * (12.5 * p[4] + 1.5) * m.decayF;
        s.earlyLevel = 0.3;
        s.earlyTime = 0.03;
        const double lowCut = 250.0 * p[5];
        s.lowCut = lowCut < 5.0 ? 0.0 : lowCut;
        s.lowCutOrder = 1;
        s.highCut = 14900.0 * p[6] + 100.0;
        s.highCutOrder = 1;
        if (shiftMode == 2 || shiftMode == 3 || m.bright)
        {
            s.highShelfFreq = 3000.0;
            s.highShelfGain = 4.0;
        }
        s.loopLowpass = dark ? 5000.0 : 0.0;
        s.modRate = 4.95 * p[7] + 0.05;
        s.modDepth = 1.2 * p[8] / std::sqrt (std::max (s.modRate, 0.3));
        const double g = fb <= 0.75 ? -2.0 : 8.0 * (fb - 0.75) - 2.0;
        s.outputGain = (dark ? 0.75 : 0.95) * std::pow (10.0, g / 20.0);
        if (m.layout == 2)
        {
            s.cross = 0.0;
            s.splitOutputs = 1;
        }
    }

    void preProcess (float* left, float* right, int count, const float* p, double) noexcept override
    {
        if (sunriseModes[sunriseModeIndex (p[9])].layout != 1)
            return;
        for (int i = 0; i < count; ++i)
            left[i] = right[i] = 0.5f * (left[i] + right[i]);
    }
};
} // namespace

std::unique_ptr<Effect> createHaloFx()
{
    return std::make_unique<HaloFx>();
}
} // namespace kelv::verbs
