#pragma once

// Scalar single-precision math with fixed edge behaviour, shared by effects and instrument
// engines. Pure functions, allocation-free, safe on the audio thread.
namespace kelv::dsp
{
/** a * b + c with one rounding. */
double fma (double a, double b, double c) noexcept;
float fmaf (float a, float b, float c) noexcept;

/** Sine, e^x and base^exponent evaluated in double precision and rounded to float. */
float sinf (float x) noexcept;
float expf (float x) noexcept;
float powf (float base, float exponent) noexcept;

/** Cosine evaluated in double precision: cosf(0) and cosf of anything below 2^-13 are exactly 1;
    NaN and infinities give NaN. */
float cosf (float x) noexcept;

/** Base-10 logarithm: 0 gives -inf, negatives and -inf give NaN, +inf gives +inf. */
float log10f (float x) noexcept;

/** Sine and cosine in single precision; expects the round-to-nearest mode. */
void fastSinCos (float x, float* sine, float* cosine) noexcept;
} // namespace kelv::dsp
