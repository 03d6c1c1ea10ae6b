#pragma once

#include "fx/Effect.h"

#include <memory>
#include <optional>
#include <string>

// One entry for the factory and the parameter texts of the classic effects built here, so the
// shared dispatchers need a single line each.
namespace kelv::classic1
{
/** A new effect of a kind of this family; null for other kinds. Runs outside rendering. */
std::unique_ptr<Effect> createEffect (int kind);

/** The parameter text of a kind of this family; nothing for other kinds. */
std::optional<std::string> formatParam (int kind, int index, float value, double tempo);
} // namespace kelv::classic1
