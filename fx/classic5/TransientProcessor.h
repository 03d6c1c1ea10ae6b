#pragma once

#include "fx/Effect.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The Zidevedez Uzovevide: boosts or cuts attacks and releases of the band above a split
// frequency by a gain from two envelope ratios, with a soft clipper, mixed back with the band
// below. Parameters are the nine integers of a DR Zidevedez Uzovevide state.
namespace kelv::stereofx
{
struct TransientDrState
{
    std::int32_t attack = 80, drive = 0, release = 80, gain = 80, attackShape = 1, releaseShape = 1, splitFreq = 80, splitBalance = 80,
                 on = 1;
};

/** At least 40 bytes and a version word of at most 1; the words follow from byte 4. */
std::optional<TransientDrState> parseTransientDrState (const std::vector<std::uint8_t>& bytes);
void transientParamsFromDr (const TransientDrState& state, float* params) noexcept;
TransientDrState transientDrFromParams (const float* params) noexcept;
std::string formatTransientParam (int index, float value);
std::unique_ptr<Effect> createTransientProcessorEffect();
} // namespace kelv::stereofx
