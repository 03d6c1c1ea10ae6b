#pragma once

#include <cstdint>

namespace kelv
{
/** Draws the next process-unique runtime instance id (channels and effect slots share the
    counter). The first id is 1. Thread-safe; never saved to files. */
std::uint64_t nextRuntimeId() noexcept;
} // namespace kelv
