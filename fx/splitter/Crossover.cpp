#include "fx/splitter/Crossover.h"

#include <algorithm>
#include <cmath>

namespace kelv::fsplit
{
void Crossover::design (int slope, float frequency, double sampleRate) noexcept
{
    stageCount = 0;
    invertHigh = false;
    thirdOrder = false;
    const double w = 2.0 * 3.14159265358979323846 * (double) frequency / sampleRate;
    const double sn = std::sin (w), cs = std::cos (w);

    auto secondOrder = [&] (Stage& s, double k)
    {
        const double alpha = sn * k, a0 = 1.0 + alpha;
        for (int lane = 0; lane < 4; ++lane)
        {
            const bool low = lane < 2;
            s.b0[lane] = s.b2[lane] = (float) ((low ? 1.0 - cs : 1.0 + cs) / 2.0 / a0);
            s.b1[lane] = (float) ((low ? 1.0 - cs : -(1.0 + cs)) / a0);
            s.a1[lane] = (float) (2.0 * cs / a0);
            s.a2[lane] = (float) (-(1.0 - alpha) / a0);
        }
    };

    static constexpr double k36[] = { 0.9238797228385501, 0.3826834162922453, 0.7072135613293842 };
    static constexpr double k48[] = { 0.9238797228385501, 0.3826834162922453 };
    static constexpr double k72[] = { 0.9659258317609966, 0.7071067932881648, 0.2588190327669902 };
    static constexpr double k96[] = { 0.9807852283966084, 0.8314696171324247, 0.5555702510647161, 0.19509033134672527 };
    switch (slope)
    {
        case 6:
        {
            const double K = (float) std::tan (3.14159265358979323846 * (double) frequency / sampleRate);
            auto& s = stages[0];
            for (int lane = 0; lane < 4; ++lane)
            {
                const bool low = lane < 2;
                s.b0[lane] = (float) (low ? K / (K + 1.0) : 1.0 / (K + 1.0));
                s.b1[lane] = (float) (low ? K / (K + 1.0) : -1.0 / (K + 1.0));
                s.b2[lane] = 0.0f;
                s.a1[lane] = (float) ((1.0 - K) / (1.0 + K));
                s.a2[lane] = 0.0f;
            }
            stageCount = 1;
            break;
        }
        case 12:
            secondOrder (stages[0], 1.0);
            stageCount = 1;
            invertHigh = true;
            break;
        case 18:
        {
            c1 = (float) (cs / (1.0 + sn));
            const double alpha2 = sn / 2.0;
            ap2 = (float) ((1.0 - alpha2) / (1.0 + alpha2));
            ap1 = (float) (2.0 * cs / (1.0 + alpha2));
            thirdOrder = true;
            break;
        }
        case 24:
            secondOrder (stages[0], 0.7072135613293842);
            secondOrder (stages[1], 0.7072135613293842);
            stageCount = 2;
            break;
        case 36:
            for (int i = 0; i < 3; ++i)
                secondOrder (stages[(size_t) i], k36[i]);
            stageCount = 3;
            invertHigh = true;
            break;
        case 48:
            for (int i = 0; i < 4; ++i)
                secondOrder (stages[(size_t) i], k48[i % 2]);
            stageCount = 4;
            break;
        case 72:
            for (int i = 0; i < 6; ++i)
                secondOrder (stages[(size_t) i], k72[i % 3]);
            stageCount = 6;
            break;
        default:
            for (int i = 0; i < 8; ++i)
                secondOrder (stages[(size_t) i], k96[i % 4]);
            stageCount = 8;
            break;
    }
}

std::array<float, 4> Crossover::process (float left, float right) noexcept
{
    if (thirdOrder)
    {
        std::array<float, 4> out {};
        const float in[2] = { left, right };
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = in[ch] * 0.5f;
            const float u = c1 * (firstY[ch] - x) + firstX[ch];
            firstX[ch] = x;
            firstY[ch] = u;
            const float z = ap2 * (x - secondY2[ch]) + ap1 * (secondY1[ch] - secondX1[ch]) + secondX2[ch];
            secondX2[ch] = secondX1[ch];
            secondX1[ch] = x;
            secondY2[ch] = secondY1[ch];
            secondY1[ch] = z;
            out[(size_t) ch] = u + z;
            out[(size_t) ch + 2] = u - z;
        }
        return out;
    }
    float v[4] = { left, right, left, right };
    for (int i = 0; i < stageCount; ++i)
    {
        auto& s = stages[(size_t) i];
        for (int lane = 0; lane < 4; ++lane)
        {
            const float x = v[lane];
            const float y =
                s.b0[lane] * x + s.b1[lane] * s.x1[lane] + s.b2[lane] * s.x2[lane] + s.a1[lane] * s.y1[lane] + s.a2[lane] * s.y2[lane];
            s.x2[lane] = s.x1[lane];
            s.x1[lane] = x;
            s.y2[lane] = s.y1[lane];
            s.y1[lane] = y;
            v[lane] = y;
        }
    }
    if (invertHigh)
    {
        v[2] = -v[2];
        v[3] = -v[3];
    }
    return { v[0], v[1], v[2], v[3] };
}

void Crossover::clear() noexcept
{
    for (auto& s : stages)
    {
        std::fill (std::begin (s.x1), std::end (s.x1), 0.0f);
        std::fill (std::begin (s.x2), std::end (s.x2), 0.0f);
        std::fill (std::begin (s.y1), std::end (s.y1), 0.0f);
        std::fill (std::begin (s.y2), std::end (s.y2), 0.0f);
    }
    for (int ch = 0; ch < 2; ++ch)
        firstX[ch] = firstY[ch] = secondX1[ch] = secondX2[ch] = secondY1[ch] = secondY2[ch] = 0.0f;
}

void fftMagnitudeCurve (int n, double sampleRate, float frequency, int slope, bool high, std::vector<float>& gains) noexcept
{
    const int bins = n / 2 + 1;
    gains.resize ((size_t) bins); // callers reserve n/2 + 1 beforehand
    for (int i = 0; i < bins; ++i)
    {
        const float f = (float) i * (float) (sampleRate / n);
        if (f == 0.0f)
        {
            gains[(size_t) i] = high ? 0.0f : 1.0f;
            continue;
        }
        float a = std::log2 (f / frequency);
        if (high)
            a = -a;
        float g;
        if (a >= 0.0f)
        {
            const float d = -6.0f - (float) slope * a;
            g = d >= -120.0f ? std::exp2 (d / 6.0f) : 0.0f;
        }
        else
        {
            const float d = (float) slope * a - 6.0f;
            g = d >= -120.0f ? 1.0f - std::exp2 (d / 6.0f) : 1.0f;
        }
        gains[(size_t) i] = g;
    }
}
} // namespace kelv::fsplit
