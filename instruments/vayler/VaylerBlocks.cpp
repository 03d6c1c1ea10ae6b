#include "instruments/vayler/VaylerBlocks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelv::vayler
{
namespace
{
    struct ShelfCoefficients
    {
        double b0, b1, b2, a0, a1, a2;
    };

    ShelfCoefficients lowShelf (double A, double cw, double q)
    {
        return { A * ((A + 1) - (A - 1) * cw + q), 2 * A * ((A - 1) - (A + 1) * cw), A * ((A + 1) - (A - 1) * cw - q),
                 (A + 1) + (A - 1) * cw + q, -2 * ((A - 1) + (A + 1) * cw), (A + 1) + (A - 1) * cw - q };
    }

    ShelfCoefficients highShelf (double A, double cw, double q)
    {
        return { A * ((A + 1) + (A - 1) * cw + q), -2 * A * ((A - 1) + (A + 1) * cw), A * ((A + 1) + (A - 1) * cw - q),
                 (A + 1) - (A - 1) * cw + q, 2 * ((A - 1) - (A + 1) * cw), (A + 1) - (A - 1) * cw - q };
    }
} // namespace

void ShelfBlock::designShelf (int index, float freqHz, float gainDb, float slope) noexcept
{
    const double s = std::max (slope, 0.01f);
    if (2.0f * freqHz > shelfRate)
        freqHz = 0.49f * shelfRate;
    const double A = std::pow (10.0, (double) gainDb * 0.025);
    const double w0 = 6.2831855 * freqHz / shelfRate;
    const double cw = std::cos (w0), sw = std::sin (w0);
    const double q = std::sqrt (std::max (0.0, (A * A + 1) / s - (A - 1) * (A - 1))) * sw;
    const auto c = (index & 1) == 0 ? lowShelf (A, cw, q) : highShelf (A, cw, q);
    auto& f = shelves[index & 3];
    f.b0 = (float) (c.b0 / c.a0);
    f.b1 = (float) (c.b1 / c.a0);
    f.b2 = (float) (c.b2 / c.a0);
    f.a1 = (float) (c.a1 / c.a0);
    f.a2 = (float) (c.a2 / c.a0);
}

void ShelfBlock::designShelves() noexcept
{
    designShelf (0, lowFreqFactor * 400.0f, lowGainFactor * 24.0f, lowSlope);
    designShelf (1, highFreqFactor * 5000.0f + 7500.0f, highGainFactor * 24.0f, 1.0f);
    designShelf (2, lowFreqFactor * 400.0f, lowGainFactor * 24.0f, lowSlope);
    designShelf (3, highFreqFactor * 5000.0f + 7500.0f, highGainFactor * 24.0f, 1.0f);
}

float BiquadBank::process (int s, float x) noexcept
{
    const float y = (float) ((double) b0[s] * x + (double) b1[s] * x1[s] + (double) b2[s] * x2[s] - (double) a1[s] * y1[s] - (double) a2[s] * y2[s]);
    x2[s] = x1[s];
    x1[s] = x;
    y2[s] = y1[s];
    y1[s] = y;
    return y;
}

void designBiquad (BiquadBank& bank, int type, float gainDb, float freqHz, float sampleRate, float bandwidthOct, int slot) noexcept
{
    const double A = std::pow (10.0, (double) gainDb * 0.025);
    const double w0 = 6.2831855 * freqHz / sampleRate;
    const double sw = std::sin (w0), cw = std::cos (w0);
    ShelfCoefficients c;
    if (type == peakingShape)
    {
        const double alpha = sw * std::sinh ((double) (0.3465736f * bandwidthOct) * w0 / sw);
        c = { 1 + alpha * A, -2 * cw, 1 - alpha * A, 1 + alpha / A, -2 * cw, 1 - alpha / A };
    }
    else
    {
        const double q = sw * std::sqrt (2 * A);
        c = type == lowShelfShape ? lowShelf (A, cw, q) : highShelf (A, cw, q);
    }
    bank.b0[slot] = (float) (c.b0 / c.a0);
    bank.b1[slot] = (float) (c.b1 / c.a0);
    bank.b2[slot] = (float) (c.b2 / c.a0);
    bank.a1[slot] = (float) (c.a1 / c.a0);
    bank.a2[slot] = (float) (c.a2 / c.a0);
}

float FrequencyShifter::step (float x, float phase) noexcept
{
    static constexpr float ka[3] = { 0.232829f, 0.843573f, 0.980351f }, kb[3] = { 0.612779f, 0.942636f, 0.995302f };
    const auto chain = [x] (const float* k, float (&in)[3][2], float (&out)[3][2])
    {
        float u = x;
        for (int s = 0; s < 3; ++s)
        {
            const float y = (float) ((double) in[s][1] + (double) k[s] * ((double) out[s][1] - u));
            in[s][1] = in[s][0];
            in[s][0] = u;
            out[s][1] = out[s][0];
            out[s][0] = y;
            u = y;
        }
        return u;
    };
    const float a = chain (ka, inA, outA);
    const float b = lastB;
    lastB = chain (kb, inB, outB);
    const float theta = phase * 6.28318f;
    const float pi = theta * 10430.0546875f;
    const float pj = (float) ((double) theta + 1.570795) * 10430.0546875f;
    const auto i = (std::uint16_t) (std::int64_t) pi, j = (std::uint16_t) (std::int64_t) pj;
    const float* table = sineTable();
    return (float) ((double) a * table[i] + (double) b * table[j]);
}

float ladderStep (LadderState& s, float input, float cutoff, float resonance, float limit) noexcept
{
    const double f = limit > 0.0f ? std::min (limit, cutoff) : cutoff;
    const float k = (float) (3.6 * f - 1.6 * f * f - 1.0);
    const float p = (float) (((double) k + 1.0) * 0.5);
    const float r = (float) ((double) s.y4 * ((double) resonance / ((double) cutoff * 20000.0 + 5050.0)) * 12000.0);
    const float x = (float) ((double) input - 2.0 * r);
    const float y1 = (float) ((double) p * ((double) x + s.xPrev) - (double) k * s.y1);
    const float y2 = (float) ((double) p * ((double) y1 + s.y1Prev) - (double) k * s.y2);
    const float y3 = (float) ((double) p * ((double) y2 + s.y2Prev) - (double) k * s.y3);
    float y4 = (float) ((double) p * ((double) y3 + s.y3Prev) - (double) k * s.y4);
    y4 = (float) ((double) y4 - (double) y4 * y4 * y4 * 0.01667);
    s.y1 = y1, s.y2 = y2, s.y3 = y3, s.y4 = y4;
    s.xPrev = x, s.y1Prev = y1, s.y2Prev = y2, s.y3Prev = y3;
    return (float) (0.0001 * (double) y4 * (40000.0 - cutoff));
}

const float* sineTable()
{
    static const std::vector<float> table = []
    {
        std::vector<float> t (65536);
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = (float) std::sin (6.28318 * 1.5258789e-05 * (double) i);
        return t;
    }();
    return table.data();
}
} // namespace kelv::vayler
