#pragma once

#include <atomic>
#include <cstdint>

namespace kelv::rack
{
/** One note-level event of a sub-block (live input, sequencer output, routed notes). */
struct RenderEvent
{
    std::int32_t sampleOffset = 0;
    std::uint8_t kind = 0; // 0 note on, 1 note off, 2 slide, 3 cut (channel -1 panic, -2 effect reset), 4 controller, 5 port note
    std::int32_t channel = 0;
    std::int32_t key = 60;
    float velocity = 0.0f;
    double noteOnExtra = 0.0;
    float pan = 0.0f;
    float finePitch = 0.0f;
    float slideTime = 0.0f;
    std::uint8_t porta = 0;
    std::uint8_t direct = 0;
    float modX = 0.5f;
    float modY = 0.5f;
    float releaseVelocity = 0.5f;
    float velocityScale = 1.0f;
    std::uint8_t midiChannel = 0;
    std::int16_t port = -1;
    float noteLength = 0.0f;
};

/** The fixed event list of one sub-block. */
struct RenderEvents
{
    static constexpr int capacity = 2048;

    RenderEvent events[capacity];
    std::int32_t count = 0;
    std::int32_t overflow = 0;

    void clear() noexcept { count = 0; overflow = 0; }
    void push (const RenderEvent& e) noexcept
    {
        if (count >= capacity)
        {
            ++overflow;
            return;
        }
        events[count++] = e;
    }
    /** Stable by offset; at equal offsets everything that is not a note on goes first. */
    void sort() noexcept
    {
        for (int i = 1; i < count; ++i)
        {
            const RenderEvent e = events[i];
            int j = i - 1;
            while (j >= 0 && (events[j].sampleOffset > e.sampleOffset
                              || (events[j].sampleOffset == e.sampleOffset && events[j].kind == 0 && e.kind != 0)))
            {
                events[j + 1] = events[j];
                --j;
            }
            events[j + 1] = e;
        }
    }
};

/** Single-producer, single-consumer ring of live events (keyboard, MIDI input, panics). */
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
} // namespace kelv::rack

namespace kelv
{
using LiveEventRing = rack::LiveEventRing;
}
