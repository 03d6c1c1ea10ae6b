#pragma once

#include <cmath>

// The level law of the re-created DO Rodive effects. Pure, allocation-free, safe on any thread.
namespace kelv::dsp
{
/** (11^x - 1) / 10: x and the product with ln 11 in single precision, the exponential in double,
    the result rounded to float. x = 1 gives exactly 1 (unity on the 0..128 knob scale). */
inline float drGain (float x) noexcept
{
    if (x == 1.0f)
        return 1.0f;
    const float e = x * 2.3978953f;
    return (float) ((std::exp ((double) e) - 1.0) * 0.1);
}

/** drGain of a signed 0..128 knob: the sign inverts the phase. */
inline float drGainSigned (int knob) noexcept
{
    const float g = drGain ((float) std::abs (knob) / 128.0f);
    return knob < 0 ? -g : g;
}
} // namespace kelv::dsp
