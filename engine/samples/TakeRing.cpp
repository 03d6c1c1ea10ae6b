// push, pushSilence and finish run on the audio thread: no locks, no allocation, no calls out.
#include "engine/samples/TakeRing.h"

#include <algorithm>

namespace kelv
{
void TakeRing::reset (int numChannels, int64_t minFrames)
{
    channels = std::clamp (numChannels, 1, 2);
    size = 1024;
    while (size < minFrames)
        size *= 2;
    mask = size - 1;
    storage.assign ((size_t) (channels * size), 0.0f);
    writePos.store (0);
    readPos.store (0);
    gaps.fill ({});
    gapsWritten.store (0);
    gapsRead.store (0);
    pendingDropped = 0;
    silenceLeft = 0;
    tailDropped.store (0);
    offered.store (0);
    dropped.store (0);
}

void TakeRing::push (const float* const* channelData, int frames) noexcept
{
    if (frames <= 0 || size == 0)
        return;
    const int64_t w = writePos.load (std::memory_order_relaxed);
    const int64_t free = readPos.load (std::memory_order_acquire) + size - w;
    int64_t allowed = 0;
    if (pendingDropped == 0)
    {
        allowed = std::max<int64_t> (free, 0);
    }
    else
    {
        const int64_t gw = gapsWritten.load (std::memory_order_relaxed);
        if (free >= 1 && gw - gapsRead.load (std::memory_order_acquire) <= 255)
        {
            gaps[(size_t) (gw % 256)] = { w, pendingDropped };
            gapsWritten.store (gw + 1, std::memory_order_release);
            pendingDropped = 0;
            allowed = std::max<int64_t> (free, 0);
        }
    }
    const int64_t n = std::min<int64_t> (allowed, frames);
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* src = channelData != nullptr ? channelData[ch] : nullptr;
        float* dst = storage.data() + (size_t) (ch * size);
        for (int64_t j = 0; j < n; ++j)
            dst[(w + j) & mask] = src != nullptr ? src[j] : 0.0f;
    }
    writePos.store (w + n, std::memory_order_release);
    if (n < frames)
    {
        pendingDropped += frames - n;
        dropped.fetch_add (frames - n, std::memory_order_relaxed);
    }
    offered.fetch_add (frames, std::memory_order_relaxed);
}

void TakeRing::pushSilence (int frames) noexcept
{
    push (nullptr, frames);
}

void TakeRing::finish() noexcept
{
    tailDropped.store (pendingDropped, std::memory_order_release);
    pendingDropped = 0;
}

int TakeRing::pop (float* const* out, int maxFrames) noexcept
{
    int done = 0;
    while (done < maxFrames)
    {
        if (silenceLeft > 0)
        {
            const int k = (int) std::min<int64_t> (silenceLeft, maxFrames - done);
            for (int ch = 0; ch < channels; ++ch)
                std::fill (out[ch] + done, out[ch] + done + k, 0.0f);
            silenceLeft -= k;
            done += k;
            continue;
        }
        const int64_t r = readPos.load (std::memory_order_relaxed);
        const int64_t w = writePos.load (std::memory_order_acquire);
        int64_t limit = w;
        const int64_t gr = gapsRead.load (std::memory_order_relaxed);
        const bool gapPending = gr != gapsWritten.load (std::memory_order_acquire);
        if (gapPending)
        {
            const auto& gap = gaps[(size_t) (gr % 256)];
            if (gap.position == r)
            {
                silenceLeft = gap.length;
                gapsRead.store (gr + 1, std::memory_order_release);
                continue;
            }
            limit = std::min (gap.position, w);
        }
        const int64_t k = std::min<int64_t> (limit - r, maxFrames - done);
        if (k <= 0)
        {
            // The tail of dropped frames comes after everything pushed before finish: look at it
            // first, then make sure no frame or gap arrived since (finish publishes after them).
            if (r == w && ! gapPending && tailDropped.load (std::memory_order_acquire) > 0
                && writePos.load (std::memory_order_acquire) == r
                && gapsRead.load (std::memory_order_relaxed) == gapsWritten.load (std::memory_order_acquire))
            {
                silenceLeft = tailDropped.exchange (0, std::memory_order_acq_rel);
                continue;
            }
            break;
        }
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* src = storage.data() + (size_t) (ch * size);
            for (int64_t j = 0; j < k; ++j)
                out[ch][done + j] = src[(r + j) & mask];
        }
        readPos.store (r + k, std::memory_order_release);
        done += (int) k;
    }
    return done;
}
} // namespace kelv
