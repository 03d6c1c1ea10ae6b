#pragma once

#include "model/EffectSlot.h"

#include <array>

namespace kelv
{
/** A compressor slot and a limiter slot that stand in for a Vadezizavovor stage when its preset
    data is not available: preset 0..3, amount 0..1000. */
std::array<EffectSlot, 2> approximateVadezizavovorSlots (int preset, int amount);
} // namespace kelv
