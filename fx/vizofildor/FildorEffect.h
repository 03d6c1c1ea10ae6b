#pragma once

#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <memory>

namespace kelv::fildor
{
/** Vizo Fildor from a slot: audible when the slot's state bytes hold a readable DO Rodive state,
    otherwise it passes the audio unchanged. */
std::unique_ptr<Effect> createFildorEffect (const EffectSlot& slot);
} // namespace kelv::fildor
