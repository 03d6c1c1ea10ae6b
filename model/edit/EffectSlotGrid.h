#pragma once

#include "model/Song.h"

#include <vector>

namespace kelv
{
/** The grid row (0..9) each slot is shown on, strictly increasing in list order for at most 10 slots. */
std::vector<int> effectSlotRows (const std::vector<EffectSlot>& slots);

/** The slot shown on the row, or -1. */
int slotIndexAtRow (const std::vector<EffectSlot>& slots, int row);
} // namespace kelv
