// The follower readers the audio thread calls each block: lock-free, no allocation.
#include "instruments/ClockFollower.h"

#include <algorithm>

namespace kelv
{
double ClockFollower::positionAt (double t) const noexcept
{
    const double spt = secondsPerTick.load();
    const double last = lastTickTime.load();
    const double reported = reportedPosition.load();
    if (spt > 0.0 && last >= 0.0 && running.load())
        return reported + 40.0 * std::clamp ((t - last) / spt, 0.0, std::max (0.1 / spt, 1.0));
    return reported;
}

bool ClockFollower::isClockAlive (double t) const noexcept
{
    const double last = lastTickTime.load();
    return last >= 0.0 && t - last < 0.5;
}
} // namespace kelv
