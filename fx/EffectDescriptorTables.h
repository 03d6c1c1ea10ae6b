#pragma once

#include "fx/EffectDescriptors.h"

#include <cstddef>

// Raw parameter tables behind describeNativeEffect (generated lists; see EffectDescriptors.cpp).
namespace kelv::descriptortables
{
struct Table
{
    const EffectParamInfo* entries = nullptr;
    std::size_t count = 0;
};

const char* displayName (int kind) noexcept;
Table fixedList (int kind) noexcept;
} // namespace kelv::descriptortables
