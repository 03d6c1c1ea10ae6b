#pragma once

#include <array>
#include <cstdint>

// Helpers the spectral stages of a Vozude voice share: each partial's frequency in Hz and its
// log2, the correlation the harmonic blur runs, and the blur kernel. Audio thread; no allocation.
namespace kelv::vozude
{
/** Note 0 (C0): no partial is looked up below it. */
constexpr float vozudeLowestHz = 16.351599f;

/** ln x: a double series when `precise`, else the cheap float approximation the filters use. */
float vozudeLn (float x, bool precise) noexcept;

/** Hz[i] = max(C0, frequency x rate) and log2Hz[i] for n partials given in cycles per sample. */
void vozudePartialPitch (const double* cyclesPerSample, int n, double sampleRate, bool precise, float* hz, float* log2Hz) noexcept;

/** out[j] = sum over t < taps of in[j + t] x kernel[t], for j < outputs. */
void vozudeCorrelate (const double* in, const double* kernel, int taps, int outputs, double* out) noexcept;

struct VozudeBlurKernel
{
    std::array<float, 257> taps {};
    int halfWidth = 0; // K: the kernel is 2K + 1 taps wide
    float normalisation = 1.0f;
    double lastWidth = 0.0;
    bool valid = false;
};

/** Rebuilds the kernel for a blur amount (0..10000) and its modulation p; returns true when the
    half width changed (the partial count then counts as changed). */
bool vozudeBuildBlurKernel (VozudeBlurKernel& k, std::int32_t blurAmount, float p, float riseShape, float riseScale, float fallShape,
                            float fallScale) noexcept;
/** A voice's time blur: each partial follows its amplitude, rising and falling at their own rates. */
struct VozudeTimeBlur
{
    std::array<float, 520> state {};
    bool reset = true;
};

/** Runs the time blur over n slots, leaving the blurred spectrum in `out`; with both
    coefficients 0 it is off (and starts afresh when switched on again): out = spectrum. */
void vozudeTimeBlur (VozudeTimeBlur& blur, const float* spectrum, int n, float rise, float fall, bool firstBlock, float* out) noexcept;

/** Mixes the blurred spectrum B into A by `amount`, per slot scaled by `weights` when given. */
void vozudeBlurMix (float* A, const float* B, int n, float amount, const float* weights) noexcept;

/** Room for the harmonic blur: the padded row, the reversed kernel and the blurred values. */
struct VozudeBlurScratch
{
    std::array<double, 520 + 2 * 128> padded {};
    std::array<double, 257> reversed {};
    std::array<double, 520> blurred {};
};

/** Smears slots 4..n-1 of a spectrum across partials with the kernel (the lowest partial's
    value continues below it, silence above the top); slots 0..3 stay. Nothing for K = 0 or
    fewer than five slots. */
void vozudeHarmonicBlur (float* spectrum, int n, const VozudeBlurKernel& k, VozudeBlurScratch& scratch) noexcept;
} // namespace kelv::vozude
