#pragma once

#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Revora 2 (the plate reverb engine) and Revora (its classic variant) as mixer effects, with the
// readers of their saved DO Rodive states.
namespace kelv
{
std::unique_ptr<Effect> createRevora2Effect();
std::unique_ptr<Effect> createRevora1Effect();

/** Revora 2's settings in the plugin's units: 15 integers (low cut ... mod depth) and two switches. */
struct Revora2Native
{
    std::array<std::int32_t, 15> values {};
    bool tempoPredelay = false, midSideInput = false;
};

/** Parameter i = (clamp(n_i) - lo_i) / (hi_i - lo_i); the switches give 0 or 1. */
std::array<float, 17> revora2ParamsFromNative (const Revora2Native& native) noexcept;
/** The inverse: n_i = lo_i + nearbyint((hi_i - lo_i) * clamp01(v_i)). */
Revora2Native revora2NativeFromParams (const float* params) noexcept;

/** Slots from saved "Rurodi Revora 2" / "Rurodi Revora" states; empty for an unknown layout. */
std::optional<EffectSlot> revora2SlotFromDrState (const std::vector<std::uint8_t>& state);
std::optional<EffectSlot> revora1SlotFromDrState (const std::vector<std::uint8_t>& state);

std::string formatRevora2Param (int index, float value);
std::string formatRevora1Param (int index, float value);
} // namespace kelv
