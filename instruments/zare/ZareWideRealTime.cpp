// Audio thread: the windowed-sinc read of both wavetables and the radix-2 passes of the inverse
// transform, four doubles at a time. This file alone is built for AVX; the engine calls it only
// where the processor has it.

#if defined(__AVX__)
#include <immintrin.h>
#endif

// Declared here rather than through the engine's header, so that no inline code of other headers
// is built for AVX in this file.
namespace kelv::zare
{
void fftPassPlain (double* re, double* im, int n, int len, const double* twiddleCos, const double* twiddleSin, int tableSize) noexcept;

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

void fftPassesWide (double* re, double* im, int n, const double* wideCos, const double* wideSin, const double* twiddleCos,
                    const double* twiddleSin, int tableSize) noexcept
{
    int len = 2;
    for (; len <= n && len < 8; len *= 2)
        fftPassPlain (re, im, n, len, twiddleCos, twiddleSin, tableSize);
#if defined(__AVX__)
    for (; len <= n; len *= 2)
    {
        const int half = len / 2;
        const double* wc = wideCos + half - 4;
        const double* ws = wideSin + half - 4;
        for (int start = 0; start < n; start += len)
            for (int j = 0; j < half; j += 4)
            {
                const __m256d wr = _mm256_loadu_pd (wc + j), wi = _mm256_loadu_pd (ws + j);
                double* ra = re + start + j;
                double* ia = im + start + j;
                double* rb = ra + half;
                double* ib = ia + half;
                const __m256d br = _mm256_loadu_pd (rb), bi = _mm256_loadu_pd (ib);
                const __m256d xr = _mm256_sub_pd (_mm256_mul_pd (br, wr), _mm256_mul_pd (bi, wi));
                const __m256d xi = _mm256_add_pd (_mm256_mul_pd (br, wi), _mm256_mul_pd (bi, wr));
                const __m256d ar = _mm256_loadu_pd (ra), ai = _mm256_loadu_pd (ia);
                _mm256_storeu_pd (rb, _mm256_sub_pd (ar, xr));
                _mm256_storeu_pd (ib, _mm256_sub_pd (ai, xi));
                _mm256_storeu_pd (ra, _mm256_add_pd (ar, xr));
                _mm256_storeu_pd (ia, _mm256_add_pd (ai, xi));
            }
    }
#endif
    for (; len <= n; len *= 2)
        fftPassPlain (re, im, n, len, twiddleCos, twiddleSin, tableSize);
}
} // namespace kelv::zare
