#pragma once

// Which outside plugins (hosted plugins) a channel or an effect slot uses, through parallel
// chains and patchers nested to any depth.

#include "model/Song.h"

#include <vector>

namespace kelv::sessionpack
{
/** Pointers into the song queried; valid while that song is not changed. */
using PluginList = std::vector<const PluginRef*>;

/** A hosted-plugin slot with a plugin id, or such a slot in its parallel chains or patcher. */
bool slotUsesPlugin (const EffectSlot& slot);
/** A node's plugin channel with an id, a nested patcher channel that uses one, or an effect node that does. */
bool patcherUsesPlugin (const PatcherDoc& patcher);

/** Appends the reference unless both its id and name are empty or the list holds the same id and name. */
void addPluginRef (const PluginRef& ref, PluginList& list);
/** The slot's own plugin, then its parallel chains' in order, then its patcher's. */
void collectSlotPlugins (const EffectSlot& slot, PluginList& list);
void collectPatcherPlugins (const PatcherDoc& patcher, PluginList& list);
} // namespace kelv::sessionpack
