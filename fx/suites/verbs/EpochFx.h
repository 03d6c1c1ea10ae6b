#pragma once

#include "fx/Effect.h"

#include <memory>

namespace kelv::verbs
{
/** "Rezevu Zada": 22 programs on the shared engine, each tuned by a row, with three colour eras. */
std::unique_ptr<Effect> createEpochFx();
} // namespace kelv::verbs
