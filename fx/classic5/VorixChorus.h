#pragma once

#include "fx/Effect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The Vorix Chorus: four feedback voices per channel with swept delays and a slow left/right
// movement, a second longer voice bank in "DuvoredIzor mode", low-pass and switchable high-pass,
// and an equal-power dry/wet mix. Voice phases start from a generator seeded by the instance.
namespace kelv::vorixchorusfx
{
constexpr int paramCount = 11;
using RawValues = std::array<std::int32_t, paramCount>;

/** The generator state after n steps from seed 1 (1 for n <= 0). */
std::uint32_t lcgAdvance (int n) noexcept;

/** None below 48 bytes or for a version of 3 or more. */
std::optional<RawValues> parseState (const std::vector<std::uint8_t>& bytes);
std::array<float, paramCount> paramsFromState (const RawValues& values) noexcept;
RawValues stateFromParams (const float* params) noexcept;
std::string paramName (int index);
std::string formatParam (int index, float value);
std::unique_ptr<Effect> createVorixChorusEffect (int instance);
} // namespace kelv::vorixchorusfx
