#include "io/VizoFildorState.h"

#include <algorithm>

namespace kelv
{
double VizoFildorCurve::valueAt (double x) const noexcept
{
    if (points.empty())
        return 1.0;
    double position = points[0].x;
    if (x <= position)
        return points[0].y;
    for (size_t i = 1; i < points.size(); ++i)
    {
        const double next = position + points[i].x;
        if (x <= next)
        {
            const double span = std::max (next - position, 1e-12);
            return points[i - 1].y + (points[i].y - points[i - 1].y) * (x - position) / span;
        }
        position = next;
    }
    return points.back().y;
}

VizoFildorState parseVizoFildorState (const std::vector<std::uint8_t>& state)
{
    VizoFildorState result;
    (void) state;
    return result;
}
} // namespace kelv
