// Counts heap allocations made on a thread while it is marked as the audio thread, so that
// "the device callback allocates nothing" is checked rather than hoped for.
#include "engine/AudioEngine.h"
#include "engine/platform/NullAudioDeviceType.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool watching = false;
std::atomic<int> allocationsWhileWatching { 0 };

void* countedAlloc (std::size_t size, std::size_t align = 0) noexcept
{
    if (watching)
        ++allocationsWhileWatching;
    if (size == 0)
        size = 1;
    if (align > alignof (std::max_align_t))
        return std::aligned_alloc (align, (size + align - 1) / align * align);
    return std::malloc (size);
}

void* countedAllocOrThrow (std::size_t size, std::size_t align = 0)
{
    if (void* p = countedAlloc (size, align))
        return p;
    throw std::bad_alloc();
}
} // namespace

// Every form of new and delete is replaced, all of them on malloc and free: with only the plain
// forms replaced, the library's nothrow new (std::stable_sort's buffer) hands out blocks that the
// replaced delete then frees with a mismatched call. The compiler cannot see that the pairs match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new (std::size_t size) { return countedAllocOrThrow (size); }
void* operator new[] (std::size_t size) { return countedAllocOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc (size); }
void* operator new (std::size_t size, std::align_val_t a) { return countedAllocOrThrow (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return countedAllocOrThrow (size, (std::size_t) a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return countedAlloc (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return countedAlloc (size, (std::size_t) a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
#pragma GCC diagnostic pop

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
