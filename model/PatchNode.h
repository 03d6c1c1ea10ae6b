#pragma once

#include "model/ChannelDef.h"
#include "model/EffectSlot.h"
#include "model/PatcherDoc.h"

namespace kelv
{
/** A bus head of a patcher node: an optional slot that feeds a bus, with its gain. */
struct PatchBusHead
{
    std::int32_t bus = 0;
    EffectSlot head;
    bool hasHead = false;
    float gain = 1.0f;

    /** The head slot is only compared when both are present. */
    bool operator== (const PatchBusHead& other) const;
};

/** A node of a patcher document: a whole channel (kind 1) or an effect slot (any other kind). */
struct PatchNode
{
    static constexpr std::uint8_t channelNode = 1;

    std::uint8_t kind = 0;
    EffectSlot effect;
    ChannelDef channel;
    std::string label;
    float x = 0.0f;
    float y = 0.0f;
    std::vector<PatchBusHead> busHeads;
    std::vector<std::int32_t> paramIns;
    std::vector<std::int32_t> paramOuts;

    bool operator== (const PatchNode& other) const;
};
} // namespace kelv
