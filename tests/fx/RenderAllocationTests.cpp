// Render paths allocate nothing: global allocation is counted while effects process.

#include "FxTestSignals.h"

#include "fx/EffectDescriptors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
std::atomic<int> allocations { 0 };

void* countedAlloc (std::size_t size, std::size_t align = 0) noexcept
{
    if (counting)
        allocations.fetch_add (1);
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

// Every form of new and delete is replaced, all of them on malloc and free: a partial set lets the
// library's own nothrow or aligned new hand out blocks that the replaced delete would then free
// with a mismatched call. The compiler cannot see that the pairs match, hence the pragma.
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
using namespace kelv::fxtest;

TEST (RenderAllocation, EffectsProcessWithoutAllocating)
{
    KeySet keys[4];
    keys[0].add (60);
    keys[1].add (64);
    float sideL[512] {}, sideR[512] {};
    float sendL[512] {}, sendR[512] {};
    for (int kind = 0; kind <= 116; ++kind)
    {
        auto slot = initEffectSlot (toEffectKind ((std::uint8_t) kind));
        if (kind == 15)
        {
            slot.branches.resize (2);
            slot.branches[0].chain = { initEffectSlot (EffectKind::compressor), initEffectSlot (EffectKind::autoPan) };
            slot.branches[1].chain = { initEffectSlot (EffectKind::pitchCorrect) };
            slot.links.push_back ({ 0, 1, 0, 0, { 0.2f, 0.8f } });
        }
        auto fx = createEffectForSlot (slot);
        fx->prepare (48000.0);
        auto s = noise (4096, (unsigned) kind + 1);
        allocations = 0;
        counting = true;
        for (size_t start = 0; start < s.size(); start += 512)
        {
            fx->attachRack (nullptr, nullptr, 0);
            fx->setSendOutputAt (0, sendL, sendR);
            fx->setSendOutputAt (1, sendL, sendR);
            fx->setPosition ((double) start);
            fx->setIntState (1);
            fx->setNoteInput (keys, 4);
            fx->setSidechain (sideL, sideR);
            fx->setCarrier (sideL, sideR);
            fx->process (s.left.data() + start, s.right.data() + start, 512, slot.params.data(), 128.0);
            fx->readout (0);
        }
        fx->reset();
        fx->requestReset();
        counting = false;
        EXPECT_EQ (allocations.load(), 0) << "kind " << kind;
    }
}

TEST (RenderAllocation, DescriptorLookupAfterFirstUseAllocatesNothing)
{
    describeNativeEffect (EffectKind::eq); // builds the table
    allocations = 0;
    counting = true;
    float sum = 0.0f;
    for (int kind = 0; kind < 256; ++kind)
    {
        const auto& d = describeNativeEffect (toEffectKind ((std::uint8_t) kind));
        if (! d.params.empty())
            sum += d.params[0].defaultValue;
    }
    counting = false;
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_GT (sum, 0.0f);
}
