#include "tests/engine/samples/AllocationTrap.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool trapping = false;
thread_local int allocations = 0;

void* allocate (std::size_t n, std::size_t align = 0) noexcept
{
    if (trapping)
        ++allocations;
    if (n == 0)
        n = 1;
    if (align > alignof (std::max_align_t))
        return std::aligned_alloc (align, (n + align - 1) / align * align);
    return std::malloc (n);
}

void* allocateOrThrow (std::size_t n, std::size_t align = 0)
{
    if (void* p = allocate (n, align))
        return p;
    throw std::bad_alloc();
}
} // namespace

// Every form of new is replaced, not only the plain one: the library's own forms (the nothrow
// new behind std::stable_sort's buffer, the aligned ones) would otherwise hand out blocks that
// the replaced delete below frees with free(), a mismatched pair. Everything here is malloc/free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new (std::size_t n) { return allocateOrThrow (n); }
void* operator new[] (std::size_t n) { return allocateOrThrow (n); }
void* operator new (std::size_t n, const std::nothrow_t&) noexcept { return allocate (n); }
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept { return allocate (n); }
void* operator new (std::size_t n, std::align_val_t a) { return allocateOrThrow (n, (std::size_t) a); }
void* operator new[] (std::size_t n, std::align_val_t a) { return allocateOrThrow (n, (std::size_t) a); }
void* operator new (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (n, (std::size_t) a); }
void* operator new[] (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (n, (std::size_t) a); }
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

namespace kelv::test
{
AllocationTrap::AllocationTrap()
{
    allocations = 0;
    trapping = true;
}

AllocationTrap::~AllocationTrap() { trapping = false; }

int AllocationTrap::count() const { return allocations; }
} // namespace kelv::test
