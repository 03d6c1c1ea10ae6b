#pragma once

#include "model/ChannelDef.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace kelv
{
/** A one-byte lock for handing a parameter block to the audio thread: the message thread spins
    on it, the audio thread only tries it once and leaves a busy hand-over for its next call. */
struct ByteLock
{
    std::atomic<std::uint8_t> flag { 0 };

    void spin() noexcept
    {
        std::uint8_t expected = 0;
        while (! flag.compare_exchange_weak (expected, 1, std::memory_order_acquire))
            expected = 0;
    }
    bool tryOnce() noexcept
    {
        std::uint8_t expected = 0;
        return flag.compare_exchange_strong (expected, 1, std::memory_order_acquire);
    }
    void release() noexcept { flag.store (0, std::memory_order_release); }
};

/** The first N model parameters of a channel; missing and non-finite ones read 0. */
template <std::size_t N>
std::array<float, N> finiteModelParams (const ChannelDef& channel) noexcept
{
    std::array<float, N> block {};
    for (std::size_t i = 0; i < N && i < channel.modelParams.size(); ++i)
        block[i] = std::isfinite (channel.modelParams[i]) ? channel.modelParams[i] : 0.0f;
    return block;
}

/** The channel pitch in cents as the model engines take it: 0 when not finite. */
inline float channelPitchCents (const ChannelDef& channel) noexcept
{
    const float pitch = channel.samplerSettings.pitch;
    return std::isfinite (pitch) ? pitch * 100.0f : 0.0f;
}
} // namespace kelv
