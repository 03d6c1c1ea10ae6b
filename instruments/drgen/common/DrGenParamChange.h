#pragma once

#include "engine/SpscRing.h"
#include "instruments/RetireQueue.h"

#include <cmath>
#include <cstdint>

namespace kelv
{
/** A parameter value handed from configure to the audio thread through a lock-free queue. */
struct DrGenParamChange
{
    std::int32_t index = 0;
    float value = 0.0f;
};

using DrGenParamQueue = SpscRing<DrGenParamChange, 1024>;

/** A pitch or pan handed to the engines: a value that is not finite counts as 0. */
inline float drGenFinite (float value) noexcept { return std::isfinite (value) ? value : 0.0f; }

/** Audio side of an engine hand-over: when a newer engine waits, `install` takes it and the
    queued values are dropped (the engine was built from the newer state). False while the
    retired engines are not freed yet: then neither install nor drain this time. */
template <typename Holder, typename Install>
bool takePublishedEngine (SettingsHandOver<Holder>& handOver, DrGenParamQueue& queue, Install&& install) noexcept
{
    if (! handOver.hasPending())
        return true;
    bool installed = false;
    handOver.adopt ([&] (Holder& h) {
        install (h);
        installed = true;
    });
    if (! installed)
        return false;
    DrGenParamChange dropped;
    while (queue.pop (dropped)) {}
    return true;
}
} // namespace kelv
