#pragma once

#include <atomic>

// Test executables that link AllocationCounting.cpp replace every form of operator new and
// delete, so that "this render path allocates nothing" is checked rather than hoped for.
namespace kelv::test
{
/** Switches counting of the calling thread's allocations on or off. */
void countAllocationsOnThisThread (bool on) noexcept;

/** Allocations made on threads while they were counting. */
extern std::atomic<int> countedAllocations;
} // namespace kelv::test
