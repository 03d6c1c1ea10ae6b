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
/** One gain's rate-limited ramp over a chunk of len samples: sample k uses start + k * inc. The
    current value moves to the target, or by at most len * limit towards it; a value that ends
    within 2^-24 of zero lands on exactly zero. */
struct DrRamp
{
    float start = 0.0f, inc = 0.0f;
};

inline DrRamp drRampStep (float& current, float target, int len, float limit) noexcept
{
    const float start = current;
    const float delta = target - current;
    if (delta == 0.0f || len <= 0)
        return { start, 0.0f };
    float inc = delta / (float) len;
    current = target;
    if (std::abs (inc) > limit)
    {
        inc = delta > 0.0f ? limit : -limit;
        current = start + (float) len * inc;
        if (std::abs (current) < 0x1p-24f)
        {
            current = 0.0f;
            inc = -start / (float) len;
        }
    }
    return { start, inc };
}
} // namespace kelv::dsp
