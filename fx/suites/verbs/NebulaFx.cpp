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
struct NightMode
{
    double decayF0, decayF1, sizeF0, sizeF1, widthF, gain;
};

constexpr NightMode nightModes[22] = {
    { 1.03, 1.26, 1, 1, 0.93, 2.41 }, { 3.43, 3.82, 1, 2, -0.31, 1.6 }, { 1.33, 1.39, 1, 2, -0.25, 1.79 }, { 2.56, 2.67, 1, 1, 0.25, 1.12 },
    { 3.64, 3.97, 1, 2, -0.21, 1.26 }, { 7.04, 6.77, 2, 2, 0.29, 1.05 }, { 1.03, 1.17, 1, 1, 0.77, 1.67 }, { 1.03, 1.22, 1, 1, 0.87, 1.93 },
    { 4.29, 12.8, 8, 1, 0.39, 3.57 }, { 2.14, 12.3, 4, 1, 0.63, 3.87 },  { 2.02, 5.04, 2, 1, 0.72, 1.43 },  { 1, 1.01, 1, 1, 0.47, 1.49 },
    { 2.16, 16.3, 4, 1, 1, 3.84 },    { 20, 20.7, 8, 1, -0.3, 2.06 },    { 1, 1.12, 1, 1, 0.54, 1.5 },      { 1.03, 1.3, 1, 1, 0.37, 1.51 },
    { 1, 1.05, 1, 1, 0.95, 2.43 },    { 2.1, 9.65, 4, 1, 0, 3.62 },      { 4.15, 12.65, 8, 1, 0.31, 2.86 }, { 1, 1.35, 1, 2, -0.43, 1.5 },
    { 1.02, 1.01, 1, 1, -0.1, 2.56 }, { 1.16, 1.04, 1, 1, 0.84, 2.27 },
};
constexpr CurvePoint outputLevelCurve[] = { { 0, 7 }, { 0.2, 6.3 }, { 0.5, 0 }, { 0.8, -2.7 }, { 0.95, -3.6 }, { 1, -4 } };

double geometricMix (double a, double b, double t) noexcept { return std::exp (std::log (a) + t * (std::log (b) - std::log (a))); }

class NebulaFx final : public VerbEffect
{
public:
    NebulaFx() : VerbEffect (4.2, 0.05) {}

    void process (float* left, float* right, int numSamples, const float* params, double tempoBpm) noexcept override
    {
        // "Clear": any change of the value (a NaN included) empties the tail; the first block only records it.
        const float clear = params[13];
        if (! (clear == lastClear))
        {
            if (lastClear >= 0.0f)
                reset();
            lastClear = clear;
        }
        VerbEffect::process (left, right, numSamples, params, tempoBpm);
    }

protected:
    int modeIndex (const float* p) const noexcept override { return stepIndex (p[12], 22); }

    void configure (const float* p, double tempoBpm, VerbSettings& s, float& wetMix) const noexcept override
    {
        const auto& r = nightModes[modeIndex (p)];
        const double density = p[6];
        wetMix = p[0];
        const double t = syncedDelayMs (nightDelayMs (p[3]), p[1], p[2], 6, tempoBpm);
        const double f = std::max (t, 1.0);
        s.topology = 3;
        s.size = f * geometricMix (r.sizeF0, r.sizeF1, density);
        s.shape = (3.0 - 2.0 * p[4]) * p[4] * p[4];
        if (p[5] >= 0.9999f)
            s.decay = 1000.0;
        else
        {
            const double n = geometricMix (r.decayF0, r.decayF1, density);
            s.decay = std::min (1000.0, 6.0 * n * f * (1.0 - 0.53 * s.shape) / 1000.0 / std::max (-std::log10 (std::max ((double) p[5], 1e-6)), 1e-4));
        }
        s.inputDiffusion = density;
        s.loopAllpass = 0.85 * density;
        s.cross = 0.7 * density + 0.3;
        s.parallelLines = density < 0.02 ? 1 : 0;
        const double h = (1.0 - std::min (2.0 * p[4], 1.0)) * ((r.widthF - 1.0) * density + 1.0);
        const double h2 = (1.0 - h) / (h + 1.001);
        s.width = std::min (std::sqrt (std::max (h2, 0.0)), 2.0) * (2.0 * p[7] - 1.0);
        s.lowCut = 1990.0 * p[8] + 10.0;
        s.lowCutOrder = 1;
        s.highCut = 19800.0 * p[9] + 200.0;
        s.highCutOrder = 1;
        s.modRate = 9.99 * std::pow (std::clamp ((double) p[10], 0.0, 1.0), 2.328) + 0.01;
        s.modDepth = 2.0 * p[11] / std::sqrt (std::max (s.modRate, 0.1));
        const double level = interpolateTable (std::clamp ((double) p[5], 0.0, 1.0), outputLevelCurve, (int) std::size (outputLevelCurve));
        s.outputGain = r.gain * std::pow (10.0, level / 20.0);
        s.lowShelfGain = 8.0 * std::min (density / 0.15, 1.0);
        s.lowShelfFreq = 220.0;
    }

private:
    float lastClear = -1.0f;
};
} // namespace

std::unique_ptr<Effect> createNebulaFx()
{
    return std::make_unique<NebulaFx>();
}
} // namespace kelv::verbs
