#include "live/PluginUse.h"

#include "fx/EffectKind.h"
#include "instruments/InstrumentKind.h"
#include "model/PatchNode.h"

namespace kelv::sessionpack
{
namespace
{
constexpr int pluginInstrument = (int) InstrumentKind::plugin;
constexpr int patcherChannel = (int) InstrumentKind::patcher;
constexpr int hostedEffect = (int) EffectKind::plugin;

bool channelNodeUsesPlugin (const ChannelDef& channel)
{
    if (channel.instrument == patcherChannel)
        return patcherUsesPlugin (channel.patcher);
    return channel.instrument == pluginInstrument && ! channel.plugin.id.empty();
}
} // namespace

bool slotUsesPlugin (const EffectSlot& slot)
{
    if (slot.kind == hostedEffect && ! slot.plugin.id.empty())
        return true;
    for (const auto& branch : slot.branches)
        for (const auto& s : branch.chain)
            if (slotUsesPlugin (s))
                return true;
    return patcherUsesPlugin (slot.patcher);
}

bool patcherUsesPlugin (const PatcherDoc& patcher)
{
    for (const auto& node : patcher.nodes)
        if (node.kind == PatchNode::channelNode ? channelNodeUsesPlugin (node.channel) : slotUsesPlugin (node.effect))
            return true;
    return false;
}

void addPluginRef (const PluginRef& ref, PluginList& list)
{
    if (ref.id.empty() && ref.name.empty())
        return;
    for (const auto* r : list)
        if (r->id == ref.id && r->name == ref.name)
            return;
    list.push_back (&ref);
}

void collectSlotPlugins (const EffectSlot& slot, PluginList& list)
{
    if (slot.kind == hostedEffect)
        addPluginRef (slot.plugin, list);
    for (const auto& branch : slot.branches)
        for (const auto& s : branch.chain)
            collectSlotPlugins (s, list);
    collectPatcherPlugins (slot.patcher, list);
}

void collectPatcherPlugins (const PatcherDoc& patcher, PluginList& list)
{
    for (const auto& node : patcher.nodes)
    {
        if (node.kind != PatchNode::channelNode)
            collectSlotPlugins (node.effect, list);
        else if (node.channel.instrument == pluginInstrument)
            addPluginRef (node.channel.plugin, list);
        else if (node.channel.instrument == patcherChannel)
            collectPatcherPlugins (node.channel.patcher, list);
    }
}
} // namespace kelv::sessionpack
