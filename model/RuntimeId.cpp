#include "model/RuntimeId.h"

#include <atomic>

namespace kelv
{
namespace
{
    std::atomic<std::uint64_t> runtimeIdCounter { 1 };
}

std::uint64_t nextRuntimeId() noexcept
{
    return runtimeIdCounter.fetch_add (1, std::memory_order_relaxed);
}
} // namespace kelv
