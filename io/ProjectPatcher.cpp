#include "io/ProjectFile.h"
#include "io/ProjectJson.h"

#include "fx/EffectSlotRules.h"

namespace kelv::ProjectFile
{
using namespace pjson;

namespace
{
    juce::var intList (const std::vector<std::int32_t>& values)
    {
        auto a = newArray();
        for (auto v : values)
            push (a, v);
        return a;
    }

    /** Keeps values of 0..limit once each, in ascending order. */
    void readSortedSet (const juce::var& list, std::int64_t limit, std::vector<std::int32_t>& out)
    {
        if (const auto* values = array (list))
        {
            for (const auto& x : *values)
            {
                const auto v = toInt64 (x);
                if (v < 0 || v > limit)
                    continue;
                auto it = std::lower_bound (out.begin(), out.end(), (std::int32_t) v);
                if (it == out.end() || *it != (std::int32_t) v)
                    out.insert (it, (std::int32_t) v);
            }
        }
    }
} // namespace

juce::var patcherToVar (const PatcherDoc& doc)
{
    auto v = newObject();
    auto& o = obj (v);

    auto nodes = newArray();
    for (const auto& n : doc.nodes)
    {
        auto nv = newObject();
        auto& no = obj (nv);
        if (n.kind == PatchNode::channelNode)
            no.setProperty ("channel", channelToJson (n.channel));
        else
            no.setProperty ("effect", effectSlotToJson (n.effect));
        setIfNotEmpty (no, "label", n.label);
        no.setProperty ("x", roundF (n.x, 1));
        no.setProperty ("y", roundF (n.y, 1));
        if (! n.busHeads.empty())
        {
            auto heads = newArray();
            for (const auto& h : n.busHeads)
            {
                auto hv = newObject();
                obj (hv).setProperty ("bus", h.bus);
                obj (hv).setProperty ("gain", asIs (h.gain));
                if (h.hasHead)
                    obj (hv).setProperty ("head", effectSlotToJson (h.head));
                push (heads, hv);
            }
            no.setProperty ("busHeads", heads);
        }
        if (! n.paramIns.empty())
            no.setProperty ("paramIns", intList (n.paramIns));
        if (! n.paramOuts.empty())
            no.setProperty ("paramOuts", intList (n.paramOuts));
        push (nodes, nv);
    }
    o.setProperty ("nodes", nodes);

    auto wires = newArray();
    for (const auto& w : doc.wires)
    {
        auto a = newArray();
        push (a, (int) w.kind);
        push (a, w.from);
        push (a, w.fromPin);
        push (a, w.to);
        push (a, w.toPin);
        push (a, asIs (w.gain));
        push (a, w.enabled != 0);
        for (float x : w.curve)
            push (a, roundF (x, 4));
        push (wires, a);
    }
    o.setProperty ("wires", wires);

    auto io = newArray();
    for (float x : doc.io)
        push (io, asIs (x));
    o.setProperty ("io", io);

    if (! doc.published.empty())
    {
        auto published = newArray();
        for (const auto& p : doc.published)
        {
            auto a = newArray();
            push (a, p.node);
            push (a, p.pin);
            push (a, text (p.name));
            for (float x : p.curve)
                push (a, roundF (x, 4));
            push (published, a);
        }
        o.setProperty ("published", published);
    }
    if (! doc.outputTracks.empty())
        o.setProperty ("outputTracks", intList (doc.outputTracks));
    if (! doc.fromMidiPorts.empty())
        o.setProperty ("fromMidiPorts", intList (doc.fromMidiPorts));
    if (! doc.toMidiPorts.empty())
        o.setProperty ("toMidiPorts", intList (doc.toMidiPorts));
    if (doc.fromNotesHidden)
        o.setProperty ("fromNotesHidden", true);
    if (! doc.surface.empty())
    {
        auto surface = newArray();
        for (const auto& c : doc.surface)
        {
            auto a = newArray();
            push (a, (int) c.kind);
            push (a, juce::String::fromUTF8 (c.name.c_str()));
            push (a, asIs (c.value));
            push (a, asIs (c.value2));
            push (a, asIs (c.x));
            push (a, asIs (c.y));
            const bool sendsMidi = c.midiType != SurfaceControl::noMidi;
            if (! (c.size == 1.0f) || sendsMidi)
                push (a, asIs (c.size));
            if (sendsMidi)
            {
                push (a, (int) c.midiType);
                push (a, c.midiNumber);
                push (a, c.midiLow);
                push (a, c.midiHigh);
            }
            push (surface, a);
        }
        o.setProperty ("surface", surface);
        auto at = newArray();
        push (at, asIs (doc.surfaceAt[0]));
        push (at, asIs (doc.surfaceAt[1]));
        o.setProperty ("surfaceAt", at);
    }
    return v;
}

void midiPortsFromVar (const juce::var& list, std::vector<std::int32_t>& ports)
{
    if (const auto* values = array (list))
    {
        for (const auto& x : *values)
        {
            const auto v = toInt64 (x);
            if (v < 0 || v > 255 || std::find (ports.begin(), ports.end(), (std::int32_t) v) != ports.end())
                continue;
            ports.push_back ((std::int32_t) v);
        }
    }
    std::sort (ports.begin(), ports.end());
}

PatcherDoc patcherFromVar (const juce::var& r, const Song& context)
{
    PatcherDoc doc;

    if (const auto* nodes = array (get (r, "nodes")))
    {
        for (const auto& e : *nodes)
        {
            PatchNode n;
            if (has (e, "channel"))
            {
                n.kind = PatchNode::channelNode;
                n.channel = channelFromJson (get (e, "channel"), context);
            }
            else
            {
                n.kind = 0;
                auto slot = effectSlotFromJson (get (e, "effect"));
                n.effect = slot ? std::move (*slot) : initEffectSlot (EffectKind::utility);
            }
            n.label = textOr (e, "label");
            n.x = toFloat (get (e, "x"));
            n.y = toFloat (get (e, "y"));
            if (const auto* heads = array (get (e, "busHeads")))
            {
                for (const auto& h : *heads)
                {
                    PatchBusHead head;
                    head.bus = (std::int32_t) clampI (int64Or (h, "bus", 1), 1, 64);
                    head.gain = clampNarrow (doubleOr (h, "gain", 1.0), 0.0f, 16.0f);
                    if (has (h, "head"))
                        if (auto slot = effectSlotFromJson (get (h, "head")))
                        {
                            head.head = std::move (*slot);
                            head.hasHead = true;
                        }
                    n.busHeads.push_back (std::move (head));
                }
            }
            readSortedSet (get (e, "paramIns"), 1048575, n.paramIns);
            readSortedSet (get (e, "paramOuts"), 1048575, n.paramOuts);
            doc.nodes.push_back (std::move (n));
        }
    }

    const auto nodeCount = (std::int64_t) doc.nodes.size();
    if (const auto* wires = array (get (r, "wires")))
    {
        for (const auto& e : *wires)
        {
            const int n = size (e);
            if (n < 7)
                continue;
            PatchWire w;
            w.kind = (std::uint8_t) clampI (toInt64 (at (e, 0)), 0, 2);
            w.from = (std::int32_t) std::clamp<std::int64_t> (toInt64 (at (e, 1)), -3, std::max<std::int64_t> (nodeCount - 1, -3));
            w.fromPin = (std::int32_t) std::max<std::int64_t> (std::min<std::int64_t> (toInt64 (at (e, 2)), std::numeric_limits<std::int32_t>::max()), 0);
            w.to = (std::int32_t) std::clamp<std::int64_t> (toInt64 (at (e, 3)), -2, std::max<std::int64_t> (nodeCount - 1, -2));
            w.toPin = (std::int32_t) std::max<std::int64_t> (std::min<std::int64_t> (toInt64 (at (e, 4)), std::numeric_limits<std::int32_t>::max()), 0);
            w.gain = clampNarrow (toDouble (at (e, 5)), -16.0f, 16.0f);
            w.enabled = toBool (at (e, 6)) ? 1 : 0;
            for (int i = 7; i < n; ++i)
                w.curve.push_back (clampNarrow (toDouble (at (e, i)), 0.0f, 1.0f));
            if (w.from == -2 || w.to == -1 || (w.from == -3 && w.kind != 2))
                continue;
            doc.wires.push_back (std::move (w));
        }
    }

    const auto io = get (r, "io");
    if (size (io) == 4)
        for (int i = 0; i < 4; ++i)
            doc.io[(size_t) i] = toFloat (at (io, i));

    if (const auto* published = array (get (r, "published")))
    {
        for (const auto& e : *published)
        {
            const int n = size (e);
            if (n < 3)
                continue;
            PatchPublished p;
            p.node = (std::int32_t) std::clamp<std::int64_t> (toInt64 (at (e, 0)), -1, std::max<std::int64_t> (nodeCount - 1, -1));
            p.pin = (std::int32_t) std::max<std::int64_t> (std::min<std::int64_t> (toInt64 (at (e, 1)), std::numeric_limits<std::int32_t>::max()), 0);
            p.name = toText (at (e, 2));
            for (int i = 3; i < n; ++i)
                p.curve.push_back (clampNarrow (toDouble (at (e, i)), 0.0f, 1.0f));
            doc.published.push_back (std::move (p));
        }
    }

    if (const auto* tracks = array (get (r, "outputTracks")))
        for (const auto& x : *tracks)
            doc.outputTracks.push_back ((std::int32_t) clampI (toInt64 (x), -1, 500));

    midiPortsFromVar (get (r, "fromMidiPorts"), doc.fromMidiPorts);
    midiPortsFromVar (get (r, "toMidiPorts"), doc.toMidiPorts);
    doc.fromNotesHidden = boolOr (r, "fromNotesHidden", false);

    if (const auto* surface = array (get (r, "surface")))
    {
        for (const auto& e : *surface)
        {
            if (size (e) < 6)
                continue;
            SurfaceControl c;
            c.kind = (std::uint8_t) clampI (toInt64 (at (e, 0)), 0, 4);
            c.value = clampNarrow (toDouble (at (e, 2)), 0.0f, 1.0f);
            c.value2 = clampNarrow (toDouble (at (e, 3)), 0.0f, 1.0f);
            c.name = at (e, 1).toString().toStdString();
            c.x = (float) toDouble (at (e, 4));
            c.y = (float) toDouble (at (e, 5));
            if (size (e) >= 7)
                c.size = clampNarrow (toDouble (at (e, 6)), 0.5f, 3.0f);
            if (size (e) >= 11)
            {
                const auto type = toInt64 (at (e, 7));
                if (type == 0 || type == 1 || type == 2 || type == 3 || type == 5)
                {
                    c.midiType = (std::uint8_t) type;
                    c.midiNumber = (std::int32_t) clampI (toInt64 (at (e, 8)), 0, 16383);
                    c.midiLow = (std::int32_t) clampI (toInt64 (at (e, 9)), 0, 16383);
                    c.midiHigh = (std::int32_t) clampI (toInt64 (at (e, 10)), 0, 16383);
                }
            }
            doc.surface.push_back (c);
        }
    }

    const auto at2 = get (r, "surfaceAt");
    if (size (at2) == 2)
    {
        doc.surfaceAt[0] = toFloat (at (at2, 0));
        doc.surfaceAt[1] = toFloat (at (at2, 1));
    }

    int surfaceOutputs = 0;
    for (const auto& c : doc.surface)
        surfaceOutputs += c.kind == SurfaceControl::xyPad ? 2 : 1;
    doc.wires.erase (std::remove_if (doc.wires.begin(), doc.wires.end(),
                                     [&] (const PatchWire& w) { return w.from == -3 && w.fromPin >= surfaceOutputs; }),
                     doc.wires.end());
    return doc;
}
} // namespace kelv::ProjectFile
