#pragma once

#include "fx/Effect.h"

#include <memory>

namespace kelv::facet
{
/** The dynamic equaliser: eight static or dynamic bands with channel placement, solo, output gain,
    pan, polarity and character. Bands are filtered in the time domain (zero latency) whatever the
    phase mode; the FFT phase modes, per-frequency dynamics and the listen switch are not part of
    this build. */
std::unique_ptr<Effect> createFacetEqEffect (const float* slotParams = nullptr);
} // namespace kelv::facet
