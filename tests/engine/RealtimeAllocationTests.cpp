// Counts heap allocations made on a thread while it is marked as the audio thread, so that
// "the device callback allocates nothing" is checked rather than hoped for.
#include "engine/AudioEngine.h"
#include "engine/platform/NullAudioDeviceType.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace
{
thread_local bool watching = false;
std::atomic<int> allocationsWhileWatching { 0 };
} // namespace

// The replacement pairs malloc with free in every plain form of new and delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new (std::size_t size)
{
    if (watching)
        ++allocationsWhileWatching;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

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

    watching = true;
    run (200);
    watching = false;
    EXPECT_EQ (allocationsWhileWatching.load(), 0);

    // A publication hands a new rack over without allocating on the audio thread either.
    engine.edit ([] (Song& x) { x.bpm = 140.0; }, false);
    watching = true;
    run (20);
    watching = false;
    EXPECT_EQ (allocationsWhileWatching.load(), 0);
    engine.audioDeviceStopped();

    // The watch itself works: an allocation while watching is counted.
    watching = true;
    auto* volatile probe = new std::vector<int> (64);
    watching = false;
    delete probe;
    EXPECT_GE (allocationsWhileWatching.load(), 1);
}
