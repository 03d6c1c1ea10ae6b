#pragma once

// Shared checks of the re-created DR generators: renders split into different block sizes,
// allocation-free playing, and settings handed over from another thread while rendering.

#include "instruments/Instrument.h"
#include "model/ChannelDef.h"
#include "tests/instruments/TestSignals.h"
#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kelv::drgentest
{
/** Appends a little-endian 32-bit value. */
inline void putWord (std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back ((std::uint8_t) (v >> (8 * i)));
}

/** A deterministic source of random bytes for the readers' fuzz tests. */
struct FuzzBytes
{
    std::uint32_t seed;
    std::uint32_t next() { return seed = seed * 1664525u + 1013904223u; }
    /** Random bytes of a random length below maxSize. */
    std::vector<std::uint8_t> bytes (size_t maxSize)
    {
        std::vector<std::uint8_t> b (next() % maxSize);
        for (auto& x : b)
            x = (std::uint8_t) (next() >> 24);
        return b;
    }
};

inline void storeFloat (std::vector<std::uint8_t>& b, size_t offset, float v) { std::memcpy (b.data() + offset, &v, 4); }

/** A script of notes over a render: note on at a sample, note off at a later one. */
struct ScriptNote
{
    int key = 60;
    float velocity = 0.78125f;
    int on = 0, off = -1;
};

/** Renders n samples in blocks of a size; a block that holds a note time is cut there, as the
    rack does, so every block size plays the notes at the same samples. */
inline test::Stereo renderScript (Instrument& inst, int n, int blockSize, const std::vector<ScriptNote>& notes, float gain = 1.0f)
{
    test::Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int pos = 0; pos < n; pos += blockSize)
    {
        const int end = std::min (pos + blockSize, n);
        for (int at = pos; at < end;)
        {
            int next = end;
            for (const auto& note : notes)
            {
                if (note.on == at)
                    inst.noteOn (note.key, note.velocity);
                if (note.off == at)
                    inst.noteOff (note.key);
                for (int t : { note.on, note.off })
                    if (t > at && t < next)
                        next = t;
            }
            inst.render (s.left.data() + at, s.right.data() + at, next - at, gain, gain);
            at = next;
        }
    }
    return s;
}

/** The same notes rendered with blocks of 64 and of other sizes (256 and 1000 unless given)
    give the same output, within a tolerance. */
inline void expectSameForAnyBlockSplit (const std::function<std::shared_ptr<Instrument>()>& make, int n,
                                        const std::vector<ScriptNote>& notes, std::vector<int> blockSizes = { 256, 1000 },
                                        double tolerance = 1.0e-6)
{
    auto reference = make();
    const auto a = renderScript (*reference, n, 64, notes);
    ASSERT_GT (test::peak (a.left), 0.001);
    for (int blockSize : blockSizes)
    {
        auto inst = make();
        const auto b = renderScript (*inst, n, blockSize, notes);
        double worst = 0.0;
        size_t worstAt = 0;
        for (size_t i = 0; i < a.left.size(); ++i)
            if (const double d = std::max (std::abs (a.left[i] - b.left[i]), std::abs (a.right[i] - b.right[i])); d > worst)
            {
                worst = d;
                worstAt = i;
            }
        EXPECT_LT (worst, tolerance) << "block size " << blockSize << ", sample " << worstAt;
    }
}

/** Plays notes with the allocation trap on; returns the allocations counted. */
inline int allocationsWhilePlayingDrGen (Instrument& inst)
{
    std::vector<float> l (1024), r (1024);
    inst.render (l.data(), r.data(), 512, 0.7f, 0.7f); // settings handed over before the trap
    test::countAllocationsOnThisThread (true);
    test::countedAllocations = 0;
    for (int round = 0; round < 3; ++round)
    {
        inst.setNextNote (0.2f, 10.0f, false);
        inst.noteOn (60 + round, 0.8f);
        inst.noteOn (64 + round, 0.6f);
        for (int b = 0; b < 20; ++b)
            inst.render (l.data(), r.data(), 256 + 37 * b, 0.7f, 0.6f);
        inst.noteOff (60 + round);
        inst.setPitch (100.0f, 5.0f);
        inst.setParameter (1, 0.4f);
        for (int b = 0; b < 20; ++b)
            inst.render (l.data(), r.data(), 64, 0.7f, 0.7f);
        inst.allNotesOff();
    }
    test::countAllocationsOnThisThread (false);
    return test::countedAllocations.load();
}

/** Renders while another thread keeps configuring the given settings in turn: no allocation on
    the rendering side and finite output throughout. Returns the rendered left channel. */
inline std::vector<float> renderWhileConfiguring (Instrument& inst, const std::vector<ChannelDef>& settings, int blocks = 600)
{
    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };
    std::thread configurer ([&] {
        for (int i = 0; ! stop.load(); ++i)
        {
            inst.configure (settings[(size_t) i % settings.size()], 120.0);
            rounds.store (i + 1);
            std::this_thread::yield();
        }
    });
    while (rounds.load() < 1)
        std::this_thread::yield();
    std::vector<float> l (256), r (256), all;
    all.reserve ((size_t) blocks * 256);
    bool finite = true;
    test::countAllocationsOnThisThread (true);
    test::countedAllocations = 0;
    for (int block = 0; block < blocks; ++block)
    {
        if (block % 20 == 0)
            inst.noteOn (48 + block % 24, 0.8f);
        if (block % 20 == 15)
            inst.allNotesOff();
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        inst.render (l.data(), r.data(), 256, 0.7f, 0.7f);
        for (float x : l)
            finite = finite && std::isfinite (x);
        all.insert (all.end(), l.begin(), l.end());
    }
    test::countAllocationsOnThisThread (false);
    const int counted = test::countedAllocations.load();
    stop.store (true);
    configurer.join();
    EXPECT_EQ (counted, 0);
    EXPECT_TRUE (finite);
    return all;
}
} // namespace kelv::drgentest
