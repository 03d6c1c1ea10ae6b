#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace kelv
{
/** Single-producer single-consumer ring of pointers the audio thread has finished with; the
    thread that made them drains and deletes them, so the audio thread never frees memory. */
template <typename T, size_t capacity = 16>
class RetireQueue
{
public:
    ~RetireQueue() { drain(); }

    /** Audio thread: false when the ring is full (the caller keeps the pointer for now). */
    bool push (T* item) noexcept
    {
        const auto w = writeIndex.load (std::memory_order_relaxed);
        const auto next = (w + 1) % capacity;
        if (next == readIndex.load (std::memory_order_acquire))
            return false;
        slots[w] = item;
        writeIndex.store (next, std::memory_order_release);
        return true;
    }

    bool hasRoom() const noexcept
    {
        return (writeIndex.load (std::memory_order_relaxed) + 1) % capacity != readIndex.load (std::memory_order_acquire);
    }

    /** Owner thread: deletes everything retired so far. */
    void drain() noexcept
    {
        auto r = readIndex.load (std::memory_order_relaxed);
        while (r != writeIndex.load (std::memory_order_acquire))
        {
            delete slots[r];
            slots[r] = nullptr;
            r = (r + 1) % capacity;
            readIndex.store (r, std::memory_order_release);
        }
    }

private:
    std::array<T*, capacity> slots {};
    std::atomic<size_t> writeIndex { 0 }, readIndex { 0 };
};
} // namespace kelv
