// Audio thread: the windowed-sinc read of both wavetables four doubles at a time. This file alone
// is built for AVX; the engine calls it only where the processor has it.
#include "instruments/zare/ZareEngine.h"

#if defined(__AVX__)
#include <immintrin.h>
#endif

namespace kelv::zare
{
void sincReadWide (const float* newest, const float* previous, int mask, int base, const double* weights, float& outNewest,
                   float& outPrevious) noexcept
{
#if defined(__AVX__)
    // The tables carry 64 guard samples past their end, so a window that starts inside reads on.
    if (base >= 0 && base <= mask + 1)
    {
        __m256d sa = _mm256_setzero_pd(), sb = _mm256_setzero_pd();
        for (int k = 0; k < 64; k += 4)
        {
            const __m256d w = _mm256_loadu_pd (weights + k);
            sa = _mm256_add_pd (sa, _mm256_mul_pd (_mm256_cvtps_pd (_mm_loadu_ps (newest + base + k)), w));
            sb = _mm256_add_pd (sb, _mm256_mul_pd (_mm256_cvtps_pd (_mm_loadu_ps (previous + base + k)), w));
        }
        alignas (32) double a[4], b[4];
        _mm256_store_pd (a, sa);
        _mm256_store_pd (b, sb);
        outNewest = (float) ((a[0] + a[1]) + (a[2] + a[3]));
        outPrevious = (float) ((b[0] + b[1]) + (b[2] + b[3]));
        return;
    }
#endif
    double sa = 0.0, sb = 0.0;
    for (int k = 0; k < 64; ++k)
    {
        const int at = (base + k) & mask;
        sa += newest[at] * weights[k];
        sb += previous[at] * weights[k];
    }
    outNewest = (float) sa;
    outPrevious = (float) sb;
}
} // namespace kelv::zare
