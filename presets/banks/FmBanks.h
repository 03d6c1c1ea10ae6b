#pragma once

#include "presets/natives/FactoryBanks.h"

namespace kelv::banks
{
/** The 15 factory presets of the RI10 FM synth, each holding a complete state. */
std::vector<Preset> ri10Bank();

/** The 15 factory presets of the RedIzivo synth, each holding a complete state. */
std::vector<Preset> redIzivoBank();
} // namespace kelv::banks
