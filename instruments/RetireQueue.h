#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>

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

/** Whole settings handed from the configuring thread to the audio thread. The newest published
    settings replace any the audio thread has not taken; the audio thread adopts them and retires
    the ones they replace, which the configuring thread frees when it next drains. */
template <typename T>
class SettingsHandOver
{
public:
    ~SettingsHandOver()
    {
        delete pending.exchange (nullptr);
        delete applied;
        retired.drain();
    }

    /** Configuring thread: frees the settings the audio thread has retired. */
    void drainRetired() noexcept { retired.drain(); }

    /** Configuring thread: publishes settings; published ones not yet taken are freed. */
    void publish (std::unique_ptr<T> next) noexcept { delete pending.exchange (next.release(), std::memory_order_acq_rel); }

    /** Whether published settings wait for the audio thread. */
    bool hasPending() const noexcept { return pending.load (std::memory_order_acquire) != nullptr; }

    /** Audio thread: hands the newest published settings to `apply`, then keeps them. Waits while
        the retire ring is full, so it never frees memory. */
    template <typename Apply>
    void adopt (Apply&& apply) noexcept
    {
        if (! retired.hasRoom())
            return;
        auto* next = pending.exchange (nullptr, std::memory_order_acq_rel);
        if (next == nullptr)
            return;
        apply (*next);
        if (applied != nullptr)
            retired.push (applied);
        applied = next;
    }

private:
    std::atomic<T*> pending { nullptr };
    T* applied = nullptr;
    RetireQueue<T> retired;
};
} // namespace kelv
