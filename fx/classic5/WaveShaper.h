#pragma once

#include "fx/Effect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelv::drshape
{
/** The WaveShaper from a slot's state bytes (a DR WaveShaper state; unreadable bytes give the
    straight default curve). Takes a changed curve in place through tryUpdate. */
std::unique_ptr<Effect> createWaveShaperEffect (const std::vector<std::uint8_t>& stateBytes);
} // namespace kelv::drshape
