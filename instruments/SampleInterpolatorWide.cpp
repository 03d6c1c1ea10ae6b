// The interpolator's table reads with eight-wide fused multiply-adds. This file alone is built for
// AVX2 and FMA; the interpolator calls it only when the processor has them.
#include "instruments/SampleInterpolatorKernels.h"

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>

namespace kelv::interpolation
{
namespace
{
/** Both sums at once: [l01 l23 r01 r23 | l45 l67 r45 r67] -> [l r l r]. */
inline __m128 horizontalSums (__m256 left, __m256 right) noexcept
{
    const __m256 pairs = _mm256_hadd_ps (left, right);
    const __m128 quads = _mm_add_ps (_mm256_castps256_ps128 (pairs), _mm256_extractf128_ps (pairs, 1));
    return _mm_hadd_ps (quads, quads);
}

/** The two sums of one frame's windows with the weights of a row at a fraction. */
template <int taps, bool mono>
inline void sumsWide (const float* row, float f, const float* left, const float* right, __m256& sumL, __m256& sumR) noexcept
{
    const __m256 fraction = _mm256_set1_ps (f);
    sumL = _mm256_setzero_ps();
    sumR = _mm256_setzero_ps();
#pragma GCC unroll 4
    for (int k = 0; k < taps; k += 8)
    {
        const __m256 w = _mm256_fmadd_ps (fraction, _mm256_loadu_ps (row + taps + k), _mm256_loadu_ps (row + k));
        sumL = _mm256_fmadd_ps (w, _mm256_loadu_ps (left + k), sumL);
        if constexpr (! mono)
            sumR = _mm256_fmadd_ps (w, _mm256_loadu_ps (right + k), sumR);
    }
    if constexpr (mono)
        sumR = sumL;
}

/** Two frames: [l r] of each from the same reduction as one frame's, so the values match. */
template <int taps>
inline void readTwoWide (const float* row, float f, const float* left, const float* right, const float* row2, float f2, const float* left2,
                         const float* right2, float* outLeft, float* outRight) noexcept
{
    __m256 aL, aR, bL, bR;
    if (left == right)
    {
        sumsWide<taps, true> (row, f, left, right, aL, aR);
        sumsWide<taps, true> (row2, f2, left2, right2, bL, bR);
    }
    else
    {
        sumsWide<taps, false> (row, f, left, right, aL, aR);
        sumsWide<taps, false> (row2, f2, left2, right2, bL, bR);
    }
    const __m256 pairsA = _mm256_hadd_ps (aL, aR), pairsB = _mm256_hadd_ps (bL, bR);
    const __m128 quadsA = _mm_add_ps (_mm256_castps256_ps128 (pairsA), _mm256_extractf128_ps (pairsA, 1));
    const __m128 quadsB = _mm_add_ps (_mm256_castps256_ps128 (pairsB), _mm256_extractf128_ps (pairsB, 1));
    const __m128 all = _mm_hadd_ps (quadsA, quadsB); // [aL aR bL bR]
    outLeft[0] = _mm_cvtss_f32 (all);
    outRight[0] = _mm_cvtss_f32 (_mm_shuffle_ps (all, all, 1));
    outLeft[1] = _mm_cvtss_f32 (_mm_shuffle_ps (all, all, 2));
    outRight[1] = _mm_cvtss_f32 (_mm_shuffle_ps (all, all, 3));
}

template <int taps>
inline void readWide (const float* row, float f, const float* left, const float* right, float& outLeft, float& outRight) noexcept
{
    const __m256 fraction = _mm256_set1_ps (f);
    __m256 sumL = _mm256_setzero_ps(), sumR = _mm256_setzero_ps();
    if (left == right)
    {
#pragma GCC unroll 4
        for (int k = 0; k < taps; k += 8)
        {
            const __m256 w = _mm256_fmadd_ps (fraction, _mm256_loadu_ps (row + taps + k), _mm256_loadu_ps (row + k));
            sumL = _mm256_fmadd_ps (w, _mm256_loadu_ps (left + k), sumL);
        }
        outLeft = outRight = _mm_cvtss_f32 (horizontalSums (sumL, sumL));
        return;
    }
#pragma GCC unroll 4
    for (int k = 0; k < taps; k += 8)
    {
        const __m256 w = _mm256_fmadd_ps (fraction, _mm256_loadu_ps (row + taps + k), _mm256_loadu_ps (row + k));
        sumL = _mm256_fmadd_ps (w, _mm256_loadu_ps (left + k), sumL);
        sumR = _mm256_fmadd_ps (w, _mm256_loadu_ps (right + k), sumR);
    }
    const __m128 both = horizontalSums (sumL, sumR);
    outLeft = _mm_cvtss_f32 (both);
    outRight = _mm_cvtss_f32 (_mm_shuffle_ps (both, both, 1));
}
} // namespace

bool wideKernelsAvailable() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

void polyphaseReadWide24 (const float* row, float f, const float* l, const float* r, float& outL, float& outR) noexcept { readWide<24> (row, f, l, r, outL, outR); }
void polyphaseReadWide32 (const float* row, float f, const float* l, const float* r, float& outL, float& outR) noexcept { readWide<32> (row, f, l, r, outL, outR); }
int tableRunWide24 (const RunRequest& q, double& position) noexcept
{
    return tableRunWith (q, position, [] (auto&&... a) { readWide<24> (a...); }, [] (auto&&... a) { readTwoWide<24> (a...); });
}
int tableRunWide32 (const RunRequest& q, double& position) noexcept
{
    return tableRunWith (q, position, [] (auto&&... a) { readWide<32> (a...); }, [] (auto&&... a) { readTwoWide<32> (a...); });
}
} // namespace kelv::interpolation

#else
namespace kelv::interpolation
{
bool wideKernelsAvailable() noexcept { return false; }
void polyphaseReadWide24 (const float*, float, const float*, const float*, float&, float&) noexcept {}
void polyphaseReadWide32 (const float*, float, const float*, const float*, float&, float&) noexcept {}
int tableRunWide24 (const RunRequest&, double&) noexcept { return 0; }
int tableRunWide32 (const RunRequest&, double&) noexcept { return 0; }
} // namespace kelv::interpolation
#endif
