#pragma once

#include <cstdint>

namespace kelv
{
/** A parameter value handed from configure to the audio thread through a lock-free queue. */
struct DrGenParamChange
{
    std::int32_t index = 0;
    float value = 0.0f;
};
} // namespace kelv
