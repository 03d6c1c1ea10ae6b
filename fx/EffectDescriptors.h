#pragma once

#include "fx/EffectKind.h"

#include <vector>

namespace kelv
{
/** One parameter of a built-in effect kind: display name and normalised default (0..1). */
struct EffectParamInfo
{
    const char* name = nullptr; // static text, lives for the whole process
    float defaultValue = 0.0f;
};

/** The static description of a built-in effect kind. A parameter's position in params is its index
    in slots, automation targets and files. */
struct EffectDescriptor
{
    const char* name = nullptr; // display name
    std::vector<EffectParamInfo> params;
};

/** The descriptor of a kind; never fails. Kinds outside 1..115 give the basic equaliser ("EQ").
    Descriptors are built once, on first use, and may be read from any thread afterwards without
    allocation. The same reference is returned on every call for a kind. */
const EffectDescriptor& describeNativeEffect (EffectKind kind) noexcept;
} // namespace kelv
