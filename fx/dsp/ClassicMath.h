#pragma once

// Scalar single-precision math with fixed edge behaviour, shared by effects and instrument
// engines. Pure functions, allocation-free, safe on the audio thread.
#include <cstdint>

namespace kelv::dsp
{
/** a * b + c with one rounding. */
double fma (double a, double b, double c) noexcept;
float fmaf (float a, float b, float c) noexcept;

/** Whether the processor and the operating system support fused multiply-adds on AVX state;
    probed once per process. The fast kernels take their fused path when it is true. */
bool hasFma() noexcept;

/** Fast kernels: table-driven range reduction and short polynomials, evaluated in double (logf in
    float) and rounded once; within about half a unit in the last place of the true value. */
float sinf (float x) noexcept;
float expf (float x) noexcept;
float logf (float x) noexcept;
float powf (float base, float exponent) noexcept;
float tanf (float x) noexcept;
/** Tangent for |x| <= pi/4; larger arguments go to the library's double tangent. */
float tanfSmall (float x) noexcept;
/** e^x in double precision; NaN passes, overflow gives +inf, deep underflow 0 or subnormals. */
double expd (double x) noexcept;

/** The kernels' path without fused multiply-adds, whatever the processor offers; the dispatching
    functions above take it on processors without FMA. */
namespace plainPath
{
    float expf (float x) noexcept;
    float logf (float x) noexcept;
    float powf (float base, float exponent) noexcept;
    float sinf (float x) noexcept;
    double expd (double x) noexcept;
} // namespace plainPath

/** Cosine evaluated in double precision: cosf(0) and cosf of anything below 2^-13 are exactly 1;
    NaN and infinities give NaN. */
float cosf (float x) noexcept;

/** Base-10 logarithm: 0 gives -inf, negatives and -inf give NaN, +inf gives +inf. */
float log10f (float x) noexcept;

/** Sine and cosine in single precision; expects the round-to-nearest mode. */
void fastSinCos (float x, float* sine, float* cosine) noexcept;

// Double-precision routines for filter and curve design, accurate to about one unit in the last
// place, with fixed results at the edges.

/** e^x: zero and subnormal x give exactly 1; above 709.782712893384 +inf; below the smallest
    subnormal result 0; NaN comes back unchanged. */
double exp (double x) noexcept;

/** Natural logarithm: +0 and -0 give -inf, other negatives and NaN the quiet NaN. */
double log (double x) noexcept;

/** Writes the sine and the cosine of x and returns the cosine. */
double sincos (double x, double* sinOut, double* cosOut) noexcept;
double sinOf (double x) noexcept;
double cosOf (double x) noexcept;

/** 0 for |x| <= 1e-12, else (e^x - e^-x) / 2. */
double sinh (double x) noexcept;

/** Exactly +-1 beyond |x| > 23. */
double tanh (double x) noexcept;

/** x^n by repeated squaring; n = 0 gives 1. */
double ipow (double x, std::int64_t n) noexcept;

/** a^b: b = 0 gives 1, a = 0 with b > 0 gives 0, whole b up to 2^31 - 1 in magnitude by repeated
    squaring, else e^(b ln a) (NaN for a negative a). */
double pow (double a, double b) noexcept;
} // namespace kelv::dsp
