// Effects size their memory by the rate they are prepared for, so that a project of many
// effects takes what its rate needs, and the longest settings still sound in full.
#include "FxTestSignals.h"

#include "fx/EffectFactory.h"
#include "fx/core/TimeEffects.h"

#include <gtest/gtest.h>

#include <malloc.h>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
/** Heap bytes in use, large blocks included. */
size_t heapBytes()
{
    const auto m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

/** A parallel slot whose one branch holds `count` delays, the last `silent` of them switched off. */
EffectSlot parallelOfDelays (int count, int silent)
{
    auto slot = initEffectSlot (EffectKind::parallel);
    ParallelChain chain;
    for (int i = 0; i < count; ++i)
    {
        auto delay = initEffectSlot (EffectKind::delay);
        delay.params[1] = 0.0f; // no feedback, so many in a row stay bounded
        delay.on = i < count - silent;
        chain.chain.push_back (delay);
    }
    slot.branches.push_back (chain);
    return slot;
}

/** Where an impulse comes back through a dry-less delay at its longest setting. */
size_t echoAt (Effect& fx, double rate)
{
    auto slot = slotWith (EffectKind::delay, { { 0, 1.0f }, { 1, 0.0f }, { 2, 1.0f }, { 4, 0.0f } }); // a bar
    Stereo s ((size_t) (3.2 * rate));
    s.left[0] = s.right[0] = 1.0f;
    render (fx, s, slot.params.data(), 20.0, 512); // a bar at 20 BPM is 12 s: capped at 2.99 s
    for (size_t i = 1; i < s.size(); ++i)
        if (s.left[i] != 0.0f)
            return i;
    return 0;
}
} // namespace

TEST (EffectMemory, AHundredDelaysTakeWhatTheirRateNeeds)
{
    const double rate = 48000.0;
    const auto before = heapBytes();
    auto fx = createEffectForSlot (parallelOfDelays (100, 0));
    fx->prepare (rate);
    const auto used = heapBytes() - before;
    // Two lines of the longest echo each, and a little besides.
    const double perDelay = 2.0 * 4.0 * (double) Delay::lineLengthFor (rate);
    EXPECT_LT ((double) used, 100.0 * perDelay * 1.05) << used / 1048576 << " MB";

    // Delays switched off never run and take no line (their slot records stay, a few KB each).
    fx.reset();
    const auto base = heapBytes();
    auto mostlyOff = createEffectForSlot (parallelOfDelays (1000, 990));
    mostlyOff->prepare (rate);
    EXPECT_LT ((double) (heapBytes() - base), 10.0 * perDelay * 1.05 + 4.0e6);

    // The effect still sounds: the ten delays in a row put the impulse ten echoes late.
    Stereo s (48000);
    s.left[0] = s.right[0] = 1.0f;
    const auto params = initEffectSlot (EffectKind::parallel).params;
    render (*mostlyOff, s, params.data(), 120.0);
    EXPECT_GT (peak (s.left, 1), 0.0);
}

TEST (EffectMemory, TheLongestEchoSoundsAtEveryRateAndAfterARateChange)
{
    Delay delay;
    for (const double rate : { 44100.0, 96000.0, 192000.0, 48000.0, 192000.0 })
    {
        delay.prepare (rate);
        EXPECT_EQ (echoAt (delay, rate), (size_t) (2.99 * rate)) << rate;
    }
}

TEST (EffectMemory, ReverbPreDelayReachesASecondAtEveryRate)
{
    for (const double rate : { 44100.0, 192000.0 })
    {
        auto slot = slotWith (EffectKind::reverb, { { 3, 1.0f }, { 4, 0.0f }, { 5, 0.0f }, { 6, 1.0f }, { 7, 1.0f } });
        auto fx = createEffectForSlot (slot);
        fx->prepare (rate);
        Stereo s ((size_t) (1.2 * rate));
        s.left[0] = s.right[0] = 1.0f;
        render (*fx, s, slot.params.data());
        size_t first = 0;
        for (size_t i = 0; i < s.size() && first == 0; ++i)
            if (std::abs (s.left[i]) > 1e-6f)
                first = i;
        EXPECT_GE (first, (size_t) rate) << rate;
        EXPECT_LT (first, (size_t) (1.1 * rate)) << rate;
    }
}
