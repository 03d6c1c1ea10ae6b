#include "instruments/SampleInterpolator.h"
#include "instruments/SampleInterpolatorKernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <immintrin.h>
#define KELV_INTERPOLATOR_SSE 1
#endif

namespace kelv
{
namespace
{
using namespace interpolation;
constexpr double pi = 3.141592653589793;
constexpr int halfWidths[10] { 1, 1, 3, 8, 12, 16, 32, 64, 128, 256 };

/** Polyphase tables of the windowed sinc for the tabulated half-widths: per cut-off grid step g
    (read speed 2^(g / steps per octave), g = 0 for speeds up to 1), kernelPhases + 1 rows, each
    2N weights followed by 2N differences to the next row. Built once, never freed. */
struct KernelBank
{
    static constexpr int tabulated[2] { 12, 16 };
    std::vector<float> tables[2];
    int gridCount[2] {};

    static int slotOf (int halfWidth) noexcept { return halfWidth == 12 ? 0 : (halfWidth == 16 ? 1 : -1); }

    const float* table (int halfWidth, int grid) const noexcept
    {
        const int slot = slotOf (halfWidth);
        if (slot < 0 || grid < 0 || grid >= gridCount[slot])
            return nullptr;
        const size_t size = (size_t) (SampleInterpolator::kernelPhases + 1) * (size_t) (4 * halfWidth);
        return tables[slot].data() + (size_t) grid * size;
    }

    KernelBank()
    {
        constexpr int phases = SampleInterpolator::kernelPhases;
        for (int slot = 0; slot < 2; ++slot)
        {
            const int n = tabulated[slot], taps = 2 * n;
            // Speeds beyond the rounding point widen the kernel (see setRatio): no table there.
            gridCount[slot] = (int) std::ceil (std::log2 (n + 0.5) * SampleInterpolator::cutoffStepsPerOctave);
            const size_t size = (size_t) (phases + 1) * (size_t) (2 * taps);
            tables[slot].assign (size * (size_t) gridCount[slot], 0.0f);
            std::vector<double> row ((size_t) taps), next ((size_t) taps);
            for (int g = 0; g < gridCount[slot]; ++g)
            {
                const double cutoff = pi / std::exp2 ((double) g / SampleInterpolator::cutoffStepsPerOctave);
                const auto weights = [&] (int p, std::vector<double>& out)
                {
                    const double x = std::max ((double) p / phases, 1.0e-25);
                    for (int slotIndex = 0; slotIndex < taps; ++slotIndex)
                    {
                        const double t = x - (double) (slotIndex - (n - 1));
                        const double w = std::cos (pi / n * t);
                        const double sinc = std::abs (t) < 1.0e-20 ? cutoff / pi : std::sin (cutoff * t) / (pi * t);
                        out[(size_t) slotIndex] = sinc * (0.18 + 0.5 * w + 0.32 * w * w);
                    }
                };
                float* table = tables[slot].data() + (size_t) g * size;
                weights (0, row);
                for (int p = 0; p <= phases; ++p)
                {
                    weights (std::min (p + 1, phases), next);
                    float* out = table + (size_t) p * (size_t) (2 * taps);
                    for (int k = 0; k < taps; ++k)
                    {
                        out[k] = (float) row[(size_t) k];
                        out[taps + k] = (float) (next[(size_t) k] - row[(size_t) k]);
                    }
                    std::swap (row, next);
                }
            }
        }
    }
};

std::atomic<const KernelBank*> kernelBank { nullptr };

/** The weights of a row at fraction f between it and the next, applied to both windows (once
    for a mono read): whole vectors of four taps, no branch inside. */
template <int taps, bool mono>
inline void polyphaseRead (const float* row, float f, const float* left, const float* right, float& outLeft, float& outRight) noexcept
{
#if KELV_INTERPOLATOR_SSE
    const __m128 fraction = _mm_set1_ps (f);
    __m128 l0 = _mm_setzero_ps(), l1 = _mm_setzero_ps(), r0 = _mm_setzero_ps(), r1 = _mm_setzero_ps();
    for (int k = 0; k < taps; k += 8)
    {
        const __m128 w0 = _mm_add_ps (_mm_loadu_ps (row + k), _mm_mul_ps (fraction, _mm_loadu_ps (row + taps + k)));
        const __m128 w1 = _mm_add_ps (_mm_loadu_ps (row + k + 4), _mm_mul_ps (fraction, _mm_loadu_ps (row + taps + k + 4)));
        l0 = _mm_add_ps (l0, _mm_mul_ps (w0, _mm_loadu_ps (left + k)));
        l1 = _mm_add_ps (l1, _mm_mul_ps (w1, _mm_loadu_ps (left + k + 4)));
        if constexpr (! mono)
        {
            r0 = _mm_add_ps (r0, _mm_mul_ps (w0, _mm_loadu_ps (right + k)));
            r1 = _mm_add_ps (r1, _mm_mul_ps (w1, _mm_loadu_ps (right + k + 4)));
        }
    }
    const auto horizontalSum = [] (__m128 v)
    {
        const __m128 pairs = _mm_add_ps (v, _mm_movehl_ps (v, v));
        return _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_shuffle_ps (pairs, pairs, 1)));
    };
    outLeft = horizontalSum (_mm_add_ps (l0, l1));
    outRight = mono ? outLeft : horizontalSum (_mm_add_ps (r0, r1));
#else
    float sumL[8] {}, sumR[8] {};
    for (int k = 0; k < taps; k += 8)
        for (int lane = 0; lane < 8; ++lane)
        {
            const float w = row[k + lane] + f * row[taps + k + lane];
            sumL[lane] += w * left[k + lane];
            if constexpr (! mono)
                sumR[lane] += w * right[k + lane];
        }
    const auto total = [] (const float* v) { return ((v[0] + v[4]) + (v[2] + v[6])) + ((v[1] + v[5]) + (v[3] + v[7])); };
    outLeft = total (sumL);
    outRight = mono ? outLeft : total (sumR);
#endif
}

template <int taps>
void polyphaseReadPortable (const float* row, float f, const float* left, const float* right, float& outLeft, float& outRight) noexcept
{
    if (left == right)
        polyphaseRead<taps, true> (row, f, left, right, outLeft, outRight);
    else
        polyphaseRead<taps, false> (row, f, left, right, outLeft, outRight);
}

template <int taps>
int tableRunPortable (const RunRequest& q, double& position) noexcept
{
    return tableRunWith (
        q, position, [] (auto&&... a) { polyphaseReadPortable<taps> (a...); },
        [] (const float* row, float f, const float* l, const float* r, const float* row2, float f2, const float* l2, const float* r2,
            float* outL, float* outR)
        {
            polyphaseReadPortable<taps> (row, f, l, r, outL[0], outR[0]);
            polyphaseReadPortable<taps> (row2, f2, l2, r2, outL[1], outR[1]);
        });
}

/** The table readers for 24 and 32 taps, one read and a run of reads, chosen once for the processor. */
struct TableReaders
{
    TableRead taps24 = polyphaseReadPortable<24>;
    TableRead taps32 = polyphaseReadPortable<32>;
    TableRun run24 = tableRunPortable<24>;
    TableRun run32 = tableRunPortable<32>;
    TableReaders()
    {
        if (wideKernelsAvailable())
        {
            taps24 = polyphaseReadWide24;
            taps32 = polyphaseReadWide32;
            run24 = tableRunWide24;
            run32 = tableRunWide32;
        }
    }
};
const TableReaders tableReaders;
} // namespace

void SampleInterpolator::prepareKernelTables()
{
    static std::once_flag once;
    std::call_once (once, [] { kernelBank.store (new KernelBank(), std::memory_order_release); });
}

void SampleInterpolator::selectKernelTable (double speed) noexcept
{
    kernelTable = nullptr;
    const auto* bank = kernelBank.load (std::memory_order_acquire);
    if (bank == nullptr || halfWidth != baseHalfWidth)
        return;
    const double a = std::abs (speed);
    const int grid = a > 1.0 ? (int) std::lround (std::log2 (a) * cutoffStepsPerOctave) : 0;
    kernelTable = bank->table (halfWidth, grid);
}

void SampleInterpolator::setQuality (int quality) noexcept
{
    quality = std::clamp (quality, 1, 9);
    baseHalfWidth = halfWidth = halfWidths[quality];
    if (quality >= 3)
    {
        windowStep = pi / halfWidth;
        twoCosWindowStep = 2.0 * std::cos (windowStep);
        sinWindowStep = std::sin (windowStep);
    }
    lastRatio = -1.0;
    selectKernelTable (cutoff > 0.0 && cutoff < pi ? pi / cutoff : 1.0);
}

void SampleInterpolator::setRatio (double ratio) noexcept
{
    if (ratio == lastRatio)
        return;
    lastRatio = ratio;
    if (halfWidth < 7)
        return;
    struct SelectTable
    {
        SampleInterpolator& ip;
        double speed;
        ~SelectTable() { ip.selectKernelTable (speed); }
    } selectOnReturn { *this, ratio };

    const double a = std::abs (ratio);
    if (a > 1.0)
    {
        cutoff = pi / a;
        twoCosCutoff = 2.0 * std::cos (cutoff);
        sinCutoff = std::sin (cutoff);
    }
    else
    {
        cutoff = pi;
        twoCosCutoff = -2.0;
        sinCutoff = 0.0;
    }

    const double rounded = std::nearbyint (std::min (a, 4096.0));
    const int n = ((int) rounded + 3) & ~3;
    const int width = std::min (std::max (baseHalfWidth, n), maxHalfWidth);
    if (width != halfWidth)
    {
        halfWidth = width;
        windowStep = pi / halfWidth;
        twoCosWindowStep = 2.0 * std::cos (windowStep);
        sinWindowStep = std::sin (windowStep);
    }
}

int SampleInterpolator::readRun (const float* left, const float* right, double& position, double speed, std::int64_t lowest,
                                 std::int64_t highest, int count, float* outLeft, float* outRight, double* positions) const noexcept
{
    const int n = halfWidth;
    if (kernelTable != nullptr)
    {
        const RunRequest q { kernelTable, n, left, right, speed, lowest, highest, count, outLeft, outRight, positions };
        return (n == 12 ? tableReaders.run24 : tableReaders.run32) (q, position);
    }
    const bool exact = speed == 1.0;
    double p = position;
    int j = 0;
    for (; j < count; ++j)
    {
        if (! (p >= 0.0))
            break;
        const auto at = (std::int64_t) p;
        if (at < lowest || at > highest)
            break;
        positions[j] = p;
        const double frac = p - (double) at;
        if (exact && frac == 0.0)
        {
            outLeft[j] = left[at];
            outRight[j] = right[at];
        }
        else
            interpolate (left + (at - n + 1), right + (at - n + 1), frac, outLeft[j], outRight[j]);
        p += speed;
    }
    position = p;
    return j;
}

void SampleInterpolator::interpolate (const float* left, const float* right, double frac, float& outLeft, float& outRight) const noexcept
{
    const int n = halfWidth;
    if (n <= 2)
    {
        const long double f = frac;
        outLeft = (float) (left[n - 1] + (left[n] - (long double) left[n - 1]) * f);
        outRight = (float) (right[n - 1] + (right[n] - (long double) right[n - 1]) * f);
        return;
    }

    if (n == 3)
    {
        auto hermite = [frac] (const float* y) {
            const long double z = frac - 0.5;
            const long double even1 = y[0] + (long double) y[5], odd1 = y[0] - (long double) y[5];
            const long double even2 = y[1] + (long double) y[4], odd2 = y[1] - (long double) y[4];
            const long double even3 = y[2] + (long double) y[3], odd3 = y[2] - (long double) y[3];
            const long double c0 = (3.0f / 256.0f) * even1 - (25.0f / 256.0f) * even2 + (75.0f / 128.0f) * even3;
            const long double c1 = (-3.0f / 128.0f) * odd1 + (61.0f / 384.0f) * odd2 - (87.0f / 64.0f) * odd3;
            const long double c2 = (-5.0f / 96.0f) * even1 + (13.0f / 32.0f) * even2 - (17.0f / 48.0f) * even3;
            const long double c3 = (5.0f / 48.0f) * odd1 - (11.0f / 16.0f) * odd2 + (37.0f / 24.0f) * odd3;
            const long double c4 = (1.0f / 48.0f) * even1 - (1.0f / 16.0f) * even2 + (1.0f / 24.0f) * even3;
            const long double c5 = (-1.0f / 24.0f) * odd1 + (5.0f / 24.0f) * odd2 - (5.0f / 12.0f) * odd3;
            return (float) (((((c5 * z + c4) * z + c3) * z + c2) * z + c1) * z + c0);
        };
        outLeft = hermite (left);
        outRight = hermite (right);
        return;
    }

    if (kernelTable != nullptr)
    {
        const float position = (float) frac * (float) kernelPhases;
        const int phase = std::clamp ((int) position, 0, kernelPhases - 1);
        const float* row = kernelTable + (size_t) phase * (size_t) (4 * n);
        (n == 12 ? tableReaders.taps24 : tableReaders.taps32) (row, position - (float) phase, left, right, outLeft, outRight);
        return;
    }
    interpolateSinc (left, right, frac, outLeft, outRight);
}

void SampleInterpolator::interpolateSinc (const float* left, const float* right, double frac, float& outLeft, float& outRight) const noexcept
{
    const int n = halfWidth;
    // Windowed sinc: sin(cutoff t) / (pi t) x W(cos(windowStep t)) for t = x - k, k = -(n-1)..n.
    // The sines and cosines come from three-term recurrences walking out from the centre; the
    // weights and the sums then run as plain loops the compiler vectorises.
    const double x = std::max (frac, 1.0e-25);
    const int taps = 2 * n;
    float sines[2 * maxHalfWidth], cosines[2 * maxHalfWidth], distances[2 * maxHalfWidth];
    {
        // Forward from k = 0 (t = x) with k = -1 (t = x + 1) as the step before.
        // Two library calls: the taps at x + 1 follow from the angle-sum identities.
        double sinCx, cosCx, sinWx, cosWx;
        ::sincos (cutoff * x, &sinCx, &cosCx);
        ::sincos (windowStep * x, &sinWx, &cosWx);
        double s1 = sinCx, w1 = cosWx;
        double s0 = sinCx * (twoCosCutoff * 0.5) + cosCx * sinCutoff;
        double w0 = cosWx * (twoCosWindowStep * 0.5) - sinWx * sinWindowStep;
        // Forward (k = 0, 1, ...) and backward (k = -1, -2, ...) walks interleaved: four
        // independent recurrences.
        double bs0 = s1, bs1 = s0, bw0 = w1, bw1 = w0;
        for (int j = 0; j <= n; ++j)
        {
            const int forward = j + n - 1;
            sines[forward] = (float) s1;
            cosines[forward] = (float) w1;
            const double s2 = twoCosCutoff * s1 - s0;
            const double w2 = twoCosWindowStep * w1 - w0;
            s0 = s1;
            s1 = s2;
            w0 = w1;
            w1 = w2;
            if (j < n - 1)
            {
                const int backward = n - 2 - j;
                sines[backward] = (float) bs1;
                cosines[backward] = (float) bw1;
                const double bs2 = twoCosCutoff * bs1 - bs0;
                const double bw2 = twoCosWindowStep * bw1 - bw0;
                bs0 = bs1;
                bs1 = bs2;
                bw0 = bw1;
                bw1 = bw2;
            }
        }
    }
    for (int slot = 0; slot < taps; ++slot)
        distances[slot] = (float) (pi * (x - (double) (slot - (n - 1))));

    float weights[2 * maxHalfWidth];
    for (int slot = 0; slot < taps; ++slot)
    {
        const float w = cosines[slot];
        weights[slot] = sines[slot] / distances[slot] * (0.18f + 0.5f * w + 0.32f * w * w);
    }
    // Four partial sums per side (taps is a multiple of 8) so the additions overlap.
    float sumL[4] {}, sumR[4] {};
    for (int slot = 0; slot < taps; slot += 4)
        for (int lane = 0; lane < 4; ++lane)
        {
            sumL[lane] += weights[slot + lane] * left[slot + lane];
            sumR[lane] += weights[slot + lane] * right[slot + lane];
        }
    outLeft = (sumL[0] + sumL[1]) + (sumL[2] + sumL[3]);
    outRight = (sumR[0] + sumR[1]) + (sumR[2] + sumR[3]);
}

double pitchRatio (float cents, double scale) noexcept
{
    if (cents == 0.0f && scale == 1.0)
        return 1.0;
    static const double lnTwoOver1200 = 0.0005776226504666211;
    return scale * std::exp (cents * lnTwoOver1200);
}
} // namespace kelv
