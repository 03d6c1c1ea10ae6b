#pragma once

#include "fx/Effect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelv::rozofx
{
/** ROZO from a slot's state bytes (a DO Rodive ROZO blob); without a readable blob it is inert. */
std::unique_ptr<Effect> createRozoEffect (const std::vector<std::uint8_t>& stateBytes);
} // namespace kelv::rozofx
