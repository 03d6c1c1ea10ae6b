#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace kelv
{
/** A fixed single-producer single-consumer ring: 64-bit write and read counters taken modulo
    the size; a full ring drops the new entry. Push and pop never wait or allocate. */
template <typename T, size_t N>
class SpscRing
{
public:
    bool push (const T& value) noexcept
    {
        const auto w = writeIndex.load (std::memory_order_relaxed);
        if (w - readIndex.load (std::memory_order_acquire) >= N)
            return false;
        slots[(size_t) (w % N)] = value;
        writeIndex.store (w + 1, std::memory_order_release);
        return true;
    }

    bool pop (T& out) noexcept
    {
        const auto r = readIndex.load (std::memory_order_relaxed);
        if (r == writeIndex.load (std::memory_order_acquire))
            return false;
        out = slots[(size_t) (r % N)];
        readIndex.store (r + 1, std::memory_order_release);
        return true;
    }

    size_t size() const noexcept { return (size_t) (writeIndex.load() - readIndex.load()); }

private:
    std::array<T, N> slots {};
    std::atomic<std::uint64_t> writeIndex { 0 }, readIndex { 0 };
};
} // namespace kelv
