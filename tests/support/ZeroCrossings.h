#pragma once

#include <cstddef>
#include <vector>

namespace kelv::test
{
/** Frequency from upward zero crossings, interpolated, over [from, to). */
inline double zeroCrossingHz (const std::vector<float>& x, double sampleRate, size_t from = 0, size_t to = 0)
{
    if (to == 0 || to > x.size())
        to = x.size();
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) -x[i - 1] / ((double) x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            else
                ++count;
            last = t;
        }
    return count > 0 ? sampleRate * count / (last - first) : 0.0;
}
} // namespace kelv::test
