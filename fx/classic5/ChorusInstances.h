#pragma once

#include "model/EffectSlot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
struct Song;

/** Numbers every Vorix Chorus and every Vintage Chorus of the song, each kind counting from 0 in
    insert order (master first), slot order and depth-first through parallel chains; the number
    becomes the slot's 4-byte state. */
void numberChorusInstances (Song& song);

/** The 4-byte state that holds an instance number. */
std::vector<std::uint8_t> chorusInstanceState (std::int32_t n);

/** A slot for the three DR chorus plugins ("Rurodi Chorus", "Vorix Chorus", "Vintage Chorus",
    matched exactly) with a usable state; none otherwise. */
std::optional<EffectSlot> chorusSlotFromDrState (const std::string& name, const std::vector<std::uint8_t>& state);
} // namespace kelv
