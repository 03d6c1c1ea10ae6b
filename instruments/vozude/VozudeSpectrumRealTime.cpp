#include "instruments/vozude/VozudeSpectrum.h"

#include "instruments/additive/harmova/HarmovaTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::vozude
{
float vozudeLn (float x, bool precise) noexcept
{
    if (precise)
        return (float) std::log ((double) x);
    std::int32_t bits;
    std::memcpy (&bits, &x, 4);
    const std::int32_t e = bits - 0x3F2AAAAB;
    const std::int32_t exponent = e >> 23;
    const float m = x / std::ldexp (1.0f, exponent) - 1.0f;
    return m - 0.5f * m * m + m * m * m * (0.33289623f + m * (-0.26740259f + 0.21988373f * m)) + (float) exponent * 0.6931471824645996f;
}

void vozudePartialPitch (const double* f, int n, double sampleRate, bool precise, float* hz, float* log2Hz) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        hz[i] = std::max (vozudeLowestHz, (float) f[i] * (float) sampleRate);
        log2Hz[i] = vozudeLn (hz[i], precise) * 1.442695f;
    }
}

void vozudeCorrelate (const double* in, const double* kernel, int taps, int outputs, double* out) noexcept
{
    // Two taps at a time: the compiler vectorises across outputs.
    for (int j = 0; j < outputs; ++j)
        out[j] = 0.0;
    int t = 0;
    for (; t + 1 < taps; t += 2)
    {
        const double a = kernel[t], b = kernel[t + 1];
        for (int j = 0; j < outputs; ++j)
            out[j] += in[j + t] * a + in[j + t + 1] * b;
    }
    if (t < taps)
        for (int j = 0; j < outputs; ++j)
            out[j] += in[j + t] * kernel[t];
}

bool vozudeBuildBlurKernel (VozudeBlurKernel& k, std::int32_t blurAmount, float p, float riseShape, float riseScale, float fallShape,
                            float fallScale) noexcept
{
    const float x = (float) blurAmount * p * 1.0e-4f;
    const float c = blurAmount == 0 ? 1.0f : (std::pow (17.0f, x) - 1.0f) * 15.9375f + 1.0f;
    if (k.valid && (double) c == k.lastWidth)
        return false;
    k.valid = true;
    k.lastWidth = c;
    const int W = std::min (257, (int) std::ceil (std::max (1.0f, c)) | 1);
    const int K = W / 2;
    const bool changed = K != k.halfWidth;
    k.halfWidth = K;
    k.taps.fill (0.0f);
    k.taps[0] = 1.0f;
    if (W > 1)
    {
        const double s = 1.0 / (0.5 * c + 1.0);
        if (riseShape != fallShape)
        {
            for (int t = 0; t < W; ++t)
                k.taps[(size_t) t] = (float) (1.0 - s * K + s * t);
            for (int t = K + 1; t < W; ++t)
                k.taps[(size_t) t] = 2.0f - k.taps[(size_t) t];
            if (riseShape != 0.0f)
                for (int t = 0; t < K; ++t)
                    k.taps[(size_t) t] = std::expm1 (k.taps[(size_t) t] * riseShape) * riseScale;
            if (fallShape != 0.0f)
                for (int t = K + 1; t <= 2 * K; ++t)
                    k.taps[(size_t) t] = fallScale * std::expm1 (fallShape * k.taps[(size_t) t]);
        }
        else
        {
            for (int t = 0; t <= K; ++t)
                k.taps[(size_t) t] = (float) (1.0 - s * K + s * t);
            if (riseShape != 0.0f)
                for (int t = 0; t < K; ++t)
                    k.taps[(size_t) t] = std::expm1 (k.taps[(size_t) t] * riseShape) * riseScale;
            for (int j = 0; j < K; ++j)
                k.taps[(size_t) (K + 1 + j)] = k.taps[(size_t) (K - 1 - j)];
        }
    }
    double wide[257];
    for (int t = 0; t < W; ++t)
        wide[t] = k.taps[(size_t) t];
    const float sum = (float) pairwiseSum (wide, (std::size_t) W);
    k.normalisation = sum > 5.9604644775390625e-8f ? 1.0f / sum : 1.0f;
    return changed;
}

void vozudeHarmonicBlur (float* spectrum, int n, const VozudeBlurKernel& k, VozudeBlurScratch& scratch) noexcept
{
    const int K = k.halfWidth;
    n = std::min (n, 520);
    if (K < 1 || n < 5)
        return;
    auto& X = scratch.padded;
    for (int i = 0; i < K; ++i)
        X[(size_t) i] = spectrum[4];
    for (int i = 4; i < n; ++i)
        X[(size_t) (K + i - 4)] = spectrum[i];
    for (int i = 0; i < K; ++i)
        X[(size_t) (K + n - 4 + i)] = 0.0;
    for (int t = 0; t <= 2 * K; ++t)
        scratch.reversed[(size_t) t] = k.taps[(size_t) (2 * K - t)];
    vozudeCorrelate (X.data(), scratch.reversed.data(), 2 * K + 1, n - 4, scratch.blurred.data());
    for (int j = 0; j < n - 4; ++j)
        spectrum[4 + j] = (float) scratch.blurred[(size_t) j] * k.normalisation;
}

void vozudeTimeBlur (VozudeTimeBlur& blur, const float* A, int n, float rise, float fall, bool firstBlock, float* out) noexcept
{
    n = std::min (n, 520);
    if (rise == 0.0f && fall == 0.0f)
    {
        blur.reset = true;
        std::copy (A, A + n, out);
        return;
    }
    if (blur.reset)
    {
        blur.state.fill (0.0f);
        if (! firstBlock)
            std::copy (A, A + n, blur.state.begin());
        blur.reset = false;
    }
    for (int i = 0; i < n; ++i)
    {
        auto& s = blur.state[(size_t) i];
        const float low = std::min (s, A[i]);
        s = A[i] + (s - low) * fall + (low - A[i]) * rise;
        out[i] = s;
    }
}

void vozudeBlurMix (float* A, const float* B, int n, float amount, const float* weights) noexcept
{
    if (weights != nullptr)
        for (int i = 0; i < n; ++i)
            A[i] += (B[i] - A[i]) * weights[i] * amount;
    else if (amount != 1.0f)
        for (int i = 0; i < n; ++i)
            A[i] += (B[i] - A[i]) * amount;
    else
        std::copy (B, B + n, A);
}
} // namespace kelv::vozude
