#pragma once

#include "fx/Effect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The Stereo Shaper and the Stereo Enhancer: both turn their slot values into the integers of the
// matching DR plugin state and run them on one StereoMatrixCore.
namespace kelv::stereofx
{
struct ShaperDrState
{
    std::int32_t rightToLeft = 0, left = 12800, right = 12800, leftToRight = 0, delay = 0, phase = 0, spare = 0, post = 0;
};

struct EnhancerDrState
{
    std::int32_t pan = 0, volume = 256, separation = 0, phaseOffset = 0, post = 1, invert = 0;
};

/** At least 36 bytes; the words start at byte 4. */
std::optional<ShaperDrState> parseShaperDrState (const std::vector<std::uint8_t>& bytes);
void shaperParamsFromDr (const ShaperDrState& state, float* params) noexcept;
ShaperDrState shaperDrFromParams (const float* params) noexcept;
std::string formatShaperParam (int index, float value);
std::unique_ptr<Effect> createStereoShaperEffect();

/** At least 24 bytes; the words start at byte 0. */
std::optional<EnhancerDrState> parseEnhancerDrState (const std::vector<std::uint8_t>& bytes);
void enhancerParamsFromDr (const EnhancerDrState& state, float* params) noexcept;
EnhancerDrState enhancerDrFromParams (const float* params) noexcept;
std::string formatEnhancerParam (int index, float value);
std::unique_ptr<Effect> createStereoEnhancerEffect();
} // namespace kelv::stereofx
