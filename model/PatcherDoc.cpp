#include "model/PatcherDoc.h"

#include "model/PatchNode.h"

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
        if (published[i].node == node && published[i].parameter == parameter)
            return (int) i;
    published.push_back ({ node, parameter, {}, name });
    return (int) published.size() - 1;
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
