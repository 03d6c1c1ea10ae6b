#pragma once

#include "fx/Effect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The Rurodi Compressor: a feed-forward compressor with eight knee and release characters, an
// optional side-chain for detection, a 3 Hz DC-blocking high-pass and a 64-frame look-ahead peak
// guard that ramps the gain smoothly under full scale.
namespace kelv::drdyn
{
constexpr int compressorParamCount = 7;
constexpr int compressorDelayFrames = 64;

struct CompressorState
{
    std::int32_t version = 0;
    int threshold = 0, ratio = 10, gain = 0, attack = 150, release = 200, type = 0;
    bool lookahead = false;
    std::int32_t spare = 0; // read for version 3, not used
};

/** None for fewer than 28 bytes or a version of 4 or more. */
std::optional<CompressorState> parseCompressorState (const std::vector<std::uint8_t>& bytes);
std::array<float, compressorParamCount> compressorParamsFromState (const CompressorState& state);

std::string compressorParamName (int index);
std::string formatCompressorParam (int index, float value);

std::unique_ptr<Effect> createRurodiCompressorEffect();
} // namespace kelv::drdyn
