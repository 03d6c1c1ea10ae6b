#pragma once

#include "presets/natives/NativeParams.h"

// The named, bounded parameters of the synth models that keep their values in a DR state blob,
// with the registry entries that read and write them in a channel.
namespace kelv
{
namespace natives
{
    /** Appends one spec; the list is sorted by number once all are in. */
    void addSpec (std::vector<ParamSpec>& list, std::int32_t number, const char* name, float minimum, float maximum, bool stepped);

    NativeParams ri10Params();
    NativeParams vivuRirerParams();
    NativeParams rurParams();
} // namespace natives

namespace ri10
{
    const std::vector<natives::ParamSpec>& paramSpecs();
}
namespace vivurirer
{
    const std::vector<natives::ParamSpec>& paramSpecs();
}
namespace rur
{
    const std::vector<natives::ParamSpec>& paramSpecs();
}
} // namespace kelv
