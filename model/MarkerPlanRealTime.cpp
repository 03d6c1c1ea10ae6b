// Audio-thread code: no allocation, no locks.
#include "model/MarkerPlan.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
MarkerPlan::Step MarkerPlan::advance (const MarkerPlan& plan, double x, int n, double s, double pendingJumpAt) noexcept
{
    Step step { n, nullptr, false };
    if (n <= 0 || s <= 0.0)
        return step;

    const double e = x + (double) n * s;
    const Entry* found = nullptr;
    const int count = std::clamp (plan.count, 0, maxEntries);
    for (int i = 0; i < count; ++i)
    {
        const auto& entry = plan.entries[(size_t) i];
        const double t = (double) entry.tick;
        if (t > e)
            break;
        if (t > x)
        {
            found = &entry;
            break;
        }
    }

    double stopTick;
    const bool pending = pendingJumpAt >= 0.0 && pendingJumpAt <= e;
    if (pending && (found == nullptr || ! ((double) found->tick < pendingJumpAt)))
    {
        step.pendingJump = true;
        stopTick = pendingJumpAt;
    }
    else if (found != nullptr)
    {
        step.entry = found;
        stopTick = (double) found->tick;
    }
    else
    {
        return step;
    }

    if (n == 1)
    {
        step.samples = 1;
        return step;
    }
    const double needed = std::ceil ((stopTick - x - 0.000001) / s);
    step.samples = (int) std::clamp (needed, 1.0, (double) n);
    return step;
}
} // namespace kelv
