#pragma once

#include <array>

// The band-splitting blocks of the multiband compressor: the 4th-order Butterworth crossover, the
// 105-tap linear-phase band kernels with their Kaiser window, and the single-precision fast power.
// The filters are render-thread objects; the tables are process-wide and read-only once built.
namespace kelv::drmb
{
/** base^exponent in single precision through small tables; bases near 1, zero, negative or
    non-finite go to the library. Results below the smallest normal float become 0. */
float fastPow (float base, float exponent) noexcept;

constexpr int firTaps = 105, firCentre = 52;

/** The shared 105-value Kaiser window (beta 5.10226). */
const std::array<float, firTaps>& kaiserWindow() noexcept;

/** The ideal impulse response G(f2, n) - G(f1, n) of one straight piece a + b w of a target
    response between f1 and f2, added into taps. */
void addRampResponse (double a, double b, double f1, double f2, double rate, float* taps) noexcept;

/** A 4th-order Butterworth low-pass (type 0) or high-pass (type 1) as two biquads. */
struct CrossoverFilter
{
    int type = 0;
    float sampleRate = 44100.0f, cutoff = 200.0f;
    float c[10] { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0 };
    float h[2][8] {};

    void update() noexcept;
    void process (const float* in, float* out, int count, int channel) noexcept;
    bool isActive() const noexcept;
    void clear() noexcept;
};
} // namespace kelv::drmb
