#include "tests/engine/samples/AllocationTrap.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool trapping = false;
thread_local int allocations = 0;

void* allocate (std::size_t n)
{
    if (trapping)
        ++allocations;
    if (void* p = std::malloc (n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t n) { return allocate (n); }
void* operator new[] (std::size_t n) { return allocate (n); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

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
