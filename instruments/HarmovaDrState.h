#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kelv
{
constexpr int harmovaModelParamCount = 1156;

/** The model parameters of a Zadodezo channel from a DR Zadodezo state; empty when the bytes are
    not such a state. */
std::optional<std::vector<float>> readHarmovaDrState (const std::vector<std::uint8_t>& state);
} // namespace kelv
