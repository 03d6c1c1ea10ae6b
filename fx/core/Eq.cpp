#include "fx/core/Eq.h"

#include <cmath>

namespace kelv
{
Eq::Eq() { copy.fill (-1.0f); }

void Eq::prepare (double rate) noexcept
{
    sampleRate = rate;
    copy.fill (-1.0f);
    reset();
}

void Eq::reset() noexcept
{
    for (auto& s : sections)
        s.clear();
}

void Eq::process (float* left, float* right, int n, const float* p, double) noexcept
{
    if (n <= 0)
        return;

    bool changed = false;
    for (int i = 0; i < 192; ++i)
        if (dsp::differs (p[i], copy[(size_t) i]))
        {
            changed = true;
            break;
        }
    if (changed)
    {
        for (int i = 0; i < 192; ++i)
            copy[(size_t) i] = p[i];
        auto gainA = [] (float v) { return std::pow (10.0, (v - 0.5) * 36.0 / 40.0); };

        double w0 = 2.0 * dsp::pi * 120.0 / sampleRate;
        sections[0].c = dsp::lowShelfAlpha (gainA (p[0]), std::cos (w0), std::sin (w0) / 2.0 * std::sqrt (2.0));

        const double fMid = 200.0 * std::pow (25.0, dsp::clamp01 (p[2]));
        w0 = 2.0 * dsp::pi * fMid / sampleRate;
        {
            const double A = gainA (p[1]), cw = std::cos (w0), alpha = std::sin (w0) / 1.6;
            sections[1].c = dsp::normalise (1.0 + alpha * A, -2.0 * cw, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * cw, 1.0 - alpha / A);
        }

        w0 = 2.0 * dsp::pi * 8000.0 / sampleRate;
        sections[2].c = dsp::highShelfAlpha (gainA (p[3]), std::cos (w0), std::sin (w0) / 2.0 * std::sqrt (2.0));

        outputGain = (float) std::pow (10.0, (p[4] - 0.5) * 36.0 / 20.0);
    }

    for (int i = 0; i < n; ++i)
    {
        float l = left[i], r = right[i];
        for (auto& s : sections)
        {
            l = (float) s.left (l);
            r = (float) s.right (r);
        }
        left[i] = l * outputGain;
        right[i] = r * outputGain;
    }
}
} // namespace kelv
