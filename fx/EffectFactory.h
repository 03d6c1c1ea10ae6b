#pragma once

#include "fx/Effect.h"
#include "fx/EffectKind.h"
#include "fx/EffectSlotRules.h"
#include "model/EffectSlot.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelv
{
/** Builds the live effect of a complete slot (built-in slots; the rack makes hosted plugins itself).
    Never returns null; does not call prepare. Runs outside rendering (constructors allocate). */
std::unique_ptr<Effect> createEffectForSlot (const EffectSlot& slot);

/** Builds an effect of a kind with every setting at its default. Kind 0, kind 4 and every value
    above 115 give the basic equaliser. Never returns null; does not call prepare. */
std::unique_ptr<Effect> createNativeEffect (EffectKind kind);

/** The chorus instance number kept in a chorus slot's state: exactly four bytes, little-endian,
    clamped to 0..1048576; anything else is 0. */
std::int32_t chorusInstanceFromState (const std::vector<std::uint8_t>& state) noexcept;
} // namespace kelv
