#include "tests/support/AllocationCounting.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool countingAllocations = false;
} // namespace

namespace kelv::test
{
std::atomic<int> countedAllocations { 0 };

void countAllocationsOnThisThread (bool on) noexcept { countingAllocations = on; }
} // namespace kelv::test

namespace
{
void* countedAlloc (std::size_t size, std::size_t align = 0) noexcept
{
    if (countingAllocations)
        kelv::test::countedAllocations.fetch_add (1);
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
