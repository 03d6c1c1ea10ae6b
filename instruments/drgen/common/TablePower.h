#pragma once

// A single-precision power function computed in double precision from small tables: a
// 258-entry logarithm table with a short series, and a 64-entry table of 2^(j/64) for the
// exponential. The tables are built once per process on first use; afterwards every call is
// real-time safe.
namespace kelv::dsp
{
/** x^y rounded to single precision. Zero, negative, infinite or NaN bases and non-finite
    exponents take the standard power function (a zero base gives +0 for y > 0, else +inf). */
float tablePowf (float x, float y) noexcept;

/** e^z by the table: false (out untouched) when z is at or below -103.2789306640625 (underflow),
    +inf above 88.72283935546875. fused chooses fused multiply-adds for the polynomial. */
bool tableExp (double z, bool fused, double& out) noexcept;
} // namespace kelv::dsp
