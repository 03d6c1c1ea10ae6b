#pragma once

#include "ClassicFxChecks.h"

// Measurements shared by the tests of the mixing, reverb and echo suites.
namespace kelv::fxtest
{
/** Index of the largest magnitude from `from` on. */
inline size_t suiteLargestAt (const std::vector<float>& v, size_t from = 0)
{
    size_t best = from;
    for (size_t i = from; i < v.size(); ++i)
        if (std::abs (v[i]) > std::abs (v[best]))
            best = i;
    return best;
}
} // namespace kelv::fxtest
