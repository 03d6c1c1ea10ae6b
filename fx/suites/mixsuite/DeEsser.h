#pragma once

#include "fx/Effect.h"

#include <memory>

namespace kelv::mixsuite::hush
{
/** "Diroziv De-esser"; params, when given, is the slot's array, read for the lookahead time. */
std::unique_ptr<Effect> createDeEsser (const float* params = nullptr);
} // namespace kelv::mixsuite::hush
