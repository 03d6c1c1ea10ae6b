#include "model/PatcherDoc.h"

#include "model/PatchNode.h"
#include "model/PatcherNodes.h"

#include <algorithm>

namespace kelv
{
PatcherDoc::PatcherDoc() = default;
PatcherDoc::PatcherDoc (const PatcherDoc&) = default;
PatcherDoc::PatcherDoc (PatcherDoc&&) noexcept = default;
PatcherDoc& PatcherDoc::operator= (const PatcherDoc&) = default;
PatcherDoc& PatcherDoc::operator= (PatcherDoc&&) noexcept = default;
PatcherDoc::~PatcherDoc() = default;

bool PatcherDoc::operator== (const PatcherDoc& o) const
{
    return nodes == o.nodes && wires == o.wires && published == o.published && io == o.io
           && outputTracks == o.outputTracks && surface == o.surface && surfaceAt == o.surfaceAt
           && fromMidiPorts == o.fromMidiPorts && toMidiPorts == o.toMidiPorts && fromNotesHidden == o.fromNotesHidden;
}

int PatcherDoc::publish (int node, int parameter, const std::string& name)
{
    for (size_t i = 0; i < published.size(); ++i)
        if (published[i].node == node && published[i].pin == parameter)
            return (int) i;
    published.push_back ({ node, parameter, {}, name });
    return (int) published.size() - 1;
}

int PatcherDoc::surfaceValueCount() const
{
    int n = 0;
    for (const auto& c : surface)
        n += c.kind == SurfaceControl::xyPad ? 2 : 1;
    return n;
}

int PatcherDoc::addNode (PatchNode node)
{
    nodes.push_back (std::move (node));
    return (int) nodes.size() - 1;
}

void PatcherDoc::removeNode (int n)
{
    if (n < 0 || n >= (int) nodes.size())
        return;
    nodes.erase (nodes.begin() + n);
    removeWiresOf (n);
    for (auto& w : wires)
    {
        if (w.from > n)
            --w.from;
        if (w.to > n)
            --w.to;
    }
    for (auto& p : published)
    {
        if (p.node == n)
            p = { -1, p.pin, {}, {} };
        else if (p.node > n)
            --p.node;
    }
}

namespace
{
    void insertSorted (std::vector<std::int32_t>& list, int value)
    {
        auto at = std::lower_bound (list.begin(), list.end(), value);
        if (at == list.end() || *at != value)
            list.insert (at, value);
    }

    std::vector<int> sortedUnique (std::vector<int> v)
    {
        std::sort (v.begin(), v.end());
        v.erase (std::unique (v.begin(), v.end()), v.end());
        return v;
    }
} // namespace

std::vector<int> PatcherDoc::paramInsOf (int n) const
{
    if (n < 0 || n >= (int) nodes.size())
        return {};
    std::vector<int> pins (nodes[(size_t) n].paramIns.begin(), nodes[(size_t) n].paramIns.end());
    for (const auto& w : wires)
        if (w.kind == PatchWire::control && w.to == n && w.toPin >= 0)
            pins.push_back (w.toPin);
    return sortedUnique (std::move (pins));
}

std::vector<int> PatcherDoc::paramOutsOf (int n) const
{
    if (n < 0 || n >= (int) nodes.size())
        return {};
    std::vector<int> pins (nodes[(size_t) n].paramOuts.begin(), nodes[(size_t) n].paramOuts.end());
    for (const auto& w : wires)
        if (w.kind == PatchWire::control && w.from == n && w.fromPin >= PatchWire::parameterPin)
            pins.push_back (w.fromPin - PatchWire::parameterPin);
    return sortedUnique (std::move (pins));
}

int PatcherDoc::publishedIndex (int node, int pin) const
{
    for (size_t i = 0; i < published.size(); ++i)
        if (published[i].node == node && published[i].pin == pin)
            return (int) i;
    return -1;
}

void PatcherDoc::setParamPin (int n, int pin, bool on, const std::string& name)
{
    if (n < 0 || n >= (int) nodes.size() || pin < 0)
        return;
    auto& node = nodes[(size_t) n];
    if (on)
    {
        insertSorted (node.paramIns, pin);
        if (publishedIndex (n, pin) < 0)
            published.push_back ({ n, pin, {}, name.empty() ? patcher::nodeTitle (node) + " " + std::to_string (pin + 1) : name });
        return;
    }
    node.paramIns.erase (std::remove (node.paramIns.begin(), node.paramIns.end(), pin), node.paramIns.end());
    wires.erase (std::remove_if (wires.begin(), wires.end(),
                                 [&] (const PatchWire& w) { return w.kind == PatchWire::control && w.to == n && w.toPin == pin; }),
                 wires.end());
    const int index = publishedIndex (n, pin);
    if (index >= 0)
        published[(size_t) index] = { -1, published[(size_t) index].pin, {}, {} };
    while (! published.empty() && published.back().node < 0)
        published.pop_back();
}

void PatcherDoc::setPinFlag (int n, int pin, bool on)
{
    if (n < 0 || n >= (int) nodes.size() || pin < 0)
        return;
    auto& outs = nodes[(size_t) n].paramOuts;
    if (on)
    {
        insertSorted (outs, pin);
        return;
    }
    outs.erase (std::remove (outs.begin(), outs.end(), pin), outs.end());
    wires.erase (std::remove_if (wires.begin(), wires.end(),
                                 [&] (const PatchWire& w)
                                 { return w.kind == PatchWire::control && w.from == n && w.fromPin == PatchWire::parameterPin + pin; }),
                 wires.end());
}

void PatcherDoc::dropUnwiredParamPins (int n, bool inputs)
{
    if (n < 0 || n >= (int) nodes.size())
        return;
    for (int pin : inputs ? paramInsOf (n) : paramOutsOf (n))
    {
        const bool used = std::any_of (wires.begin(), wires.end(), [&] (const PatchWire& w)
        {
            if (w.kind != PatchWire::control)
                return false;
            return inputs ? (w.to == n && w.toPin == pin) : (w.from == n && w.fromPin == PatchWire::parameterPin + pin);
        });
        if (used)
            continue;
        if (inputs)
            setParamPin (n, pin, false, {});
        else
            setPinFlag (n, pin, false);
    }
}

bool PatcherDoc::nodeHasWires (int n) const
{
    return std::any_of (wires.begin(), wires.end(), [n] (const PatchWire& w) { return w.from == n || w.to == n; });
}

void PatcherDoc::removeWiresOf (int n)
{
    wires.erase (std::remove_if (wires.begin(), wires.end(), [n] (const PatchWire& w) { return w.from == n || w.to == n; }),
                 wires.end());
}

int PatcherDoc::addSurfaceControl (SurfaceControl control)
{
    surface.push_back (std::move (control));
    return (int) surface.size() - 1;
}

void PatcherDoc::removeSurfaceControl (int i)
{
    if (i < 0 || i >= (int) surface.size())
        return;
    int first = 0;
    for (int c = 0; c < i; ++c)
        first += surface[(size_t) c].kind == SurfaceControl::xyPad ? 2 : 1;
    const int width = surface[(size_t) i].kind == SurfaceControl::xyPad ? 2 : 1;
    surface.erase (surface.begin() + i);
    wires.erase (std::remove_if (wires.begin(), wires.end(),
                                 [&] (const PatchWire& w) { return w.from == -3 && w.fromPin >= first && w.fromPin < first + width; }),
                 wires.end());
    for (auto& w : wires)
        if (w.from == -3 && w.fromPin >= first + width)
            w.fromPin -= width;
}

bool PatcherDoc::addWire (const PatchWire& wire)
{
    const int count = (int) nodes.size();
    const bool control = wire.kind == PatchWire::control;
    const bool sourceOk = wire.from == -1 || (wire.from == -3 && control && wire.fromPin >= 0 && wire.fromPin < surfaceValueCount())
                          || (wire.from >= 0 && wire.from < count);
    const bool targetOk = wire.to == -2 || (wire.to >= 0 && wire.to < count);
    if (! sourceOk || ! targetOk)
        return false;
    if (wire.from == wire.to && ! control && wire.from >= 0)
        return false;
    if (control && (wire.to < 0 || wire.from == -1))
        return false;
    if (wire.kind == PatchWire::audio && wire.to >= 0 && nodes[(size_t) wire.to].kind == PatchNode::channelNode)
        return false;
    for (const auto& w : wires)
        if (w.kind == wire.kind && w.from == wire.from && w.fromPin == wire.fromPin && w.to == wire.to && w.toPin == wire.toPin)
            return false;
    wires.push_back (wire);
    return true;
}

std::vector<int> PatcherDoc::shownMidiInPorts() const
{
    std::vector<int> ports;
    for (int p : fromMidiPorts)
        if (p >= 0 && p <= 255)
            ports.push_back (p);
    for (const auto& w : wires)
        if (w.kind == PatchWire::midi && w.from == -1 && w.fromPin >= 1 && w.fromPin <= 256)
            ports.push_back (w.fromPin - 1);
    return sortedUnique (std::move (ports));
}

std::vector<int> PatcherDoc::shownMidiOutPorts() const
{
    std::vector<int> ports;
    for (int p : toMidiPorts)
        if (p >= 0 && p <= 255)
            ports.push_back (p);
    for (const auto& w : wires)
        if (w.kind == PatchWire::midi && w.to == -2 && w.toPin >= 0 && w.toPin <= 255)
            ports.push_back (w.toPin);
    return sortedUnique (std::move (ports));
}

int PatcherDoc::midiOutPinCount (int n) const
{
    if (n < 0 || n >= (int) nodes.size())
        return 0;
    const auto& node = nodes[(size_t) n];
    const int most = patcher::pinsOf (node).midiOuts;
    const auto kind = node.kind == PatchNode::channelNode ? patcher::noteEffectKindOf (node.channel) : std::nullopt;
    if (! kind)
        return most;
    int highest = -1;
    for (const auto& w : wires)
        if (w.kind == PatchWire::midi && w.from == n)
            highest = std::max (highest, (int) w.fromPin);
    const int shown = *kind == 1 || *kind == 3 ? 4 : 1;
    return std::min (most, std::max (shown, highest + 2));
}

bool PatcherDoc::showsNoteInput (bool showHidden) const
{
    for (const auto& w : wires)
        if (w.kind == PatchWire::midi && w.from == -1 && w.fromPin == 0)
            return true;
    return showHidden && ! fromNotesHidden;
}

void PatcherDoc::pruneMidiPorts (bool inputs)
{
    auto wired = [this] (bool in, int pin)
    {
        return std::any_of (wires.begin(), wires.end(), [&] (const PatchWire& w)
                            { return w.kind == PatchWire::midi && (in ? (w.from == -1 && w.fromPin == pin) : (w.to == -2 && w.toPin == pin)); });
    };
    if (inputs)
    {
        fromMidiPorts.erase (std::remove_if (fromMidiPorts.begin(), fromMidiPorts.end(), [&] (int p) { return ! wired (true, p + 1); }),
                             fromMidiPorts.end());
        fromNotesHidden = ! wired (true, 0);
        return;
    }
    toMidiPorts.erase (std::remove_if (toMidiPorts.begin(), toMidiPorts.end(), [&] (int p) { return ! wired (false, p); }),
                       toMidiPorts.end());
}

bool PatcherDoc::sameStructure (const PatcherDoc& o) const
{
    if (nodes.size() != o.nodes.size() || wires.size() != o.wires.size() || outputTracks != o.outputTracks
        || ! (published == o.published) || surface.size() != o.surface.size())
        return false;
    for (size_t i = 0; i < surface.size(); ++i)
        if (surface[i].kind != o.surface[i].kind)
            return false;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const auto& a = nodes[i];
        const auto& b = o.nodes[i];
        if (a.kind != b.kind || a.busHeads.size() != b.busHeads.size())
            return false;
        if (a.kind == PatchNode::channelNode ? ! patcher::sameEngine (a.channel, b.channel) : ! patcher::sameStructure (a.effect, b.effect))
            return false;
        for (size_t h = 0; h < a.busHeads.size(); ++h)
        {
            const auto& ha = a.busHeads[h];
            const auto& hb = b.busHeads[h];
            if (ha.bus != hb.bus || ha.hasHead != hb.hasHead || (ha.hasHead && ! patcher::sameStructure (ha.head, hb.head)))
                return false;
        }
    }
    for (size_t i = 0; i < wires.size(); ++i)
    {
        const auto& a = wires[i];
        const auto& b = o.wires[i];
        if (a.kind != b.kind || a.from != b.from || a.fromPin != b.fromPin || a.to != b.to || a.toPin != b.toPin || a.curve != b.curve)
            return false;
        if (a.kind != PatchWire::audio && a.enabled != b.enabled)
            return false;
    }
    return true;
}

bool PatchBusHead::operator== (const PatchBusHead& o) const
{
    if (bus != o.bus || hasHead != o.hasHead)
        return false;
    if (hasHead && ! (head == o.head))
        return false;
    return gain == o.gain;
}

bool PatchNode::operator== (const PatchNode& o) const
{
    if (kind != o.kind)
        return false;
    if (label != o.label || ! (x == o.x) || ! (y == o.y) || ! (busHeads == o.busHeads) || paramIns != o.paramIns
        || paramOuts != o.paramOuts)
        return false;
    return kind == channelNode ? channel == o.channel : effect == o.effect;
}
} // namespace kelv
