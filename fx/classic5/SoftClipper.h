#pragma once

#include "fx/Effect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The Soft Clipper: samples above the threshold bend onto an exponential knee towards full
// scale, then a post gain. Stateless; every block derives its two integers from the slot.
namespace kelv::drshape
{
struct SoftClipperState
{
    std::int32_t threshold = 100; // 1..127
    std::int32_t post = 128;      // 0..160
};

std::optional<SoftClipperState> parseSoftClipperState (const std::vector<std::uint8_t>& bytes);
std::array<float, 2> softClipperParamsFromState (const SoftClipperState& state) noexcept;
SoftClipperState softClipperStateFromParams (const float* params) noexcept;
std::string softClipperParamName (int index);
std::string formatSoftClipperParam (int index, float value);
/** Clips n samples in place with the threshold and post integers. Real-time safe. */
void softClip (float* samples, int n, int threshold, int post) noexcept;
std::unique_ptr<Effect> createSoftClipperEffect();
} // namespace kelv::drshape
