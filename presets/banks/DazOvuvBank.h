#pragma once

#include "presets/natives/FactoryBanks.h"

namespace kelv::banks
{
/** The 24 factory presets of the DazOvuv synth; each stores a complete state built from the
    default one. */
std::vector<Preset> dazOvuvBank();
} // namespace kelv::banks
