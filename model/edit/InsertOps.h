#pragma once

#include "model/Song.h"

#include <functional>

namespace kelv
{
/** Applies map to every insert reference of the song that is 1 or more: channel routes, track
    inserts, sends, side-chain and split-output targets of effect slots (nested ones included),
    insert-valued automation targets and the controller inserts of automation clips. */
void remapInsertReferences (Song& song, const std::function<int (int)>& map);

/** Calls fn on every slot of the list and on every slot nested in their parallel chains. */
void forEachSlotDeep (std::vector<EffectSlot>& slots, const std::function<void (EffectSlot&)>& fn);
} // namespace kelv
