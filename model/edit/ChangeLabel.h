#pragma once

#include "model/Song.h"

#include <string>
#include <vector>

namespace kelv
{
/** The label of an undo step: an untranslated text that may hold "{0}", and the name that
    fills it (empty when unused). Shown through kelv::trArgs. */
struct ChangeLabel
{
    const char* text = "Edit";
    std::string argument;
};

/** Names the first difference between two songs, in a fixed order of checks; "Edit" when none
    of the checked parts differ. */
ChangeLabel describeSongChange (const Song& before, const Song& after);

/** Lanes compared position by position: target and points. */
bool sameEventLanes (const std::vector<PatternEvents>& a, const std::vector<PatternEvents>& b);
/** The channel members that an undo label looks at. */
bool sameChannelForLabel (const ChannelDef& a, const ChannelDef& b);
bool sameEffectSlots (const std::vector<EffectSlot>& a, const std::vector<EffectSlot>& b);
/** Sends, master route and master level. */
bool sameInsertRouting (const Insert& a, const Insert& b);
/** Every clip member except the automatic fades and the uid. */
bool sameClips (const std::vector<Clip>& a, const std::vector<Clip>& b);
/** Name, target and points (tick, value, tension). */
bool sameAutomation (const Automation& a, const Automation& b);
bool samePatternBlocks (const std::vector<PatternBlock>& a, const std::vector<PatternBlock>& b);
bool sameInsertEq (const std::array<float, 9>& a, const std::array<float, 9>& b);
/** An insert as the undo labels compare it (layout, drInput, threading and stand-ins left out). */
bool sameInsertForLabel (const Insert& a, const Insert& b);
} // namespace kelv
