#pragma once

#include "model/EffectSlot.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace kelv
{
/** The built-in effect kinds in the order every effect menu lists them (hosted plugins and
    parallel chains are never listed). */
const std::vector<std::uint8_t>& effectMenuOrder();

/** False only for DR-native kinds whose DO Rodive data is missing on this machine. */
bool isEffectAvailable (int kind);

/** The menu text of a kind: its display name, marked when it is our own take, missing data or beta. */
juce::String effectMenuName (int kind);

/** True for the kinds from the formula controller on in the menu order (not the hardware insert). */
bool isSecondGroupEffect (int kind);

/** A new slot of a built-in kind, nothing when it cannot be made here. */
std::optional<EffectSlot> makeEffectSlotFor (int kind, double tempoBpm);
} // namespace kelv
