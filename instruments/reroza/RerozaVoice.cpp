#include "instruments/reroza/RerozaVoice.h"

#include <algorithm>
#include <cmath>

namespace kelv::reroza
{
RerozaVoice::RerozaVoice()
{
    for (auto& line : lines)
        line.assign (maxLineLength + 1, 0.0f);
    for (auto& comb : combs)
        comb.assign (maxLineLength + 1, 0.0f);
}

void RerozaPatch::updateDerived() noexcept
{
    const auto pw = [] (double x, int n) { double r = 1.0; for (int i = 0; i < n; ++i) r *= x; return r; };
    saturation = pw (p[16], 6) * 100.0;
    hiCutDrive = pw (p[33], 4) * 1000.0;
    noiseGain = pw (1.0 - p[31], 2);
    noiseOffset = p[31];
    loCutQ = p[25] * 10.0 + 1.0;
    sharp1 = -0.5 * pw (p[10], 2);
    sharp2 = -0.5 * pw (p[15], 2);
    combFeedbackGain = std::sqrt (std::max ((double) p[20], 0.0)) * (p[21] != 0.0f ? -1.0 : 1.0);
    combLevelGain = p[22] * (p[23] != 0.0f ? -1.0 : 1.0);
    tuneSemitones = std::clamp (std::trunc (p[1] * 198.0 - 99.0), -99.0, 99.0) * 0.01;
    ampAttack = (float) (pw (p[2], 5) * 35.0 + 0.001);
    ampDecay = (float) (pw (p[3], 5) * 50.0 + 0.001);
    ampSustain = pw (p[4], 2);
    ampRelease = (float) (pw (p[5], 5) * 10.0 + 0.1);
    egAttack = (float) (pw (p[34], 3) * 10.0 + 0.001);
    egDecay = (float) (pw (p[35], 5) * 50.0 + 0.001);
    egSustain = pw (p[36], 2);
    egRelease = (float) (pw (p[37], 5) * 50.0 + 0.1);
    lfoRate = (float) (pw (p[38], 3) * 10.0 + 0.01);
    for (size_t s = 0; s < 8; ++s)
    {
        const size_t base = 79 + 4 * s;
        modSource[s] = (int) std::clamp ((double) p[base], -1.0e6, 1.0e6);
        modTarget[s] = (int) std::clamp ((double) p[base + 3], -1.0e6, 1.0e6);
        modAmount[s] = pw (p[base + 1], 2) * (p[base + 2] != 0.0f ? -1.0 : 1.0);
    }
}

double RerozaPatch::octaveFactor() const noexcept
{
    static constexpr double factors[7] = { 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0 };
    return factors[(size_t) std::clamp ((int) std::clamp (std::trunc ((double) p[113] * 6.0), -1.0, 7.0), 0, 6)];
}
} // namespace kelv::reroza
