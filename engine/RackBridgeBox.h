#pragma once

// The renderer's block state as the rack bridge keeps it (bridge files only).

#include "engine/RackBridge.h"
#include "engine/rack/RackRenderer.h"

namespace kelv::rackbridge
{
struct RenderBox
{
    RackRenderer renderer;
    WorkerPool* devicePool = nullptr;
    RenderTaps taps;
    LiveEventRing liveEvents;
    LiveEventRing midiEvents;
};
} // namespace kelv::rackbridge
