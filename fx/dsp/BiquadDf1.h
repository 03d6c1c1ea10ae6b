#pragma once

#include <cmath>

// A direct-form-I biquad (a0 = 1) run in double precision over interleaved stereo frames, one
// channel after the other; histories below 2^-24 are set to 0 after each run. Real-time safe.
namespace kelv::dsp
{
/** Works on any section type with b0, b1, b2, a1, a2 and per-channel x1, x2, y1, y2 arrays. */
template <typename Section>
void runBiquadDf1 (Section& s, float* frames, int n) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        double x1 = s.x1[c], x2 = s.x2[c], y1 = s.y1[c], y2 = s.y2[c];
        for (int k = 0; k < n; ++k)
        {
            const double x = frames[2 * k + c];
            const double y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            frames[2 * k + c] = (float) y;
        }
        for (double* v : { &x1, &x2, &y1, &y2 })
            if (std::abs (*v) < 0x1p-24)
                *v = 0.0;
        s.x1[c] = x1;
        s.x2[c] = x2;
        s.y1[c] = y1;
        s.y2[c] = y2;
    }
}
} // namespace kelv::dsp
