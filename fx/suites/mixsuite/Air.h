#pragma once

#include "fx/Effect.h"

#include <memory>

namespace kelv::mixsuite::aether
{
/** "Davuri": a dynamic two-band air lift, or a static shelf with an oversampled exciter. */
std::unique_ptr<Effect> createAir();
} // namespace kelv::mixsuite::aether
