// Counts heap allocations made on a thread while it is marked as the audio thread, so that
// "the device callback allocates nothing" is checked rather than hoped for.
#include "engine/AudioEngine.h"
#include "engine/platform/NullAudioDeviceType.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<int>& allocationsWhileWatching = kelv::test::countedAllocations;
} // namespace

using namespace kelv;

TEST (RealtimeAllocation, DeviceCallbackAllocatesNothing)
{
    AudioEngine engine (false);
    Song s;
    s.mixer = makeMixerInserts (4);
    s.channels.emplace_back();
    s.channels[0].mixer = 1;
    Pattern p;
    for (int i = 0; i < 8; ++i)
    {
        Note n;
        n.position = i * 480;
        n.length = 400;
        n.key = 48 + i;
        p.notes.push_back (n);
    }
    s.patterns.push_back (p);
    engine.setSong (std::move (s));

    platform::NullAudioDevice device ("Null Device", {});
    juce::BigInteger channels;
    channels.setRange (0, 2, true);
    device.open (channels, channels, 48000.0, 512);
    engine.audioDeviceAboutToStart (&device);
    engine.play();
    juce::AudioBuffer<float> ins (2, 512), outs (2, 512);
    const juce::AudioIODeviceCallbackContext context {};
    auto run = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            engine.audioDeviceIOCallbackWithContext (ins.getArrayOfReadPointers(), 2, outs.getArrayOfWritePointers(), 2, 512, context);
    };
    run (50); // warm up: first blocks take the rack over and start voices

    kelv::test::countAllocationsOnThisThread (true);
    run (200);
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (allocationsWhileWatching.load(), 0);

    // A publication hands a new rack over without allocating on the audio thread either.
    engine.edit ([] (Song& x) { x.bpm = 140.0; }, false);
    kelv::test::countAllocationsOnThisThread (true);
    run (20);
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (allocationsWhileWatching.load(), 0);
    engine.audioDeviceStopped();

    // The watch itself works: an allocation while counting is counted.
    kelv::test::countAllocationsOnThisThread (true);
    auto* volatile probe = new std::vector<int> (64);
    kelv::test::countAllocationsOnThisThread (false);
    delete probe;
    EXPECT_GE (allocationsWhileWatching.load(), 1);
}
