#include "instruments/patcher/PatcherGraph.h"

#include "instruments/MidiOutState.h"
#include "instruments/nfx/NoteEffectState.h"
#include "model/PatcherNodes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelv::patcher
{
namespace
{
    constexpr int midiOutChannelKind = 40;
    constexpr int layerKind = 43;
    constexpr int noteEffectKind = 46;
    const float notSet = std::numeric_limits<float>::quiet_NaN();

    bool validNode (const PatcherDoc& doc, int n) { return n >= 0 && n < (int) doc.nodes.size(); }

    /** Depth-first walk over enabled MIDI wires from (node, pin); visit receives each node
        reached with the channel forced on the way. MIDI Out nodes are walked through. */
    template <typename Visit>
    void walkNotes (const PatcherDoc& doc, int node, int pin, Visit&& visit)
    {
        struct Entry { int node, pin, channel; };
        std::vector<Entry> stack { { node, pin, -1 } };
        std::vector<bool> visited (doc.nodes.size(), false);
        while (! stack.empty())
        {
            const Entry at = stack.back();
            stack.pop_back();
            for (const auto& w : doc.wires)
            {
                if (w.kind != PatchWire::midi || ! w.enabled || w.from != at.node || w.fromPin != at.pin)
                    continue;
                visit (at, w);
                if (! validNode (doc, w.to) || visited[(size_t) w.to])
                    continue;
                visited[(size_t) w.to] = true;
                const auto& target = doc.nodes[(size_t) w.to];
                if (target.kind != PatchNode::channelNode)
                    continue;
                if (target.channel.instrument == midiOutChannelKind)
                    stack.push_back ({ w.to, 0, midiout::readRouting (target.channel.pluginState).channel });
                else
                    visit.reached (w.to, at.channel, target.channel.instrument);
            }
        }
    }

    template <typename OnWire, typename OnNode>
    struct Visitor
    {
        OnWire onWire;
        OnNode onNode;
        template <typename E>
        void operator() (const E& at, const PatchWire& w) { onWire (at.channel, w); }
        void reached (int node, int channel, int kind) { onNode (node, channel, kind); }
    };
    template <typename A, typename B>
    Visitor<A, B> visitor (A a, B b) { return { std::move (a), std::move (b) }; }
} // namespace

std::vector<NoteTarget> resolveNoteTargets (const PatcherDoc& doc, int node, int pin)
{
    std::vector<NoteTarget> targets;
    walkNotes (doc, node, pin, visitor ([] (int, const PatchWire&) {},
                                        [&] (int n, int channel, int kind)
                                        { targets.push_back ({ n, channel, kind == noteEffectKind, kind == layerKind }); }));
    return targets;
}

std::vector<int> instrumentTargetsOf (const PatcherDoc& doc, int node)
{
    if (! validNode (doc, node))
        return {};
    std::vector<int> found;
    for (const auto& t : resolveNoteTargets (doc, node, 0))
        if (! t.isLayer)
            found.push_back (t.node);
    std::sort (found.begin(), found.end());
    found.erase (std::unique (found.begin(), found.end()), found.end());
    return found;
}

std::vector<int> midiInPorts (const PatcherDoc& doc)
{
    std::vector<int> ports;
    for (const auto& w : doc.wires)
        if (w.kind == PatchWire::midi && w.enabled && w.from == -1 && w.fromPin >= 1 && w.fromPin <= 256)
            ports.push_back (w.fromPin - 1);
    std::sort (ports.begin(), ports.end());
    ports.erase (std::unique (ports.begin(), ports.end()), ports.end());
    return ports;
}

std::vector<int> noteProcessorOutPorts (const PatcherDoc& doc)
{
    std::vector<int> ports;
    for (const auto& w : doc.wires)
        if (w.kind == PatchWire::midi && w.enabled && w.to == -2 && w.toPin >= 0 && w.toPin <= 255 && validNode (doc, w.from)
            && doc.nodes[(size_t) w.from].kind == PatchNode::channelNode && nfx::channelKind (doc.nodes[(size_t) w.from].channel))
            ports.push_back (w.toPin);
    std::sort (ports.begin(), ports.end());
    ports.erase (std::unique (ports.begin(), ports.end()), ports.end());
    return ports;
}

std::vector<std::pair<int, int>> throughPorts (const PatcherDoc& doc, int pin)
{
    std::vector<std::pair<int, int>> pairs;
    walkNotes (doc, -1, pin, visitor ([&] (int channel, const PatchWire& w)
                                      {
                                          if (w.to != -2 || w.toPin < 0 || w.toPin > 255)
                                              return;
                                          const std::pair<int, int> p { w.toPin, channel };
                                          if (std::find (pairs.begin(), pairs.end(), p) == pairs.end())
                                              pairs.push_back (p);
                                      },
                                      [] (int, int, int) {}));
    return pairs;
}

float mapThroughCurve (float v, const std::vector<float>& curve) noexcept
{
    v = std::clamp (v, 0.0f, 1.0f);
    const int n = (int) curve.size();
    if (n < 2)
        return v;
    const float x = v * (float) (n - 1);
    const int i = std::min ((int) std::floor (x), n - 2);
    return curve[(size_t) i] + (curve[(size_t) i + 1] - curve[(size_t) i]) * (x - (float) i);
}

Graph::~Graph()
{
    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
}

void Graph::build (const PatcherDoc& doc, double rate, const NodeFactories& factories, const NodeList* previous)
{
    sampleRate = rate;
    const int count = (int) doc.nodes.size();
    std::vector<bool> taken (previous != nullptr ? previous->size() : 0, false);

    auto fits = [] (const Node& old, const PatchNode& n)
    {
        if (old.kind != (n.kind == PatchNode::channelNode ? 1 : 0))
            return false;
        return old.kind == 1 ? old.instrument != nullptr && sameEngine (old.channel, n.channel)
                             : old.effect != nullptr && sameStructure (old.slot, n.effect);
    };

    for (int i = 0; i < count; ++i)
    {
        const auto& d = doc.nodes[(size_t) i];
        auto node = std::make_shared<Node>();
        node->kind = d.kind == PatchNode::channelNode ? 1 : 0;
        const Node* match = nullptr;
        if (previous != nullptr)
        {
            if (i < (int) previous->size() && ! taken[(size_t) i] && (*previous)[(size_t) i] != nullptr && fits (*(*previous)[(size_t) i], d))
                match = (*previous)[(size_t) (taken[(size_t) i] = true, i)].get();
            for (size_t p = 0; match == nullptr && p < previous->size(); ++p)
                if (! taken[p] && (*previous)[p] != nullptr && fits (*(*previous)[p], d))
                {
                    taken[p] = true;
                    match = (*previous)[p].get();
                }
        }

        if (node->kind == 1)
        {
            node->channel = d.channel;
            node->isPlugin = d.channel.instrument == 7;
            if (match != nullptr)
            {
                node->instrument = match->instrument;
                node->instrument->configure (d.channel, 140.0);
            }
            else if (factories.makeInstrument)
                node->instrument = factories.makeInstrument (d.channel);
        }
        else
        {
            node->slot = d.effect;
            node->isPlugin = d.effect.kind == 4;
            if (match != nullptr)
                node->effect = match->effect;
            else if (factories.makeEffect)
                node->effect = factories.makeEffect (d.effect);
            if (node->effect == nullptr)
                node->effect = std::make_shared<PassEffect>();
            node->hasHardwareInsert = d.effect.kind == 106 || (d.effect.kind == 91 && containsHardwareInsert (d.effect.patcher));

            for (const auto& w : doc.wires)
            {
                if (w.kind != PatchWire::audio || w.from != i || w.fromPin <= 0)
                    continue;
                if (std::any_of (node->busHeads.begin(), node->busHeads.end(), [&] (const NodeBus& b) { return b.bus == w.fromPin; }))
                    continue;
                const auto given = busHead (d, w.fromPin);
                if (! given)
                    continue;
                NodeBus bus;
                bus.bus = given->bus;
                bus.gain = given->gain;
                if (given->hasHead)
                {
                    bus.head = given->head;
                    if (match != nullptr)
                        for (const auto& old : match->busHeads)
                            if (old.effect != nullptr && old.bus == bus.bus && sameStructure (old.head, bus.head))
                                bus.effect = old.effect;
                    if (bus.effect == nullptr && factories.makeEffect)
                        bus.effect = factories.makeEffect (bus.head);
                    if (bus.effect == nullptr)
                        bus.effect = std::make_shared<PassEffect>();
                }
                node->busHeads.push_back (std::move (bus));
            }
        }
        node->buffers.resize (1 + node->busHeads.size());
        nodes.push_back (std::move (node));
    }

    // Wires.
    int highestOutputPin = 0;
    for (int wi = 0; wi < (int) doc.wires.size(); ++wi)
    {
        const auto& w = doc.wires[(size_t) wi];
        if (w.kind == PatchWire::midi)
        {
            if (w.enabled && w.from == -1 && w.fromPin == 0 && validNode (doc, w.to)
                && std::find (directNoteNodes.begin(), directNoteNodes.end(), w.to) == directNoteNodes.end())
                directNoteNodes.push_back (w.to);
            continue;
        }
        if (w.kind == PatchWire::control)
        {
            if (! w.enabled || ! validNode (doc, w.to) || w.toPin < 0)
                continue;
            ControlLink link;
            link.fromNode = w.from;
            link.toNode = w.to;
            link.toParam = w.toPin;
            link.curve = w.curve;
            link.wire = wi;
            link.lastValue = notSet;
            if (w.from == -3)
            {
                if (w.fromPin < 0 || w.fromPin >= doc.surfaceValueCount())
                    continue;
                link.fromOutput = w.fromPin;
            }
            else if (validNode (doc, w.from))
            {
                const auto& src = *nodes[(size_t) w.from];
                if (w.fromPin >= PatchWire::parameterPin)
                {
                    link.fromOutput = -1;
                    link.fromParam = w.fromPin - PatchWire::parameterPin;
                    if (! src.isPlugin && src.kind != 1 && link.fromParam >= EffectSlot::numParams)
                        continue;
                }
                else
                {
                    link.fromOutput = std::max (0, (int) w.fromPin);
                    if (link.fromOutput >= pinsOf (doc.nodes[(size_t) w.from]).controlOuts)
                        continue;
                }
            }
            else
                continue;
            const auto& dst = *nodes[(size_t) w.to];
            if (! dst.isPlugin && dst.kind != 1 && w.toPin >= EffectSlot::numParams)
                continue;
            controlLinks.push_back (std::move (link));
            continue;
        }
        if (w.kind != PatchWire::audio)
            continue;
        AudioRoute route;
        route.wire = wi;
        route.fromNode = w.from;
        if (w.from == -1)
            route.fromBuffer = w.fromPin == 1 ? 1 : 0;
        else if (validNode (doc, w.from))
        {
            if (w.fromPin <= 0)
                route.fromBuffer = 0;
            else
            {
                const auto& heads = nodes[(size_t) w.from]->busHeads;
                auto at = std::find_if (heads.begin(), heads.end(), [&] (const NodeBus& b) { return b.bus == w.fromPin; });
                if (at == heads.end())
                    continue;
                route.fromBuffer = 1 + (int) (at - heads.begin());
            }
        }
        else
            continue;
        route.toNode = w.to;
        route.toPin = std::max (0, (int) w.toPin);
        if (w.to == -2)
            highestOutputPin = std::max (highestOutputPin, route.toPin);
        else if (! validNode (doc, w.to) || nodes[(size_t) w.to]->kind == 1 || route.toPin > 1)
            continue;
        audioRoutes.push_back (std::move (route));
    }

    const int extraCount = std::max ((int) doc.outputTracks.size(), highestOutputPin);

    noteSources.resize ((size_t) noteSourceCount);
    for (int s = 0; s < noteSourceCount; ++s)
        noteSources[(size_t) s] = resolveNoteTargets (doc, -1, s);

    // Note processors: where each of their outputs goes, and an order that runs a processor
    // before those its notes feed where the wires allow it.
    noteQueues.resize ((size_t) count);
    for (int n = 0; n < count; ++n)
    {
        auto& node = *nodes[(size_t) n];
        if (node.kind != 1 || node.instrument == nullptr)
            continue;
        node.noteProcessor = node.instrument->noteProcessor();
        if (node.noteProcessor == nullptr)
        {
            if (node.isPlugin)
            {
                node.pluginNoteTargets = resolveNoteTargets (doc, n, 0);
                if (! node.pluginNoteTargets.empty())
                    pluginOutNodes.push_back (n);
            }
            continue;
        }
        node.noteProcessor->setSampleRate (rate);
        const int outputs = nfx::outputCount (node.noteProcessor->kind());
        node.processorTargets.resize ((size_t) outputs);
        node.processorPorts.resize ((size_t) outputs);
        for (int out = 0; out < outputs; ++out)
        {
            node.processorTargets[(size_t) out] = resolveNoteTargets (doc, n, out);
            auto& ports = node.processorPorts[(size_t) out];
            for (const auto& w : doc.wires)
                if (w.kind == PatchWire::midi && w.enabled && w.from == n && w.fromPin == out && w.to == -2 && w.toPin >= 0
                    && w.toPin <= 255 && std::find (ports.begin(), ports.end(), (int) w.toPin) == ports.end())
                    ports.push_back (w.toPin);
        }
        noteQueues[(size_t) n] = std::make_unique<NoteQueue>();
        hasNoteProcessors = true;
    }
    {
        std::vector<int> inDegree ((size_t) count, 0);
        for (int n = 0; n < count; ++n)
            for (const auto& targets : nodes[(size_t) n]->processorTargets)
                for (const auto& t : targets)
                    if (t.isNoteProcessor && t.node != n)
                        ++inDegree[(size_t) t.node];
        std::vector<bool> taken ((size_t) count, false);
        for (bool progress = true; progress;)
        {
            progress = false;
            for (int n = 0; n < count; ++n)
            {
                if (taken[(size_t) n] || nodes[(size_t) n]->noteProcessor == nullptr || inDegree[(size_t) n] != 0)
                    continue;
                taken[(size_t) n] = progress = true;
                noteProcessorOrder.push_back (n);
                for (const auto& targets : nodes[(size_t) n]->processorTargets)
                    for (const auto& t : targets)
                        if (t.isNoteProcessor && t.node != n)
                            --inDegree[(size_t) t.node];
            }
        }
        for (int n = 0; n < count; ++n)
            if (! taken[(size_t) n] && nodes[(size_t) n]->noteProcessor != nullptr)
                noteProcessorOrder.push_back (n);
    }

    // Layers: their children, and the channel records the child choice reads.
    layers.resize ((size_t) count);
    for (int n = 0; n < count; ++n)
    {
        const auto& d = doc.nodes[(size_t) n];
        if (d.kind != PatchNode::channelNode || d.channel.instrument != layerKind)
            continue;
        auto context = std::make_unique<LayerContext>();
        for (const auto& t : resolveNoteTargets (doc, n, 0))
            if (! t.isLayer && t.node != n)
                context->children.push_back (t);
        std::stable_sort (context->children.begin(), context->children.end(),
                          [] (const NoteTarget& a, const NoteTarget& b) { return a.node < b.node; });
        for (const auto& node : doc.nodes)
        {
            ChannelDef record;
            if (node.kind == PatchNode::channelNode)
            {
                record.instrument = node.channel.instrument;
                record.keyRegionLow = node.channel.keyRegionLow;
                record.keyRegionHigh = node.channel.keyRegionHigh;
                record.misc = node.channel.misc;
            }
            context->channels.push_back (std::move (record));
        }
        auto& own = context->channels[(size_t) n];
        own = d.channel;
        own.layer.children.clear();
        for (const auto& child : context->children)
            own.layer.children.push_back (child.node);
        context->perKeyChild.fill (-1);
        layers[(size_t) n] = std::move (context);
    }

    events.reserve ((size_t) maxQueuedEvents);
    published = doc.published;
    publishedValues.assign (published.size(), notSet);
    extraOutputs.resize ((size_t) extraCount);

    // Processing order: sources before targets where the routes allow it; the rest (cycles) in
    // index order, their backward routes becoming feedback.
    std::vector<int> inDegree ((size_t) count, 0);
    for (const auto& r : audioRoutes)
        if (r.fromNode >= 0 && r.toNode >= 0 && r.fromNode != r.toNode)
            ++inDegree[(size_t) r.toNode];
    std::vector<bool> placed ((size_t) count, false);
    for (bool progress = true; progress;)
    {
        progress = false;
        for (int n = 0; n < count; ++n)
        {
            if (placed[(size_t) n] || inDegree[(size_t) n] != 0)
                continue;
            placed[(size_t) n] = true;
            progress = true;
            order.push_back (n);
            for (const auto& r : audioRoutes)
                if (r.fromNode == n && r.toNode >= 0 && r.toNode != n)
                    --inDegree[(size_t) r.toNode];
        }
    }
    for (int n = 0; n < count; ++n)
        if (! placed[(size_t) n])
            order.push_back (n);
    std::vector<int> rank ((size_t) count, 0);
    for (int i = 0; i < count; ++i)
        rank[(size_t) order[(size_t) i]] = i;

    for (int ri = 0; ri < (int) audioRoutes.size(); ++ri)
    {
        auto& r = audioRoutes[(size_t) ri];
        r.feedback = r.fromNode >= 0 && r.toNode >= 0 && rank[(size_t) r.fromNode] >= rank[(size_t) r.toNode];
        if (r.toNode < 0)
            continue;
        auto& target = *nodes[(size_t) r.toNode];
        if (r.toPin == 1)
        {
            target.sidechainInputs.push_back (ri);
            target.hasSidechainInput = true;
        }
        else
            target.mainInputs.push_back (ri);
    }

    // Latency: every path arrives at a node, and at the output, as late as the slowest one.
    auto sourceLatency = [&] (const AudioRoute& r) { return r.fromNode < 0 ? 0 : nodes[(size_t) r.fromNode]->outputLatency; };
    for (int n : order)
    {
        auto& node = *nodes[(size_t) n];
        node.inputLatency = 0;
        for (const auto& r : audioRoutes)
            if (r.toNode == n && ! r.feedback)
                node.inputLatency = std::max (node.inputLatency, sourceLatency (r));
        int own = 0;
        if (node.kind == 1)
            own = node.instrument != nullptr ? node.instrument->latencySamples() : 0;
        else if (node.slot.on)
            own = node.effect->latencySamples();
        node.outputLatency = node.inputLatency + std::max (own, 0);
    }
    totalLatency = 0;
    for (const auto& r : audioRoutes)
        if (r.toNode == -2)
            totalLatency = std::max (totalLatency, sourceLatency (r));
    for (auto& r : audioRoutes)
    {
        if (r.feedback)
            continue;
        const int wanted = r.toNode == -2 ? totalLatency : nodes[(size_t) r.toNode]->inputLatency;
        const int have = sourceLatency (r);
        if (have < wanted)
        {
            r.delay = std::make_shared<DelayLine>();
            r.delay->resize (wanted - have);
        }
    }

    outputRoutes.resize ((size_t) extraCount + 1);
    for (int ri = 0; ri < (int) audioRoutes.size(); ++ri)
        if (audioRoutes[(size_t) ri].toNode == -2 && audioRoutes[(size_t) ri].toPin < (int) outputRoutes.size())
            outputRoutes[(size_t) audioRoutes[(size_t) ri].toPin].push_back (ri);

    applyDocument (doc, 140.0);
    takePendingValues();
}

void Graph::applyDocument (const PatcherDoc& doc, double tempo)
{
    auto values = std::make_unique<Values>();
    values->nodes.resize (nodes.size());
    for (size_t i = 0; i < nodes.size() && i < doc.nodes.size(); ++i)
    {
        auto& v = values->nodes[i];
        const auto& d = doc.nodes[i];
        auto& node = *nodes[i];
        if (node.kind == 1)
        {
            if (node.instrument != nullptr)
                node.instrument->configure (d.channel, tempo);
            continue;
        }
        v.params = d.effect.params;
        v.on = d.effect.on;
        v.mix = d.effect.mix;
        for (const auto& head : node.busHeads)
        {
            const auto given = busHead (d, head.bus);
            v.busParams.push_back (given && given->hasHead ? given->head.params : head.head.params);
            v.busGains.push_back (given ? given->gain : head.gain);
        }
    }
    for (const auto& r : audioRoutes)
    {
        const auto& w = doc.wires[(size_t) r.wire];
        values->routeGains.push_back (std::isfinite (w.gain) ? w.gain : 1.0f);
        values->routeOn.push_back (w.enabled ? 1 : 0);
    }
    for (const auto& c : doc.surface)
    {
        values->surface.push_back (std::clamp (c.value, 0.0f, 1.0f));
        if (c.kind == SurfaceControl::xyPad)
            values->surface.push_back (std::clamp (c.value2, 0.0f, 1.0f));
    }
    delete retired.exchange (nullptr);
    delete pending.exchange (values.release());
}

void Graph::takePendingValues() noexcept
{
    if (Values* next = pending.exchange (nullptr))
    {
        Values* old = current.release();
        current.reset (next);
        // A record the writer has not freed yet is freed here; it is rare and only on updates.
        delete retired.exchange (old);
    }
}

std::shared_ptr<Effect> Graph::nodeEffect (int i) const
{
    return i >= 0 && i < (int) nodes.size() ? nodes[(size_t) i]->effect : nullptr;
}

std::shared_ptr<Instrument> Graph::nodeInstrument (int i) const
{
    return i >= 0 && i < (int) nodes.size() ? nodes[(size_t) i]->instrument : nullptr;
}
} // namespace kelv::patcher
