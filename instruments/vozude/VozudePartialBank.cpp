#include "instruments/vozude/VozudePartialBank.h"

namespace kelv::vozude
{
void renderPartials (double* y1, double* y0, const double* k, const float* target, double* glide, const float* decay, int partials,
                     int frames, double (*out)[4]) noexcept
{
    if (partials <= 0 || frames <= 0)
        return;
    const int groups = (partials + 7) / 8;
    for (int g = 0; g < groups; ++g)
    {
        const int base = 8 * g;
        double a[8], d[8], t[8], s1[8], s0[8], kk[8];
        for (int i = 0; i < 8; ++i)
        {
            t[i] = target[base + i];
            a[i] = glide[base + i];
            d[i] = decay[base + i];
            s1[i] = y1[base + i];
            s0[i] = y0[base + i];
            kk[i] = k[base + i];
        }
        for (int j = 0; j < frames; ++j)
        {
            for (int q = 0; q < 4; ++q)
                out[j][q] += (t[q] + a[q]) * s1[q] + (t[q + 4] + a[q + 4]) * s1[q + 4];
            for (int i = 0; i < 8; ++i)
            {
                const double y = kk[i] * s1[i] - s0[i];
                s0[i] = s1[i];
                s1[i] = y;
                a[i] *= d[i];
            }
        }
        for (int i = 0; i < 8; ++i)
        {
            y1[base + i] = s1[i];
            y0[base + i] = s0[i];
            glide[base + i] = a[i];
        }
    }
}
} // namespace kelv::vozude
