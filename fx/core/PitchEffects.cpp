#include "fx/core/PitchEffects.h"

#include "fx/core/Biquad.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
PitchShift::PitchShift() : lineL ((size_t) capacity, 0.0f), lineR ((size_t) capacity, 0.0f) {}

void PitchShift::prepare (double rate) noexcept
{
    sampleRate = rate;
    usedLength = std::clamp ((int) (rate * 0.13 + 8.0), 8, capacity);
    reset();
}

void PitchShift::reset() noexcept
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    phase = 0.0;
    writePos = 0;
}

void PitchShift::process (float* left, float* right, int n, const float* p, double) noexcept
{
    if (n <= 0)
        return;
    const double semis = p[0] < 0.0f ? -24.0 : std::round ((std::min (p[0], 1.0f) - 0.5) * 48.0);
    const double cents = p[1] < 0.0f ? -1.0 : (std::min (p[1], 1.0f) - 0.5) * 200.0 / 100.0;
    const double ratio = std::pow (2.0, (semis + cents) / 12.0);
    const double window = std::min ((dsp::clamp01 (p[3]) * 100.0 + 20.0) * 0.001 * sampleRate, (double) (usedLength - 4));
    if (window < 1.0)
        return; // not prepared yet
    const float mix = dsp::clamp01f (p[2]);
    const double step = (1.0 - ratio) / window;

    auto tap = [this] (const std::vector<float>& line, double pos) noexcept {
        while (pos < 0.0)
            pos += usedLength;
        const int i0 = (int) pos % usedLength;
        const int i1 = i0 + 1 >= usedLength ? 0 : i0 + 1;
        const float frac = (float) (pos - std::floor (pos));
        return line[(size_t) i0] + (line[(size_t) i1] - line[(size_t) i0]) * frac;
    };

    for (int i = 0; i < n; ++i)
    {
        lineL[(size_t) writePos] = left[i];
        lineR[(size_t) writePos] = right[i];
        const double second = phase + 0.5 < 1.0 ? phase + 0.5 : phase - 0.5;
        const float gA = (float) std::sin (dsp::pi * phase), gB = (float) std::sin (dsp::pi * second);
        const double dA = writePos - (1.0 + window * phase);
        const double dB = writePos - (1.0 + window * second);
        const float wl = gA * tap (lineL, dA) + gB * tap (lineL, dB);
        const float wr = gA * tap (lineR, dA) + gB * tap (lineR, dB);
        left[i] += (wl - left[i]) * mix;
        right[i] += (wr - right[i]) * mix;
        phase += step;
        phase -= std::floor (phase);
        writePos = (writePos + 1) % usedLength;
    }
}

void FreqShift::prepare (double rate) noexcept
{
    sampleRate = rate;
    reset();
}

void FreqShift::reset() noexcept
{
    oscillatorPhase = 0.0;
    sides[0] = Side {};
    sides[1] = Side {};
}

void FreqShift::process (float* left, float* right, int n, const float* p, double) noexcept
{
    if (n <= 0)
        return;
    static constexpr float coefA[4] = { 0.4794009f, 0.8762185f, 0.97659755f, 0.9974992f };
    static constexpr float coefB[4] = { 0.1617585f, 0.7330289f, 0.94534963f, 0.99059916f };
    const double d = 2.0 * (std::min (p[0], 1.0f) - 0.5);
    const double shiftHz = p[0] < 0.0f ? -2000.0 : std::abs (d) * d * 2000.0;
    const double increment = shiftHz / sampleRate;
    const float mix = dsp::clamp01f (p[1]);
    const float rightSign = 1.0f - 2.0f * dsp::clamp01f (p[2]);

    auto chain = [] (Section* sections, const float* coefs, float x) noexcept {
        for (int k = 0; k < 4; ++k)
        {
            auto& s = sections[k];
            const float y = coefs[k] * (x + s.y2) - s.x2;
            s.x2 = s.x1;
            s.x1 = x;
            s.y2 = s.y1;
            s.y1 = y;
            x = y;
        }
        return x;
    };

    for (int i = 0; i < n; ++i)
    {
        const float c = (float) std::cos (2.0 * dsp::pi * oscillatorPhase);
        const float s = (float) std::sin (2.0 * dsp::pi * oscillatorPhase);
        float* io[2] = { left + i, right + i };
        for (int side = 0; side < 2; ++side)
        {
            auto& st = sides[side];
            const float x = *io[side];
            const float a = chain (st.a, coefA, x);
            const float b = chain (st.b, coefB, x);
            const float delayed = st.delayedA;
            st.delayedA = a;
            const float sign = side == 0 ? 1.0f : rightSign;
            const float wet = delayed * c + sign * b * s;
            *io[side] = x + (wet - x) * mix;
        }
        oscillatorPhase += increment;
        oscillatorPhase -= std::floor (oscillatorPhase);
    }
}
} // namespace kelv
