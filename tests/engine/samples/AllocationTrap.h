#pragma once

namespace kelv::test
{
/** Counts heap allocations made on the calling thread while alive. */
class AllocationTrap
{
public:
    AllocationTrap();
    ~AllocationTrap();
    int count() const;
};
} // namespace kelv::test
