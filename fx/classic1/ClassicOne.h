#pragma once

#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <cstdint>
#include <vector>

#include <memory>
#include <optional>
#include <string>

// One entry for the factory and the parameter texts of the classic effects built here, so the
// shared dispatchers need a single line each.
namespace kelv::classic1
{
/** A new effect of a kind of this family; null for other kinds. Kinds that size themselves from
    their slot's values take them (null for the defaults). Runs outside rendering. */
std::unique_ptr<Effect> createEffect (int kind, const float* slotParams = nullptr);

/** The parameter text of a kind of this family; nothing for other kinds. */
std::optional<std::string> formatParam (int kind, int index, float value, double tempo);

/** A slot of this family from a saved DO Rodive plugin state, when the name is one of its
    plugins and the state reads; nothing otherwise, so the import tries its next reader. */
std::optional<EffectSlot> slotFromDrState (const std::string& drName, const std::vector<std::uint8_t>& state);
} // namespace kelv::classic1
