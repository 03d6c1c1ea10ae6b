#pragma once

#include "fx/Effect.h"

#include <atomic>
#include <memory>

namespace kelv::mixsuite::ridge
{
/** Process-wide count, per group 1..8, of live "Rara Channel" objects asking for group bypass. */
extern std::atomic<int> groupBypassCount[9];

std::unique_ptr<Effect> createKilnChannel();
} // namespace kelv::mixsuite::ridge
