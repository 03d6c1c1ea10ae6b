#pragma once

#include "presets/natives/NativeParams.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The saved DazOvuv plugin state: "SSRD", a length, a version tag, then up to 156 little-endian
// floats, one per parameter. Mod wheel (157) and pitch bend (158) live in the channel's
// modelParams instead.
namespace kelv
{
struct ChannelDef;

constexpr int dazOvuvStoredParams = 156;
constexpr int dazOvuvModWheelParam = 157;
constexpr int dazOvuvPitchBendParam = 158;

bool isDazOvuvState (const std::vector<std::uint8_t>& blob) noexcept;
/** The number of parameters the blob holds (0 when it is not a DazOvuv state). */
int dazOvuvStoredCount (const std::vector<std::uint8_t>& blob) noexcept;
/** 12 + 4 i for a parameter the blob holds, else -1. */
int dazOvuvParamOffset (const std::vector<std::uint8_t>& blob, int i) noexcept;
/** The stored float (bits as they are), or none. */
std::optional<float> dazOvuvParam (const std::vector<std::uint8_t>& blob, int i) noexcept;
const std::vector<natives::ParamSpec>& dazOvuvParamSpecs();
/** (wheel, bend) from the channel's modelParams: (0, 0.5) when missing. */
std::pair<float, float> dazOvuvModControls (const ChannelDef& channel) noexcept;
/** Writes 157 or 158 into modelParams (left holding exactly two values); false for other numbers. */
bool setDazOvuvModControl (ChannelDef& channel, int index, float value);
float dazOvuvDefaultParam (int i) noexcept;
std::vector<std::uint8_t> dazOvuvDefaultState();

namespace natives
{
    NativeParams dazOvuvParams();
}
} // namespace kelv
