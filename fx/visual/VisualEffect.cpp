#include "fx/visual/VisualEffect.h"

#include <algorithm>

namespace kelv::visualfx
{
void VisualEffect::prepare (double sampleRate) noexcept
{
    data.sampleRate.store (sampleRate > 0.0 ? sampleRate : 48000.0, std::memory_order_relaxed);
}

void VisualEffect::process (float* left, float* right, int numSamples, const float*, double) noexcept
{
    if (numSamples <= 0)
        return;
    const auto start = data.written.load (std::memory_order_relaxed);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto at = (start + (std::uint64_t) i) % TapData::ringSize;
        data.left[at].store (left[i], std::memory_order_relaxed);
        data.right[at].store (right[i], std::memory_order_relaxed);
    }
    data.written.store (start + (std::uint64_t) numSamples, std::memory_order_release);
}

const TapData* tapOf (const std::shared_ptr<Effect>& effect) noexcept
{
    const auto* visual = dynamic_cast<const VisualEffect*> (effect.get());
    return visual != nullptr ? &visual->tap() : nullptr;
}

std::uint64_t readNewest (const TapData& tap, float* left, float* right, std::uint32_t count) noexcept
{
    const auto written = tap.written.load (std::memory_order_acquire);
    const auto n = std::min (count, TapData::ringSize);
    for (std::uint32_t i = 0; i < n; ++i)
    {
        // Position n - i back from the newest sample; before the first written sample it reads 0.
        const auto back = (std::uint64_t) (n - i);
        const bool everWritten = back <= written;
        const auto at = (written - back) % TapData::ringSize;
        left[i] = everWritten ? tap.left[at].load (std::memory_order_relaxed) : 0.0f;
        right[i] = everWritten ? tap.right[at].load (std::memory_order_relaxed) : 0.0f;
    }
    return written;
}

} // namespace kelv::visualfx
