#include "engine/OutputCapture.h"

#include <algorithm>

namespace kelv
{
void OutputCapture::write (const float* l, const float* r, int n) noexcept
{
    if (n <= 0 || l == nullptr)
        return;
    if (r == nullptr)
        r = l;
    const auto w = written.load (std::memory_order_relaxed);
    const auto used = w - read.load (std::memory_order_acquire);
    const auto room = std::max<std::int64_t> (0, frames - used);
    const auto count = (int) std::min<std::int64_t> (n, room);
    for (int k = 0; k < count; ++k)
    {
        const auto i = (size_t) ((w + k) & mask);
        left[i] = l[k];
        right[i] = r[k];
    }
    written.store (w + count, std::memory_order_release);
    if (count < n)
        dropped.fetch_add (n - count, std::memory_order_relaxed);
}

int OutputCapture::drain (float* l, float* r, int maxFrames) noexcept
{
    const auto rd = read.load (std::memory_order_relaxed);
    const auto avail = written.load (std::memory_order_acquire) - rd;
    const auto count = (int) std::clamp<std::int64_t> (avail, 0, std::max (0, maxFrames));
    for (int k = 0; k < count; ++k)
    {
        const auto i = (size_t) ((rd + k) & mask);
        if (l != nullptr)
            l[k] = left[i];
        if (r != nullptr)
            r[k] = right[i];
    }
    read.store (rd + count, std::memory_order_release);
    return count;
}

void OutputCapture::start (int newSource) noexcept
{
    source.store (-1);
    read.store (written.load());
    dropped.store (0);
    source.store (newSource);
}
} // namespace kelv
