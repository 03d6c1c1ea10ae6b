#pragma once

#include "presets/natives/FactoryBanks.h"

namespace kelv::banks
{
/** The 27 factory presets of the Diziz Edazevave synth; each stores a complete state built from
    the default one. */
std::vector<Preset> vexicBank();
} // namespace kelv::banks
