#pragma once

#include "fx/Effect.h"

#include <memory>

namespace kelv::mixsuite::ridge
{
/** "Dezodavu Zevuv": the console channel strip (classic mode and drive stage). */
std::unique_ptr<Effect> createStrip();
} // namespace kelv::mixsuite::ridge
