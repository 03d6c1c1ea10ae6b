#pragma once

#include <cstring>

// The partial bank's loop, compiled twice: for the baseline processor and for one with AVX (the
// same operations in the same order, no fused multiply-adds, so both give the same samples).
// Each group of eight partials is two vectors of four: lane q carries partials q and q + 4.
namespace kelv::vozude
{
// Internal linkage: each of the two files keeps its own copy built with its own flags.
namespace
{
typedef double PartialLanes __attribute__ ((vector_size (32)));

inline void loadLanes (PartialLanes& v, const double* p) noexcept { std::memcpy (&v, p, sizeof (v)); }
inline void storeLanes (double* p, const PartialLanes& v) noexcept { std::memcpy (p, &v, sizeof (v)); }

inline void partialKernel (double* y1, double* y0, const double* k, const float* target, double* glide, const float* decay, int partials,
                           int frames, double (*out)[4]) noexcept
{
    if (partials <= 0 || frames <= 0)
        return;
    const int groups = (partials + 7) / 8;
    for (int g = 0; g < groups; ++g)
    {
        const int base = 8 * g;
        PartialLanes t[2], a[2], d[2], s1[2], s0[2], kk[2];
        for (int h = 0; h < 2; ++h)
        {
            const int at = base + 4 * h;
            t[h] = PartialLanes { target[at], target[at + 1], target[at + 2], target[at + 3] };
            d[h] = PartialLanes { decay[at], decay[at + 1], decay[at + 2], decay[at + 3] };
            loadLanes (a[h], glide + at);
            loadLanes (s1[h], y1 + at);
            loadLanes (s0[h], y0 + at);
            loadLanes (kk[h], k + at);
        }
        for (int j = 0; j < frames; ++j)
        {
            PartialLanes sum;
            loadLanes (sum, out[j]);
            sum += (t[0] + a[0]) * s1[0] + (t[1] + a[1]) * s1[1];
            storeLanes (out[j], sum);
            for (int h = 0; h < 2; ++h)
            {
                const PartialLanes y = kk[h] * s1[h] - s0[h];
                s0[h] = s1[h];
                s1[h] = y;
                a[h] *= d[h];
            }
        }
        for (int h = 0; h < 2; ++h)
        {
            storeLanes (y1 + base + 4 * h, s1[h]);
            storeLanes (y0 + base + 4 * h, s0[h]);
            storeLanes (glide + base + 4 * h, a[h]);
        }
    }
}
} // namespace
} // namespace kelv::vozude
