#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kelv
{
/** A plain value one writer publishes and readers on other threads copy without waiting: the
    version is odd while the writer stores, and a reader keeps a copy only when the version was
    even and unchanged around it. The value lives in atomic words, so no access is a data race. */
template <typename T>
class SeqLockedValue
{
    static_assert (std::is_trivially_copyable_v<T>);
    static constexpr size_t numWords = (sizeof (T) + 7) / 8;

public:
    SeqLockedValue() { store (T {}); }

    /** Writer (one thread). */
    void store (const T& value) noexcept
    {
        std::uint64_t buffer[numWords] {};
        std::memcpy (buffer, &value, sizeof (T));
        version.fetch_add (1, std::memory_order_acq_rel);
        std::atomic_thread_fence (std::memory_order_release);
        for (size_t i = 0; i < numWords; ++i)
            words[i].store (buffer[i], std::memory_order_relaxed);
        version.fetch_add (1, std::memory_order_release);
    }

    /** Reader: copies into out and returns true when a consistent value was read. Never waits. */
    bool tryLoad (T& out, std::uint32_t& readVersion) const noexcept
    {
        const auto v1 = version.load (std::memory_order_acquire);
        if ((v1 & 1u) != 0)
            return false;
        std::uint64_t buffer[numWords];
        for (size_t i = 0; i < numWords; ++i)
            buffer[i] = words[i].load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);
        if (version.load (std::memory_order_relaxed) != v1)
            return false;
        std::memcpy (&out, buffer, sizeof (T));
        readVersion = v1;
        return true;
    }

    /** A consistent copy, retrying while the writer stores (message thread and tools). */
    T load() const noexcept
    {
        T out {};
        std::uint32_t v = 0;
        while (! tryLoad (out, v))
        {
        }
        return out;
    }

    std::uint32_t getVersion() const noexcept { return version.load (std::memory_order_acquire); }

private:
    std::atomic<std::uint32_t> version { 0 };
    std::atomic<std::uint64_t> words[numWords] {};
};
} // namespace kelv
