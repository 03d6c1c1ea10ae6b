#include "tests/engine/samples/AllocationTrap.h"

#include "tests/support/AllocationCounting.h"

namespace kelv::test
{
AllocationTrap::AllocationTrap()
{
    countedAllocations = 0;
    kelv::test::countAllocationsOnThisThread (true);
}

AllocationTrap::~AllocationTrap() { kelv::test::countAllocationsOnThisThread (false); }

int AllocationTrap::count() const { return countedAllocations.load(); }
} // namespace kelv::test
