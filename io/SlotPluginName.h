#pragma once

#include "model/EffectSlot.h"

#include <string>

namespace kelv
{
/** The name of the plugin a built-in substitute slot stands in for: the first non-empty of its
    substituteFor reference's name, that reference's foreign-plugin name and its id; empty when
    the reference has neither an id nor a foreign-plugin description. */
std::string slotPluginName (const EffectSlot& slot);
} // namespace kelv
