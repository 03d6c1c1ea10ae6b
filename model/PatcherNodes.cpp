#include "model/PatcherNodes.h"

#include "fx/EffectDescriptors.h"
#include "instruments/NoteEffectProcessor.h"
#include "io/EnvelopeControllerData.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace kelv::patcher
{
namespace
{
    constexpr int noteEffectChannel = 46;
    constexpr int colorMapperKind = 1, splitterKind = 3, scriptKind = 6;

    std::atomic<ScriptOutputCount> scriptOutputCount { nullptr };

    bool isBlank (const std::string& s)
    {
        return std::all_of (s.begin(), s.end(), [] (unsigned char c) { return std::isspace (c) != 0; });
    }

    int noteOutputsOf (int kind) { return kind == colorMapperKind || kind == splitterKind || kind == scriptKind ? 16 : 1; }
} // namespace

std::optional<int> noteEffectKindOf (const ChannelDef& channel)
{
    if (channel.instrument != noteEffectChannel)
        return std::nullopt;
    if (auto state = nfx::decodeState (channel.pluginState))
        return state->kind;
    return std::nullopt;
}

NodePins pinsOf (const PatchNode& node)
{
    NodePins pins;
    if (node.kind != PatchNode::channelNode)
    {
        const int kind = node.effect.kind;
        pins.audioIns = 2;
        int highest = 0;
        for (const auto& head : node.busHeads)
            highest = std::max (highest, (int) head.bus);
        pins.audioOuts = highest + 1;
        if (kind == 55)
            pins.audioOuts = std::max (pins.audioOuts, 4);
        pins.midiIn = kind == 4 ? 1 : 0;
        if (kind == 90)
            pins.controlOuts = 1;
        else if (kind == 12 || kind == 104)
            pins.controlOuts = 3;
        else if (kind == 103)
            pins.controlOuts = 2;
        else if (kind == 105)
            pins.controlOuts = node.effect.patcher.surfaceValueCount();
        return pins;
    }

    const auto& ch = node.channel;
    const int kind = ch.instrument;
    pins.audioIns = 0;
    pins.audioOuts = 1;
    pins.midiIn = 1;
    if (kind == 8)
        pins.controlOuts = readKeyboardControllerState (ch.controllerState) ? 1 : 8;
    else if (kind == 44)
        pins.controlOuts = ch.patcher.surfaceValueCount();
    if (kind == 8 || kind == 40 || kind == 43 || kind == 44)
        pins.audioOuts = 0;
    if (kind == 40 || kind == 43 || kind == 7)
    {
        pins.midiOut = 1;
        pins.midiOuts = 1;
    }
    if (auto nfxKind = noteEffectKindOf (ch))
    {
        pins.audioOuts = 0;
        pins.midiOut = 1;
        pins.midiOuts = noteOutputsOf (*nfxKind);
        // A script's control outputs come from its description, which only the script runtime
        // can make; painting never waits for it.
        if (*nfxKind == scriptKind)
            if (const auto reader = scriptOutputCount.load())
                pins.controlOuts = std::max (reader (ch), 0);
    }
    if (kind == 41)
        pins.audioOuts = (int) ch.patcher.outputTracks.size() + 1;
    return pins;
}

void setScriptOutputCount (ScriptOutputCount reader) noexcept
{
    scriptOutputCount.store (reader);
}

std::string nodeTitle (const PatchNode& node)
{
    if (! isBlank (node.label))
        return node.label;
    if (node.kind == PatchNode::channelNode)
    {
        if (! isBlank (node.channel.plugin.name))
            return node.channel.plugin.name;
        if (! isBlank (node.channel.name))
            return node.channel.name;
        return "Instrument";
    }
    if (node.effect.kind == 4)
        return isBlank (node.effect.plugin.name) ? std::string ("Plugin") : node.effect.plugin.name;
    return describeNativeEffect ((EffectKind) node.effect.kind).name;
}

std::optional<PatchBusHead> busHead (const PatchNode& node, int bus)
{
    if (bus <= 0 || node.kind == PatchNode::channelNode)
        return std::nullopt;
    for (const auto& head : node.busHeads)
        if (head.bus == bus)
            return head;
    if (node.effect.kind == 55 && bus <= 3)
    {
        // The band splitter's outputs: the same effect with one band let through each.
        PatchBusHead made;
        made.bus = bus;
        made.hasHead = true;
        made.head = node.effect;
        made.head.params[20] = bus == 1 ? 1.0f : 0.0f;
        made.head.params[21] = bus == 2 ? 1.0f : 0.0f;
        made.head.params[18] = bus == 3 ? 1.0f : 0.0f;
        made.gain = 1.0f;
        return made;
    }
    return std::nullopt;
}

bool sameStructure (const EffectSlot& a, const EffectSlot& b)
{
    if (a.kind != b.kind || a.plugin.id != b.plugin.id || a.state != b.state || a.sample != b.sample || ! (a.plugin == b.plugin))
        return false;
    if (a.kind == 15)
        return a == b;
    if (a.kind == 91)
        return a.patcher.sameStructure (b.patcher);
    if (a.kind == 106)
        return a.params[8] == b.params[8];
    return true;
}

bool sameEngine (const ChannelDef& a, const ChannelDef& b)
{
    if (a.instrument == noteEffectChannel && b.instrument == noteEffectChannel)
    {
        const auto ka = noteEffectKindOf (a), kb = noteEffectKindOf (b);
        return ka == kb;
    }
    if (a.instrument != b.instrument || a.keyRegionLow != b.keyRegionLow || a.keyRegionHigh != b.keyRegionHigh)
        return false;
    switch (a.instrument)
    {
        case 5: case 6: case 34:
        {
            const auto& sa = a.samplerSettings;
            const auto& sb = b.samplerSettings;
            if (a.sample != b.sample || ! (a.zones == b.zones) || a.modelParams != b.modelParams || sa.keepPitch != sb.keepPitch)
                return false;
            return ! sa.keepPitch || (sa.stretchBeats == sb.stretchBeats && sa.stretchMethod == sb.stretchMethod);
        }
        case 7: return a.plugin == b.plugin && a.pluginState == b.pluginState;
        case 8:
        {
            const bool ka = readKeyboardControllerState (a.controllerState).has_value();
            const bool kb = readKeyboardControllerState (b.controllerState).has_value();
            return ka == kb && (! ka || a.controllerState == b.controllerState);
        }
        case 35: case 42: case 49: return a.sample == b.sample;
        case 39: return a.zones == b.zones && a.modelParams == b.modelParams && a.pluginState == b.pluginState;
        case 40: return a.pluginState == b.pluginState;
        case 41: return a.patcher.sameStructure (b.patcher);
        case 43:
            return a.layer == b.layer && a.volume == b.volume && a.pan == b.pan
                   && a.samplerSettings.pitch == b.samplerSettings.pitch && a.misc.rootNote == b.misc.rootNote;
        case 44:
        {
            if (a.patcher.surface.size() != b.patcher.surface.size())
                return false;
            for (size_t i = 0; i < a.patcher.surface.size(); ++i)
                if (a.patcher.surface[i].kind != b.patcher.surface[i].kind)
                    return false;
            return true;
        }
        default: return true;
    }
}

bool containsHardwareInsert (const PatcherDoc& doc)
{
    for (const auto& node : doc.nodes)
        if (node.kind != PatchNode::channelNode
            && (node.effect.kind == 106 || (node.effect.kind == 91 && containsHardwareInsert (node.effect.patcher))))
            return true;
    return false;
}
} // namespace kelv::patcher
