#pragma once

#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelv::mbdelay
{
/** The Multiband Delay (kind 61) from a slot's state bytes (a DR state blob; empty or unreadable bytes give the
    default banks). It takes new state bytes in place through tryUpdate. */
std::unique_ptr<Effect> createMultibandDelayEffect (const std::vector<std::uint8_t>& stateBytes);

/** A slot of kind 61 keeping a DR "Multiband Delay" blob unchanged, with its globals as parameters; nothing
    when the blob does not read. */
std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& bytes);
} // namespace kelv::mbdelay
