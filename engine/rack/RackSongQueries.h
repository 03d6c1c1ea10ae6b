#pragma once

// Mixer questions the rack build asks of a song: insert processing order, send-type slot
// outputs and solo audibility. Message thread only.

#include "model/Song.h"

#include <cstdint>
#include <vector>

namespace kelv::rack
{
struct SlotOutput
{
    std::int32_t slot = 0;
    std::int32_t target = 0;
    std::int32_t link = 0;
    bool viaEmitora = false;
};

/** The insert a send-type slot's output 0 or 1 feeds, -1 for none. */
int slotLinkTarget (const EffectSlot& slot, int link);

/** Send-type outputs of the first ten slots of insert a (1..n-1) aimed at another insert 1..n-1. */
std::vector<SlotOutput> slotOutputsOf (const Song& song, int insert);

/** Processing order of inserts 1..n-1: sends, slot outputs and side-chains first, smallest index
    among the ready ones, leftovers of a cycle appended ascending. */
std::vector<std::int32_t> insertOrderOf (const Song& song);

/** Which inserts are heard under the solo state (all when none is soloed). */
std::vector<bool> audibleInsertsOf (const Song& song);

/** A patcher document holds a hardware insert effect, also inside nested patcher effects. */
bool patcherHasHardwareInsert (const PatcherDoc& doc);

/** Whether insert a feeds target t (0 = master through toMaster, else a send). */
bool insertFeeds (const Song& song, int a, int t);
} // namespace kelv::rack
