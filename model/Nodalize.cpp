#include "model/Song.h"

#include <algorithm>

namespace kelv
{
namespace
{
    PatchWire wire (std::uint8_t kind, int fromNode, int fromPort, int toNode, int toPort)
    {
        PatchWire w;
        w.kind = kind;
        w.from = fromNode;
        w.fromPin = fromPort;
        w.to = toNode;
        w.toPin = toPort;
        w.gain = 1.0f;
        w.enabled = 1;
        return w;
    }

    /** Calls fn on every target of the song's automations, MIDI links, initial values and event lanes. */
    template <typename Fn>
    void forEachTarget (Song& song, Fn&& fn)
    {
        for (auto& a : song.automations)
            fn (a.target);
        for (auto& link : song.midiLinks)
        {
            auto t = link.target();
            fn (t);
            link.setTarget (t);
        }
        for (auto& v : song.initialValues)
            fn (v.target);
        for (auto& p : song.patterns)
            for (auto& lane : p.events)
                fn (lane.target);
    }
} // namespace

bool Song::canNodalizeChannel (int channel) const noexcept
{
    if (channel < 0 || channel >= (int) channels.size())
        return false;
    switch (channels[(size_t) channel].instrument)
    {
        case 6: case 8: case 40: case 41: case 43: case 44: case 45: case 46:
            return false;
        default:
            return true;
    }
}

bool Song::nodalizeChannel (int ch)
{
    if (! canNodalizeChannel (ch))
        return false;
    auto& channel = channels[(size_t) ch];
    const ChannelDef fresh;

    PatchNode node;
    node.kind = PatchNode::channelNode;
    node.channel = channel;
    node.channel.volume = fresh.volume;
    node.channel.pan = fresh.pan;
    node.channel.mixer = fresh.mixer;
    node.channel.muted = false;
    node.channel.arp = fresh.arp;
    node.channel.misc = fresh.misc;
    node.channel.patcher = PatcherDoc {};
    node.channel.keyRegionLow = fresh.keyRegionLow;
    node.channel.keyRegionHigh = fresh.keyRegionHigh;
    node.channel.group = fresh.group;
    node.channel.layer.children.clear();
    node.x = 260.0f;
    node.y = 150.0f;

    PatcherDoc doc;
    doc.nodes.push_back (std::move (node));
    doc.wires.push_back (wire (1, -1, 0, 0, 0));
    doc.wires.push_back (wire (0, 0, 0, -2, 0));

    forEachTarget (*this, [&] (AutomationTarget& t)
    {
        if (t.type == AutomationTarget::channelParam && t.a == ch)
            t.c = doc.publish (0, t.c, "");
    });

    channel.instrument = 41;
    channel.patcher = std::move (doc);
    channel.plugin = PluginRef {};
    channel.sample.clear();
    channel.zones.clear();
    channel.pluginState.clear();
    channel.modelParams.clear();
    channel.controllerState.clear();
    return true;
}

bool Song::canNodalizeSlot (int insert, int slot) const noexcept
{
    if (insert < 0 || insert >= (int) mixer.size())
        return false;
    const auto& fx = mixer[(size_t) insert].effects;
    if (slot < 0 || slot >= (int) fx.size())
        return false;
    return slotSendTarget (fx[(size_t) slot]) < 0 && fx[(size_t) slot].sidechain2 < 0;
}

std::vector<int> Song::slotOrder (int insert) const
{
    std::vector<int> order;
    if (insert < 0 || insert >= (int) mixer.size())
        return order;
    int source = -1;
    const auto& fx = mixer[(size_t) insert].effects;
    for (int i = 0; i < (int) fx.size(); ++i)
    {
        const auto& slot = fx[(size_t) i];
        if (slotSendTarget (slot) >= 0 || slot.sidechain2 >= 0)
            continue;
        if (slot.sidechain >= 0)
        {
            if (source >= 0 && slot.sidechain != source)
                continue;
            source = slot.sidechain;
        }
        order.push_back (i);
    }
    return order;
}

int Song::nodalizeSlots (int insert, int slot, bool all)
{
    std::vector<int> listed;
    if (all)
        listed = slotOrder (insert);
    else if (canNodalizeSlot (insert, slot))
        listed = { slot };
    if (listed.empty())
        return -1;

    auto& fx = mixer[(size_t) insert].effects;
    EffectSlot patcher;
    patcher.kind = 91;
    patcher.on = true;
    patcher.mix = 1.0f;
    patcher.row = -1;
    auto& doc = patcher.patcher;

    const int n = (int) listed.size();
    std::vector<int> nodeOf (fx.size(), -1);
    for (int i = 0; i < n; ++i)
    {
        PatchNode node;
        node.kind = 0;
        node.effect = fx[(size_t) listed[(size_t) i]];
        node.x = 300.0f + 200.0f * (float) i;
        node.y = 150.0f;
        const bool sideChained = node.effect.sidechain >= 0;
        if (sideChained)
        {
            patcher.sidechain = node.effect.sidechain;
            node.effect.sidechain = -1;
        }
        doc.nodes.push_back (std::move (node));
        doc.wires.push_back (wire (0, i - 1, 0, i, 0));
        if (sideChained)
            doc.wires.push_back (wire (0, -1, 1, i, 1));
        nodeOf[(size_t) listed[(size_t) i]] = i;
    }
    doc.wires.push_back (wire (0, n - 1, 0, -2, 0));
    doc.io[2] = 200.0f * (float) n + 320.0f;

    std::vector<EffectSlot> rebuilt;
    std::vector<int> newIndex (fx.size(), -1);
    int patcherIndex = -1;
    for (int i = 0; i < (int) fx.size(); ++i)
    {
        if (nodeOf[(size_t) i] < 0)
        {
            newIndex[(size_t) i] = (int) rebuilt.size();
            rebuilt.push_back (std::move (fx[(size_t) i]));
        }
        else if (patcherIndex < 0)
        {
            patcherIndex = (int) rebuilt.size();
            newIndex[(size_t) i] = patcherIndex;
            rebuilt.push_back (patcher);
        }
        else
        {
            newIndex[(size_t) i] = patcherIndex;
        }
    }
    auto& placedDoc = rebuilt[(size_t) patcherIndex].patcher;
    const int slotCount = (int) fx.size();

    forEachTarget (*this, [&] (AutomationTarget& t)
    {
        if ((t.type != AutomationTarget::effectParam && t.type != AutomationTarget::effectMix) || t.a != insert)
            return;
        if (t.b < 0 || t.b >= slotCount)
            return;
        if (nodeOf[(size_t) t.b] >= 0)
        {
            if (t.type == AutomationTarget::effectMix)
            {
                t.type = AutomationTarget::none;
                return;
            }
            t.c = placedDoc.publish (nodeOf[(size_t) t.b], t.c, "");
            t.b = patcherIndex;
        }
        else
        {
            t.b = newIndex[(size_t) t.b];
        }
    });

    for (auto& a : automations)
    {
        if (a.source[0] != insert || a.source[1] < 0 || a.source[1] >= slotCount)
            continue;
        if (nodeOf[(size_t) a.source[1]] >= 0)
        {
            a.source[0] = -1;
            a.target.type = AutomationTarget::none;
        }
        else
        {
            a.source[1] = newIndex[(size_t) a.source[1]];
        }
    }

    mixer[(size_t) insert].effects = std::move (rebuilt);
    removeUntargetedLinks();
    return patcherIndex;
}
} // namespace kelv
