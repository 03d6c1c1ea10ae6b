#pragma once

#include "fx/Effect.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The Spreader: widens the band above "Low bypass" with delayed cross-feeds of its mid and side
// signals, scales its side level, and can make the low band mono.
namespace kelv::stereofx
{
struct SpreaderDrState
{
    std::int32_t width = 5000, separation = 0, lowBypass = 10990, monoBass = 0, enable = 1;
};

/** At least 24 bytes and a first word of 65538 or 65539; the words follow from byte 4. */
std::optional<SpreaderDrState> parseSpreaderDrState (const std::vector<std::uint8_t>& bytes);
void spreaderParamsFromDr (const SpreaderDrState& state, float* params) noexcept;
SpreaderDrState spreaderDrFromParams (const float* params) noexcept;
std::string formatSpreaderParam (int index, float value);
std::unique_ptr<Effect> createSpreaderEffect();
} // namespace kelv::stereofx
