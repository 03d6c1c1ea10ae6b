#pragma once

#include "model/Scheduling.h"

#include <atomic>
#include <cstdint>

namespace kelv
{
/** Single-producer, single-consumer ring of live events (keyboard and MIDI notes, panics with
    channel -1, effect resets with channel -2, controller values of kind 4) that the engine
    writes and the renderer reads at the start of each block. */
struct LiveEventRing
{
    static constexpr int size = 256;

    RenderEvent slots[size];
    std::atomic<std::uint64_t> writeIndex { 0 };
    std::atomic<std::uint64_t> readIndex { 0 };

    /** Producer side; false when the ring is full. */
    bool push (const RenderEvent& e) noexcept
    {
        const auto w = writeIndex.load (std::memory_order_relaxed);
        if (w - readIndex.load (std::memory_order_acquire) >= (std::uint64_t) size)
            return false;
        slots[w & (size - 1)] = e;
        writeIndex.store (w + 1, std::memory_order_release);
        return true;
    }

    /** Consumer side (audio thread). */
    bool pop (RenderEvent& e) noexcept
    {
        const auto r = readIndex.load (std::memory_order_relaxed);
        if (r == writeIndex.load (std::memory_order_acquire))
            return false;
        e = slots[r & (size - 1)];
        readIndex.store (r + 1, std::memory_order_release);
        return true;
    }
};

/** Event kind of a live controller value (key = controller, velocity = value). */
constexpr std::uint8_t liveControllerKind = 4;
} // namespace kelv
