#pragma once

#include "model/PatchNode.h"

#include <optional>
#include <string>

namespace kelv::patcher
{
/** The pins a node offers to wires. */
struct NodePins
{
    std::int32_t audioIns = 0;
    std::int32_t audioOuts = 0;
    std::int32_t controlOuts = 0;
    std::uint8_t midiIn = 0;
    std::uint8_t midiOut = 0;
    std::int32_t midiOuts = 0;
};

NodePins pinsOf (const PatchNode& node);

/** Counts the control outputs of a Script note-effect channel from what the script runtime has
    already described, never waiting for it; -1 while the script is not described yet. */
using ScriptOutputCount = int (*) (const ChannelDef& channel);
/** Installed by the script runtime; until then script nodes show no control outputs. */
void setScriptOutputCount (ScriptOutputCount reader) noexcept;

/** The label when it holds a visible character, else a title made from what the node runs. */
std::string nodeTitle (const PatchNode& node);

/** Extra audio output bus of a node: the stored one, or the made-up outputs of the kinds that
    split their signal without storing bus heads. */
std::optional<PatchBusHead> busHead (const PatchNode& node, int bus);

/** Whether an effect built for one slot can take the other by value updates alone. */
bool sameStructure (const EffectSlot& a, const EffectSlot& b);

/** Whether an instrument built for one channel can take the other through configure. */
bool sameEngine (const ChannelDef& a, const ChannelDef& b);

/** A hardware insert among the effect nodes, also inside nested patcher effects. */
bool containsHardwareInsert (const PatcherDoc& doc);

/** The note-effect kind of a channel, when it is a note-effect channel whose state reads. */
std::optional<int> noteEffectKindOf (const ChannelDef& channel);
} // namespace kelv::patcher
