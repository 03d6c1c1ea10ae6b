#pragma once

#include <cmath>

namespace kelv::drlaw
{
/** The DR gain curve (11^x - 1) / 10: x and 2.3978953 x in single precision, the exponential in
    double, the result rounded to single precision; exactly 1 at x = 1. Real-time safe. */
inline float drGain (float x) noexcept
{
    if (x == 1.0f)
        return 1.0f;
    return (float) (0.1 * (std::exp ((double) (float) (x * 2.3978953f)) - 1.0));
}
} // namespace kelv::drlaw
