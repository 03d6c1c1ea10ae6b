#pragma once

#include "presets/natives/NativeParams.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelv
{
constexpr int harmovaModelParamCount = 1156;

/** The model parameters of a Zadodezo channel from a DR Zadodezo state; empty when the bytes are
    not such a state. */
std::optional<std::vector<float>> readHarmovaDrState (const std::vector<std::uint8_t>& state);
namespace natives
{
    /** The Zadodezo parameters for the parameter registry: whole values kept in the first 107
        model parameters of a channel that holds all of them. */
    NativeParams harmovaParams();
} // namespace natives
} // namespace kelv
