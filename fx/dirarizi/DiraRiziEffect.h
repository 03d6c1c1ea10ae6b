#pragma once

#include "fx/Effect.h"

#include <memory>

namespace kelv
{
/** DiraRizi: the mixer effect with its own tank reverb and the Space engine, chosen per block by
    the slot's "Space engine" value. */
std::unique_ptr<Effect> createDiraRiziEffect();
} // namespace kelv
