#pragma once

#include "model/EffectSlot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
/** The slot of a DR plugin state for the effects of classic effects V (Zivez Uziv, the Rurodi
    dynamics, delays and stereo tools); none when the name is not theirs or the state does not
    read, so the caller's other cases go on. */
std::optional<EffectSlot> classic5SlotFromDrState (const std::string& name, const std::vector<std::uint8_t>& state);
} // namespace kelv
