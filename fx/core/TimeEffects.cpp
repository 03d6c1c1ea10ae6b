#include "fx/core/TimeEffects.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
Delay::Delay() { prepare (44100.0); }

std::uint64_t Delay::lineLengthFor (double rate) noexcept
{
    return (std::uint64_t) (longestSeconds * std::clamp (rate, 1.0, 1.0e6)) + 4;
}

void Delay::prepare (double rate) noexcept
{
    sampleRate = rate;
    const auto wanted = lineLengthFor (rate);
    if (lineL.size() < wanted)
    {
        // Only a rate above every earlier one gets here; racks prepare their effects when they
        // are built. Without the memory the lines keep their length and the echo is limited.
        try
        {
            std::vector<float> left ((size_t) wanted, 0.0f), right ((size_t) wanted, 0.0f);
            lineL.swap (left);
            lineR.swap (right);
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    lineLength = lineL.size();
    reset();
}

void Delay::reset() noexcept
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    writePos = 0;
    filterState[0] = filterState[1] = 0.0f;
}

void Delay::process (float* left, float* right, int n, const float* p, double tempo) noexcept
{
    if (n <= 0 || lineLength < 2)
        return;
    static constexpr double beatTable[8] = { 0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0 };
    const int index = std::clamp ((int) (p[0] * 8.0f), 0, 7);
    const double seconds = std::min (beatTable[index] * 60.0 / std::max (20.0, tempo), 2.99);
    std::uint64_t d = (std::uint64_t) (seconds * sampleRate);
    d = std::clamp<std::uint64_t> (d, 1, lineLength - 1);
    const float feedback = p[1] * 0.95f, mix = p[2];
    const bool pingPong = p[3] > 0.5f;
    const float g = 1.0f - 0.9f * p[4];

    for (int i = 0; i < n; ++i)
    {
        const std::uint64_t readPos = (writePos + lineLength - d) % lineLength;
        filterState[0] += (lineL[readPos] - filterState[0]) * g;
        filterState[1] += (lineR[readPos] - filterState[1]) * g;
        const float inL = left[i], inR = right[i];
        if (pingPong)
        {
            lineL[writePos] = (inL + inR) * 0.5f + feedback * filterState[1];
            lineR[writePos] = feedback * filterState[0];
        }
        else
        {
            lineL[writePos] = inL + feedback * filterState[0];
            lineR[writePos] = inR + feedback * filterState[1];
        }
        left[i] = inL + filterState[0] * mix;
        right[i] = inR + filterState[1] * mix;
        writePos = (writePos + 1) % lineLength;
    }
}

namespace
{
constexpr int combCapacity[8] = { 4960, 5274, 5661, 6005, 6293, 6593, 6880, 7142 };
constexpr int combBase[8] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr int allpassCapacity[4] = { 2522, 2022, 1586, 1081 };
constexpr int allpassBase[4] = { 556, 441, 341, 225 };
} // namespace

Reverb::Reverb()
{
    for (int i = 0; i < 16; ++i)
        combs[i].buffer.assign ((size_t) combCapacity[i % 8], 0.0f);
    for (int i = 0; i < 8; ++i)
        allpasses[i].buffer.assign ((size_t) allpassCapacity[i % 4], 0.0f);
    prepare (44100.0);
}

void Reverb::prepare (double rate) noexcept
{
    sampleRate = rate;
    lastLow = lastHigh = -1.0f;
    // The pre-delay reaches one second; its line grows with the rate, never in process.
    const auto wanted = (size_t) std::clamp (rate, 1.0, 1.0e6) + 4;
    if (preDelayLine.size() < wanted)
    {
        try
        {
            preDelayLine.assign (wanted, 0.0f);
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    preDelayLength = std::max (1, (int) preDelayLine.size());
    for (int i = 0; i < 16; ++i)
    {
        const int spread = i < 8 ? 0 : 23;
        const auto want = (std::uint64_t) ((combBase[i % 8] + spread) * rate / 44100.0);
        combs[i].used = std::clamp<std::uint64_t> (want, 1, (std::uint64_t) combCapacity[i % 8]);
    }
    for (int i = 0; i < 8; ++i)
    {
        const int spread = i < 4 ? 0 : 23;
        const auto want = (std::uint64_t) ((allpassBase[i % 4] + spread) * rate / 44100.0);
        allpasses[i].used = std::clamp<std::uint64_t> (want, 1, (std::uint64_t) allpassCapacity[i % 4]);
    }
    reset();
}

void Reverb::reset() noexcept
{
    for (auto& c : combs)
    {
        std::fill (c.buffer.begin(), c.buffer.end(), 0.0f);
        c.pos = 0;
        c.filterStore = 0.0f;
    }
    for (auto& a : allpasses)
    {
        std::fill (a.buffer.begin(), a.buffer.end(), 0.0f);
        a.pos = 0;
    }
    std::fill (preDelayLine.begin(), preDelayLine.end(), 0.0f);
    preDelayPos = 0;
    lowState[0] = lowState[1] = highState[0] = highState[1] = 0.0;
}

void Reverb::process (float* left, float* right, int n, const float* p, double) noexcept
{
    if (n <= 0)
        return;
    if (dsp::differs (p[5], lastLow) || dsp::differs (p[6], lastHigh))
    {
        lastLow = p[5];
        lastHigh = p[6];
        const double q = 1.0 / std::sqrt (2.0);
        lowCut = dsp::highPass (std::min (0.45 * sampleRate, 20.0 * std::pow (150.0, dsp::clamp01 (p[5]))), q, sampleRate);
        highCut = dsp::lowPass (std::min (0.45 * sampleRate, 500.0 * std::pow (44.0, dsp::clamp01 (p[6]))), q, sampleRate);
    }
    const int preDelay = std::min (preDelayLength - 1, std::max (0, (int) (p[7] * sampleRate)));
    const float feedback = p[0] * 0.28f + 0.7f, damp = p[1] * 0.4f;
    const float wet1 = p[2] * 0.5f + 0.5f, wet2 = (1.0f - p[2]) * 0.5f;

    for (int start = 0; start < n; start += 256)
    {
        const int m = std::min (256, n - start);
        for (int i = 0; i < m; ++i)
        {
            float u = (left[start + i] + right[start + i]) * 0.015f;
            if (p[5] > 0.001f)
                u = (float) dsp::StereoBiquad::run (lowCut, u, lowState[0], lowState[1]);
            if (p[6] < 0.999f)
                u = (float) dsp::StereoBiquad::run (highCut, u, highState[0], highState[1]);
            if (preDelay > 0)
            {
                preDelayLine[(size_t) preDelayPos] = u;
                u = preDelayLine[(size_t) ((preDelayPos - preDelay + preDelayLength) % preDelayLength)];
                preDelayPos = (preDelayPos + 1) % preDelayLength;
            }
            work[i] = u;
            outL[i] = outR[i] = 0.0f;
        }
        for (int side = 0; side < 2; ++side)
        {
            float* out = side == 0 ? outL : outR;
            // Each line's state in locals while it runs: the stores to the lines and the output
            // cannot alias them, so they stay in registers.
            for (int c = 0; c < 8; ++c)
            {
                auto& comb = combs[side * 8 + c];
                float* const buffer = comb.buffer.data();
                const std::uint64_t used = comb.used;
                std::uint64_t pos = comb.pos;
                float store = comb.filterStore;
                for (int i = 0; i < m; ++i)
                {
                    const float y = buffer[pos];
                    store = store * damp + y * (1.0f - damp);
                    buffer[pos] = work[i] + store * feedback;
                    if (++pos >= used)
                        pos = 0;
                    out[i] += y;
                }
                comb.pos = pos;
                comb.filterStore = store;
            }
            for (int a = 0; a < 4; ++a)
            {
                auto& ap = allpasses[side * 4 + a];
                float* const buffer = ap.buffer.data();
                const std::uint64_t used = ap.used;
                std::uint64_t pos = ap.pos;
                for (int i = 0; i < m; ++i)
                {
                    const float b = buffer[pos];
                    const float x = out[i];
                    out[i] = b - x;
                    buffer[pos] = x + b * 0.5f;
                    if (++pos >= used)
                        pos = 0;
                }
                ap.pos = pos;
            }
        }
        for (int i = 0; i < m; ++i)
        {
            const float inL = left[start + i], inR = right[start + i];
            left[start + i] = inL * p[4] + (outL[i] * wet1 + outR[i] * wet2) * p[3];
            right[start + i] = inR * p[4] + (outR[i] * wet1 + outL[i] * wet2) * p[3];
        }
    }
}

Chorus::Chorus() : lineL ((size_t) capacity, 0.0f), lineR ((size_t) capacity, 0.0f) {}

void Chorus::prepare (double rate) noexcept
{
    sampleRate = rate;
    usedLength = std::clamp ((int) (rate * 0.05 + 4.0), 1, capacity);
    reset();
}

void Chorus::reset() noexcept
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    writePos = 0;
    lfoPhase = 0.0;
}

void Chorus::process (float* left, float* right, int n, const float* p, double) noexcept
{
    if (n <= 0)
        return;
    const double rateFactor = std::pow (100.0, dsp::clamp01 (p[0]));
    const double base = 0.012 * sampleRate;
    const double depth = p[1] * 4.0 * 0.001 * sampleRate;

    auto readAt = [this] (const std::vector<float>& line, double pos) noexcept {
        while (pos < 0.0)
            pos += usedLength;
        int i0 = (int) pos;
        if (i0 >= usedLength)
            i0 %= usedLength;
        const int i1 = i0 + 1 >= usedLength ? 0 : i0 + 1;
        const float frac = (float) (pos - std::floor (pos));
        return line[(size_t) i0] + (line[(size_t) i1] - line[(size_t) i0]) * frac;
    };

    for (int i = 0; i < n; ++i)
    {
        const double x = lfoPhase < 0.5 ? lfoPhase : lfoPhase - 1.0;
        const double t = 2.0 * x;
        double l = (1.0 - std::abs (t)) * 4.0 * t;
        l = (std::abs (l) * l - l) * 0.225 + l;

        const float inL = left[i], inR = right[i];
        const float vL = readAt (lineL, writePos - (base + (1.0 + l) * depth));
        const float vR = readAt (lineR, writePos - (base + (1.0 - l) * depth));
        lineL[(size_t) writePos] = vL * p[3] * 0.7f + inL;
        lineR[(size_t) writePos] = vR * p[3] * 0.7f + inR;
        left[i] = inL + (vL - inL) * p[2] * 0.5f;
        right[i] = inR + (vR - inR) * p[2] * 0.5f;

        writePos = (writePos + 1) % usedLength;
        lfoPhase += rateFactor * 0.05 / sampleRate;
        if (lfoPhase >= 1.0)
            lfoPhase -= 1.0;
    }
}
} // namespace kelv
