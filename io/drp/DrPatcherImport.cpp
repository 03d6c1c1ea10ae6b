// The conversion of DR Patcher states into patcher documents, for the DRP import.
#include "io/drp/DrPatcherImport.h"

#include "fx/EffectSlotRules.h"
#include "fx/drmap/DrEffectConversion.h"
#include "fx/drmap/DrParamMapping.h"
#include "instruments/nfx/NoteEffectState.h"
#include "instruments/patcher/DrPatcherState.h"
#include "io/drp/DrEffectNotes.h"
#include "io/drp/DrpProject.h"
#include "model/PatchNode.h"
#include "model/PatcherNodes.h"
#include "model/PluginStateBlobs.h"
#include "model/Song.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kelv
{
namespace
{
    constexpr float xScale = 2.0f, yScale = 1.6f;
    constexpr std::int32_t controlOutputBase = 0x10000000;
    constexpr int maxPublished = 4096;
    constexpr int maxInsert = 500;

    void note (const DrpImportOptions* options, std::map<std::string, std::int32_t> DrpImportReport::*table, const std::string& text)
    {
        if (options != nullptr && options->report != nullptr)
            DrpImportReport::count (options->report->*table, text);
    }

    void insertSorted (std::vector<std::int32_t>& list, std::int32_t value)
    {
        const auto at = std::lower_bound (list.begin(), list.end(), value);
        if (at == list.end() || *at != value)
            list.insert (at, value);
    }

    /** Leading decimal digits of a text (0 when it starts with none), saturating above the inserts. */
    int leadingNumber (const std::string& text, size_t from = 0)
    {
        int value = 0;
        for (size_t i = from; i < text.size() && std::isdigit ((unsigned char) text[i]); ++i)
            value = std::min (value * 10 + (text[i] - '0'), 100000);
        return value;
    }

    std::string lowerCase (std::string s)
    {
        for (auto& c : s)
            c = (char) std::tolower ((unsigned char) c);
        return s;
    }

    std::vector<float> curveOf (const DrParamMapping& mapping)
    {
        std::vector<float> curve;
        if (! mapping.convert)
            return curve;
        for (int k = 0; k <= 32; ++k)
            curve.push_back (std::clamp (mapping.convert ((float) k / 32.0f), 0.0f, 1.0f));
        return curve;
    }

    bool isHostedPlugin (const PatchNode& node)
    {
        return node.kind == PatchNode::channelNode ? node.channel.instrument == 7 : node.effect.kind == (int) EffectKind::plugin;
    }

    void placeChannel (ChannelDef& channel)
    {
        channel.mixer = 0;
        channel.volume = 1.0f;
        channel.pan = 0.0f;
    }

    /** A generator module through an import of its own; false when that gives no channel. */
    bool importGenerator (const PatcherContext& context, const DrPatcherModule& module, const drp::Channel* channel, ChannelDef& out)
    {
        drp::Project inner;
        if (context.project != nullptr)
        {
            inner.format = context.project->format;
            inner.channelCount = context.project->channelCount;
            inner.ppq = context.project->ppq;
            inner.tempo = context.project->tempo;
        }
        drp::Channel generator = channel != nullptr ? *channel : drp::Channel {};
        generator.number = 0;
        generator.pluginName = module.name;
        generator.pluginState = module.state;
        if (! module.label.empty())
            generator.name = module.label;
        inner.channels.push_back (std::move (generator));
        DrpImportOptions quiet = context.options != nullptr ? *context.options : DrpImportOptions {};
        quiet.report = nullptr;
        const auto song = importDrp (inner, quiet);
        if (song.channels.empty())
            return false;
        out = song.channels.front();
        placeChannel (out);
        return true;
    }

    std::optional<EffectSlot> effectOf (const PatcherContext& context, const DrPatcherModule& module)
    {
        if (lowerCase (module.name) == "patcher")
        {
            if (context.self != nullptr && *context.self)
                if (auto doc = (*context.self) (module.state, nullptr))
                {
                    auto slot = initEffectSlot (EffectKind::patcher);
                    slot.patcher = std::move (*doc);
                    return slot;
                }
            return std::nullopt;
        }
        if (module.name == drp::wrapperPluginName)
        {
            ForeignPlugin decoded;
            if (! parseDrWrapperState (module.state, decoded))
                return std::nullopt;
            if (decoded.format == 1 && drEffectKind (decoded.name).found)
                return nativeSlotFromDrState (decoded.name, decoded.state, context.tempo);
            auto slot = initEffectSlot (EffectKind::plugin);
            slot.plugin.name = decoded.name;
            DrWrapperState::applyTo (decoded, slot.plugin);
            slot.plugin.foreign = std::move (decoded);
            return slot;
        }
        auto slot = nativeSlotFromDr (module.name, module.state, context.tempo, {});
        if (slot)
            noteDrEffectApproximation (context.options != nullptr ? context.options->report : nullptr, module.name, *slot);
        return slot;
    }
} // namespace

int patcherParamFromDr (const PatchNode& node, const DrPatcherModule& module, int index)
{
    if (index < 0)
        return -1;
    if (node.kind == PatchNode::channelNode)
        return node.channel.instrument == 7 ? index : -1;
    if (node.effect.kind == (int) EffectKind::plugin)
        return index;
    const auto mapped = effectParamFromDr (module.name, index);
    return mapped ? mapped->index : -1;
}

std::optional<PatcherDoc> patcherFromDr (const PatcherContext& context, const std::vector<std::uint8_t>& state,
                                         const drp::Channel* channel)
{
    const auto parsed = parsePatcher (state);
    if (! parsed)
        return std::nullopt;
    const auto& modules = parsed->modules;
    const auto& pins = parsed->ports;
    PatcherDoc doc;
    std::vector<int> map (modules.size(), -1);

    for (size_t i = 0; i < modules.size(); ++i)
    {
        const auto& m = modules[i];
        PatchNode node;
        node.label = m.label;
        node.x = m.x * xScale;
        node.y = m.y * yScale;
        if (const auto kind = nfx::kindFromName (m.name))
        {
            node.kind = PatchNode::channelNode;
            nfx::initChannel (node.channel, *kind);
            nfx::State s;
            s.kind = *kind;
            s.payload = m.state.empty() ? nfx::defaultPayload (*kind) : m.state;
            node.channel.pluginState = nfx::encodeState (s);
            if (! m.label.empty())
                node.channel.name = m.label;
            placeChannel (node.channel);
            note (context.options, &DrpImportReport::converted, "Patcher: " + m.name);
        }
        else if (m.isGenerator)
        {
            node.kind = PatchNode::channelNode;
            if (! importGenerator (context, m, channel, node.channel))
                continue;
        }
        else
        {
            auto slot = effectOf (context, m);
            if (! slot)
            {
                slot = initEffectSlot (EffectKind::utility);
                if (node.label.empty())
                    node.label = m.name;
                note (context.options, &DrpImportReport::effectsApproximated, "Patcher: " + m.name + " (no equivalent: passes the signal)");
            }
            node.effect = std::move (*slot);
            if ((m.flags & 4) != 0)
                node.effect.on = false;
            for (const auto& link : parsed->wires)
                for (const auto& pin : pins)
                {
                    if (pin.id != link.source || pin.module != (int) i || pin.isInput || pin.type != 0 || pin.index <= 0)
                        continue;
                    if (std::any_of (node.busHeads.begin(), node.busHeads.end(), [&] (const PatchBusHead& b) { return b.bus == pin.index; }))
                        continue;
                    const auto route = frequencySplitterFromDr (m.name, m.state, pin.index);
                    if (! route.handled)
                        continue;
                    PatchBusHead head;
                    head.bus = pin.index;
                    head.gain = route.gain;
                    head.hasHead = route.slot.has_value();
                    if (route.slot)
                        head.head = *route.slot;
                    node.busHeads.push_back (std::move (head));
                }
        }
        map[i] = (int) doc.nodes.size();
        doc.nodes.push_back (std::move (node));
    }

    if (parsed->hasIoPositions)
    {
        const auto& t = parsed->ioPositions;
        doc.io = { t[0] * xScale, t[1] * yScale, t[2] * xScale, t[3] * yScale };
    }
    else if (! doc.nodes.empty())
    {
        float minX = doc.nodes.front().x, maxX = minX, sumY = 0.0f;
        for (const auto& n : doc.nodes)
        {
            minX = std::min (minX, n.x);
            maxX = std::max (maxX, n.x);
            sumY += n.y;
        }
        const float meanY = sumY / (float) doc.nodes.size();
        doc.io = { minX - 160.0f, meanY, maxX + 160.0f, meanY };
    }

    for (const auto& pin : pins)
        if (pin.module < 0 && pin.type == 1)
            if (const int m = drPatcherMidiPort (pin); m >= 0)
                insertSorted (pin.isInput ? doc.toMidiPorts : doc.fromMidiPorts, m);

    auto findPin = [&pins] (std::int64_t id, bool wantInput) -> const DrPatcherPort*
    {
        const DrPatcherPort* any = nullptr;
        for (const auto& p : pins)
            if (p.id == id)
            {
                if (p.module < 0 || p.isInput == wantInput)
                    return &p;
                if (any == nullptr)
                    any = &p;
            }
        return any;
    };
    auto nodeOf = [&] (const DrPatcherPort& pin) { return pin.module >= 0 && pin.module < (int) map.size() ? map[(size_t) pin.module] : -1; };
    auto converted = [&] (int n) -> const PatchNode& { return doc.nodes[(size_t) n]; };

    for (const auto& link : parsed->wires)
    {
        const auto* from = findPin (link.source, false);
        const auto* to = findPin (link.destination, true);
        if (from == nullptr || to == nullptr)
            continue;
        PatchWire w;
        w.gain = std::isfinite (link.gain) ? link.gain : 1.0f;
        w.enabled = link.ignored ? 0 : 1;
        w.from = from->module < 0 ? -1 : nodeOf (*from);
        w.to = to->module < 0 ? -2 : nodeOf (*to);
        if ((from->module >= 0 && w.from < 0) || (to->module >= 0 && w.to < 0))
            continue;

        if (link.type == 1)
        {
            w.kind = PatchWire::midi;
            if (w.from == -1)
            {
                const int m = drPatcherMidiPort (*from);
                if (m < -1)
                    continue;
                w.fromPin = m + 1;
            }
            else
            {
                const auto& source = converted (w.from);
                if (source.kind != PatchNode::channelNode || (source.channel.instrument != 40 && source.channel.instrument != 46))
                    continue;
                w.fromPin = source.channel.instrument == 46 && from->index >= 2 ? from->index - 1 : 0;
            }
            if (w.to == -2)
            {
                w.toPin = drPatcherMidiPort (*to);
                if (w.toPin < 0)
                    continue;
            }
        }
        else if (link.type == 0)
        {
            w.kind = PatchWire::audio;
            if (w.from == -1)
            {
                w.fromPin = from->index > 0 ? 1 : 0;
                const int side = leadingNumber (from->name);
                if (from->index > 0 && side >= 1 && side <= maxInsert && context.sidechainInsert != nullptr)
                    *context.sidechainInsert = side;
            }
            else
                w.fromPin = std::max (from->index, 0);
            if (w.to == -2)
            {
                // Outputs past the last insert have nowhere to go.
                w.toPin = std::max (to->index, 0);
                if (w.toPin > maxInsert)
                    continue;
                if (w.toPin > 0)
                {
                    if ((int) doc.outputTracks.size() < w.toPin)
                        doc.outputTracks.resize ((size_t) w.toPin, -1);
                    if (to->name.rfind ("Insert ", 0) == 0)
                        if (const int insert = leadingNumber (to->name, 7); insert >= 1 && insert <= maxInsert)
                            doc.outputTracks[(size_t) w.toPin - 1] = insert;
                }
            }
            else
                w.toPin = to->index >= 1 ? 1 : 0;
        }
        else
        {
            w.kind = PatchWire::control;
            if (w.from < 0 || w.to < 0)
                continue;
            const auto& source = converted (w.from);
            const auto& sourceModule = modules[(size_t) from->module];
            const std::int32_t port = from->index;
            if (port >= controlOutputBase)
            {
                int v = port - controlOutputBase;
                if (v < PatchWire::parameterPin)
                {
                    if (source.kind != PatchNode::channelNode && source.effect.kind == (int) EffectKind::peakController)
                        v = v == 0 ? 1 : (v == 1 ? 2 : 0);
                    if (v >= patcher::pinsOf (source).controlOuts)
                    {
                        note (context.options, &DrpImportReport::effectsApproximated, "Patcher: control from " + sourceModule.name + " (not reproduced)");
                        continue;
                    }
                }
                w.fromPin = v;
            }
            else
            {
                const int q = patcherParamFromDr (source, sourceModule, port);
                if (q < 0)
                {
                    note (context.options, &DrpImportReport::effectsApproximated, "Patcher: parameter output of " + sourceModule.name + " (not mapped)");
                    continue;
                }
                w.fromPin = q + PatchWire::parameterPin;
            }
            const auto& target = converted (w.to);
            const auto& targetModule = modules[(size_t) to->module];
            if (target.kind == PatchNode::channelNode && target.channel.instrument != 7)
                continue;
            if (isHostedPlugin (target))
                w.toPin = to->index;
            else
            {
                const auto mapped = effectParamFromDr (targetModule.name, to->index);
                if (! mapped)
                {
                    note (context.options, &DrpImportReport::effectsApproximated,
                          "Patcher: control of " + targetModule.name + " parameter " + std::to_string (to->index) + " (not mapped)");
                    continue;
                }
                w.toPin = mapped->index;
                w.curve = curveOf (*mapped);
            }
        }
        doc.wires.push_back (std::move (w));
    }

    for (const auto& pin : pins)
    {
        if (pin.module < 0 || pin.type != 2 || (pin.flags & 2) == 0 || (std::uint32_t) pin.index >= (std::uint32_t) controlOutputBase)
            continue;
        const int n = nodeOf (pin);
        if (n < 0)
            continue;
        const int q = patcherParamFromDr (doc.nodes[(size_t) n], modules[(size_t) pin.module], pin.index);
        if (q >= 0)
            insertSorted (pin.isInput ? doc.nodes[(size_t) n].paramIns : doc.nodes[(size_t) n].paramOuts, q);
    }

    for (const auto& control : parsed->links)
    {
        const auto* pin = [&]() -> const DrPatcherPort*
        {
            for (const auto& p : pins)
                if (p.id == control.port)
                    return &p;
            return nullptr;
        }();
        if (pin == nullptr || (std::uint32_t) control.parameter > (std::uint32_t) maxPublished || nodeOf (*pin) < 0 || pin->type != 2
            || ! pin->isInput)
            continue;
        const int n = nodeOf (*pin);
        const auto& node = doc.nodes[(size_t) n];
        PatchPublished entry;
        entry.node = n;
        if (isHostedPlugin (node))
            entry.pin = pin->index;
        else if (node.kind == PatchNode::channelNode)
            continue;
        else
        {
            const auto mapped = effectParamFromDr (modules[(size_t) pin->module].name, pin->index);
            if (! mapped)
                continue;
            entry.pin = mapped->index;
            entry.curve = curveOf (*mapped);
        }
        entry.name = patcher::nodeTitle (node) + " " + std::to_string (pin->index + 1);
        if ((int) doc.published.size() < control.parameter + 1)
        {
            PatchPublished empty;
            empty.node = -1;
            doc.published.resize ((size_t) control.parameter + 1, empty);
        }
        doc.published[(size_t) control.parameter] = std::move (entry);
    }
    return doc;
}

PatcherConversion makePatcherConversion (PatcherContext& context)
{
    return [&context] (const std::vector<std::uint8_t>& state, const drp::Channel* channel) { return patcherFromDr (context, state, channel); };
}
} // namespace kelv
