#pragma once

#include "fx/Effect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The Vintage Chorus: a bucket-brigade style stereo chorus with one swept delay per channel, a
// 7 kHz band limit around the delay, LFO-coloured clock hiss, feedback, a wet high-pass, a noise
// gate and an LFO that can follow the song. The instance number seeds the hiss generators.
namespace kelv::vintagechorusfx
{
constexpr int paramCount = 17;
using RawValues = std::array<std::int32_t, paramCount>;

/** None below 72 bytes or for a version of 2 or more. */
std::optional<RawValues> parseState (const std::vector<std::uint8_t>& bytes);
std::array<float, paramCount> paramsFromState (const RawValues& values) noexcept;
RawValues stateFromParams (const float* params) noexcept;
std::string paramName (int index);
std::string formatParam (int index, float value);
std::unique_ptr<Effect> createVintageChorusEffect (int instance);
} // namespace kelv::vintagechorusfx
