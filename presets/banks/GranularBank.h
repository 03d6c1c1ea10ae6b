#pragma once

#include "presets/natives/FactoryBanks.h"

namespace kelv::banks
{
/** The 12 factory presets of the Zizuzuroza granular player; each rewrites the grain settings of
    the channel's state and keeps the rest of it. */
std::vector<Preset> zizuzurozaBank();
} // namespace kelv::banks
