#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace kelv
{
/** Power-of-two complex FFT on split arrays (Stockham radix-4 with a radix-2 base). */
class Pow2Fft
{
public:
    void resize (int points);
    void forward (int a, int s, const float* inRe, const float* inIm, float* outRe, float* outIm, float* tmpRe, float* tmpIm) const noexcept;
    void inverse (int a, int s, const float* inRe, const float* inIm, float* outRe, float* outIm, float* tmpRe, float* tmpIm) const noexcept;

    int size = 0;
    std::vector<std::complex<float>> twiddles;
    std::vector<float> scratchRe, scratchIm;

private:
    template <bool Inverse>
    void run (int a, int s, const float* inRe, const float* inIm, float* outRe, float* outIm, float* tmpRe, float* tmpIm) const noexcept;
    template <bool Inverse>
    void radix4 (int a, int s, const float* srcRe, const float* srcIm, float* dstRe, float* dstIm) const noexcept;
};

/** Complex FFT of M = P x L points (L = 1, 3 or 5) as a fixed list of steps. */
class SplitFft
{
public:
    enum class StepKind : int32_t { whole, split3, split5, firstRow, row, twiddle, combine3, combine5 };
    struct Step
    {
        StepKind kind;
        uint64_t value;
    };

    void resize (int points);
    void forwardStep (const Step& step, const float* inRe, const float* inIm, float* outRe, float* outIm) noexcept;
    void inverseStep (const Step& step, const float* inRe, const float* inIm, float* outRe, float* outIm) noexcept;

    int points = 0, powerPart = 0, oddPart = 1;
    Pow2Fft pow2;
    std::vector<float> rowTwiddlesRe, rowTwiddlesIm;
    std::vector<float> rowsRe, rowsIm;
    std::vector<Step> steps;

private:
    template <bool Inverse>
    void step (const Step& step, const float* inRe, const float* inIm, float* outRe, float* outIm) noexcept;
};

/** Real FFT of N samples into N/2 bins at half-integer frequencies (bin k at (k + 1/2) / N),
    unscaled both ways: forward then inverse returns N times the input. */
class HalfBinRealFft
{
public:
    void resize (int n);
    int size() const noexcept { return n; }
    int stepCount() const noexcept { return (int) complexFft.steps.size() + 2; }

    void forwardStep (int step, const float* time, std::complex<float>* spectrum) noexcept;
    void inverseStep (int step, const std::complex<float>* spectrum, float* time) noexcept;
    void forward (const float* time, std::complex<float>* spectrum) noexcept;
    void inverse (const std::complex<float>* spectrum, float* time) noexcept;

    SplitFft complexFft;
    std::vector<std::complex<float>> preTwiddles, postTwiddles;
    std::vector<float> packedRe, packedIm, unpackedRe, unpackedIm;

private:
    int n = 0;
};
} // namespace kelv
