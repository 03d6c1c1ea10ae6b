#pragma once

#include "engine/AudioEngine.h"
#include "engine/platform/NullAudioDeviceType.h"

#include <gtest/gtest.h>

#include <functional>

namespace kelv::test
{
/** Puts the null device in stepped pace for the scope's life: the engine's device then moves
    only by the blocks a test runs, so what a test measures never depends on how busy the
    machine is. Make it before the engine. */
struct SteppedPace
{
    SteppedPace() { platform::NullAudioDeviceType::setSteppedPace (true); }
    ~SteppedPace() { platform::NullAudioDeviceType::setSteppedPace (false); }
};

/** Blocks of the device's buffer that make up `ms` milliseconds at the device's rate (at least 1). */
inline int blocksFor (AudioEngine& engine, double ms)
{
    auto* device = engine.getDeviceManager().getCurrentAudioDevice();
    if (device == nullptr)
        return 1;
    const double blockMs = device->getCurrentBufferSizeSamples() * 1000.0 / device->getCurrentSampleRate();
    return std::max (1, (int) std::ceil (ms / blockMs - 1e-9));
}

/** Lets the stepped device render n blocks, one at a time, with the engine's timer (and `each`)
    run after every one, the way the message thread follows the device. */
inline void runBlocks (AudioEngine& engine, int n, const std::function<void()>& each = {})
{
    auto* device = dynamic_cast<platform::NullAudioDevice*> (engine.getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    for (int i = 0; i < n; ++i)
    {
        const auto target = device->blocksDelivered() + 1;
        platform::NullAudioDeviceType::grantBlocks (1);
        // Only a guard against a stuck device: the wait itself sets no pace.
        const auto giveUp = juce::Time::getMillisecondCounterHiRes() + 60000.0;
        while (device->blocksDelivered() < target)
        {
            ASSERT_LT (juce::Time::getMillisecondCounterHiRes(), giveUp) << "the null device stopped delivering blocks";
            juce::Thread::sleep (0);
        }
        engine.timerTick();
        if (each)
            each();
    }
}

/** runBlocks for the blocks of `ms` milliseconds of device time. */
inline void runDeviceMs (AudioEngine& engine, double ms, const std::function<void()>& each = {})
{
    runBlocks (engine, blocksFor (engine, ms), each);
}
} // namespace kelv::test
