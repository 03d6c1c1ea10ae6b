#pragma once

#include "fx/Effect.h"

#include <memory>

namespace kelv::verbs
{
// The six reverbs of the suite, each a mapping of its parameters onto the shared engine.

/** "Rezevu Zada": 22 programs on the shared engine, each tuned by a row, with three colour eras. */
std::unique_ptr<Effect> createEpochFx();
/** "Great Hall": rooms and spaces with separate early and late controls. */
std::unique_ptr<Effect> createAtriumFx();
/** "Iron Plate": twelve plates, an infinite hold and a measured voicing. */
std::unique_ptr<Effect> createFoilFx();
/** "Night Sky": a delay-reverb hybrid with tempo-synced line lengths and a Clear trigger. */
std::unique_ptr<Effect> createNebulaFx();
/** "Sunrise": a shimmer reverb with pitch shifters in the loop. */
std::unique_ptr<Effect> createHaloFx();
/** "Savanna": a stereo echo and a reverb in series. */
std::unique_ptr<Effect> createHorizonFx();
} // namespace kelv::verbs
