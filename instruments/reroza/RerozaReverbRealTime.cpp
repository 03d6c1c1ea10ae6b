// Audio thread: the plate reverb's switch-on and per-sample processing.
#include "instruments/reroza/RerozaReverb.h"

#include <algorithm>

namespace kelv::reroza
{
void RerozaReverb::switchOn() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    positions.fill (0);
    std::fill (predelay.begin(), predelay.end(), 1.0e-30f);
    predelayPos = 0;
    std::fill (early.begin(), early.end(), 0.0f);
    earlyPos = 0;
    lowPass = allPassIn = allPassOut = 0.0f;
    wet = -1000.0f;
}

void RerozaReverb::process (double* left, double* right, int n) noexcept
{
    const int earlyMask = (int) early.size() - 1;
    const auto move = [this] (int k) { auto& p = positions[(size_t) k]; p = (p > 0 ? p : lengths[(size_t) k]) - 1; };
    const auto at = [this] (int k) -> float& { return lines[(size_t) k][(size_t) positions[(size_t) k]]; };
    const auto tap = [this] (int k, int u) {
        int i = positions[(size_t) k] + taps[(size_t) u];
        const int len = lengths[(size_t) k];
        if (i >= len)
            i -= len;
        if (i >= len)
            i %= len;
        return lines[(size_t) k][(size_t) i];
    };
    const float g = tankGain;
    const auto& k = tapGains;
    for (int i = 0; i < n; ++i)
    {
        const float inL = (float) left[i], inR = (float) right[i];
        lowPass += ((inL + inR) * 0.5f + 1.0e-30f - lowPass) * lowPassCoef;
        const float ap = highPassCoef * (lowPass - allPassOut) + allPassIn;
        allPassIn = lowPass;
        allPassOut = ap;
        const float h = (lowPass - ap) * 0.5f + 1.0e-30f;

        const float eA = early[(size_t) ((earlyPos + tapA) & earlyMask)] * gainA;
        const float eB = early[(size_t) ((earlyPos + tapB) & earlyMask)] * gainB;

        const float o1 = at (0) - c1 * h;
        at (0) = c1 * o1 + h;
        const float o2 = at (1) - c2 * o1;
        at (1) = c1 * o2 + o1;
        early[(size_t) earlyPos] = o1;
        earlyPos = earlyPos > 0 ? (earlyPos - 1) & earlyMask : earlyMask;
        const float o3 = at (2) - c1 * o2;
        at (2) = c1 * o3 + o2;
        const float o4 = at (3) - c2 * o3;
        at (3) = c1 * o4 + o3;
        for (int l = 0; l < 4; ++l)
            move (l);

        const float d = predelay[(size_t) predelayPos] + 1.0e-20f;
        predelay[(size_t) predelayPos] = o4;
        predelayPos = (predelayPos >= 1 ? predelayPos : (int) predelay.size()) - 1;

        float x = at (11) * g + d;
        const float oA = at (4) - c3 * x;
        at (4) = c3 * oA + x;
        float t5 = at (5);
        at (5) = oA;
        t5 *= g;
        const float oB = at (6) - c4 * t5;
        at (6) = c4 * oB + t5;
        at (7) = oB;
        for (int l = 4; l < 8; ++l)
            move (l);

        x = at (7) * g + d;
        const float oC = at (8) - c3 * x;
        at (8) = c3 * oC + x;
        float t9 = at (9);
        at (9) = oC;
        t9 *= g;
        const float oD = at (10) - c4 * t9;
        at (10) = c4 * oD + t9;
        at (11) = oD;
        for (int l = 8; l < 12; ++l)
            move (l);

        if (wet < -99.0f)
            wet = wetTarget;
        wet += (wetTarget - wet) * 0.001f;

        const float outL = wet * (k[4] * tap (7, 6) + k[0] * tap (5, 4) - k[1] * tap (9, 1) + tap (9, 0) - k[2] * tap (10, 2) - k[3] * tap (11, 3) + tap (6, 5))
                         + eA * earlyGain;
        const float outR = wet * (k[4] * tap (11, 13) - k[0] * tap (9, 11) + k[1] * tap (5, 8) + tap (5, 7) - k[2] * tap (6, 9) - k[3] * tap (7, 10) + tap (10, 12))
                         + eB * earlyGain;
        left[i] = inL + 2.0f * outL;
        right[i] = inR + 2.0f * outR;
    }
}
} // namespace kelv::reroza
