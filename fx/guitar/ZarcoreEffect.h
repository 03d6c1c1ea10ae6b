#pragma once

#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <memory>

namespace kelv::zarcore
{
/** The guitar multi-effect: input high-pass and level, five pedal boxes, the cabinet impulse from
    the slot's impulse chunk, an eight-band equaliser and the output level. */
std::unique_ptr<Effect> createZarcoreEffect (const EffectSlot& slot);
} // namespace kelv::zarcore
