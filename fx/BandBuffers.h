#pragma once

#include <array>
#include <vector>

namespace kelv::natives
{
/** Eight working buffers an effect owns for its band outputs. */
struct BandBuffers
{
    std::array<std::vector<float>, 8> channels;
};
} // namespace kelv::natives
