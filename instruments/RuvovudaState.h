#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv::zarcore
{
/** The Ruvovuda guitar multi-effect's saved settings: 50 values in parameter order and a name. */
struct State
{
    std::array<float, 50> params {};
    std::string name;
};

/** Reads the state bytes; empty when they are too short or carry neither tag. Non-finite values
    read as 0; the name is cut at its first zero byte or at 256 bytes. */
std::optional<State> parseState (const std::vector<std::uint8_t>& bytes);

/** The stepped parameters (cabinet 11: 0..20, pedal kinds 45..49: 0..11) as 0..1; every value
    limited to 0..1. */
float normalizeParam (unsigned index, float value) noexcept;
/** Back from 0..1 to the stepped values; other parameters unchanged. */
float denormalizeParam (unsigned index, float value) noexcept;
} // namespace kelv::zarcore
