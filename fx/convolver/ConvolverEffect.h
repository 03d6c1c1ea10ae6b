#pragma once

#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The Convolver mixer effect and the conversion of an imported Rurodi Convolver into its slot.
namespace kelv::convolver
{
/** Built from a slot's "KVCV" state; anything unreadable gives an effect that passes audio through. */
std::unique_ptr<Effect> createConvolverEffect (const std::vector<std::uint8_t>& stateBytes);
std::unique_ptr<Effect> createDefaultConvolverEffect();

/** "-INFdB" for a gain at or below 0, else "%.1fdB". */
std::string formatGainDb (float gain);
std::string formatParam (int index, float value);

/** Reads a file of the DO Rodive installation by a path relative to its factory data folder. */
using DrDataFileReader = std::function<std::vector<std::uint8_t> (const std::string&)>;

/** A Convolver slot from a saved Rurodi Convolver state, fetching an external impulse through the
    reader; empty when anything is missing or the response cannot be prepared. */
std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& drState, const DrDataFileReader& readDrDataFile);

/** The factory-data path of a stored file name; empty for names outside the two known folders. */
std::string drDataPathOf (const std::string& fileName);
} // namespace kelv::convolver
