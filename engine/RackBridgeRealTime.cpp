// Audio-thread side of the rack bridge: no allocation, locks or I/O.
#include "engine/RackBridge.h"

#include <algorithm>

namespace kelv::rackbridge
{
struct RenderBox;

void prepareRealTime (RenderBox&, double, int) noexcept {}

void renderRealTime (RenderBox&, const RackState*, const BlockInputs&, bool, double, int n, float* left,
                     float* right, OutputCapture*) noexcept
{
    if (n <= 0)
        return;
    std::fill (left, left + n, 0.0f);
    std::fill (right, right + n, 0.0f);
}

double automatedTempoRealTime (const RenderBox&, const RackState*) noexcept { return 0.0; }
} // namespace kelv::rackbridge
