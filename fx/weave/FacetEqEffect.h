#pragma once

#include "fx/Effect.h"

#include <memory>

namespace kelv::facet
{
/** The dynamic equaliser: eight static or dynamic bands with channel placement, solo, output gain,
    pan, polarity and character, in zero-latency, natural-phase or linear-phase mode (the stereo
    bands of the two latter as one impulse response), per-frequency dynamics, and a listen switch
    between the result, the source and the level-matched side chain. */
std::unique_ptr<Effect> createFacetEqEffect (const float* slotParams = nullptr);
} // namespace kelv::facet
