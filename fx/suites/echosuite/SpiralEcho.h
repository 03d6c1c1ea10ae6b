#pragma once

#include "fx/Effect.h"

#include <memory>

namespace kelv::echosuite::spiral
{
/** "Whirlwind Echo": an echo whose loop shifts every repeat by the same number of hertz. */
std::unique_ptr<Effect> createSpiralEcho();
} // namespace kelv::echosuite::spiral
