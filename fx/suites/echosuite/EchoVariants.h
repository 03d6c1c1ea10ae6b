#pragma once

#include "fx/Effect.h"

#include <memory>

namespace kelv::echosuite
{
/** "Drift": one modulated delay per channel in eleven modes (sweeps, through-zero, choruses). */
std::unique_ptr<Effect> createOrbit();
/** "Weave Mod": up to 16 modulated taps per channel with rotated, diffused feedback. */
std::unique_ptr<Effect> createLatticeMod();
} // namespace kelv::echosuite
