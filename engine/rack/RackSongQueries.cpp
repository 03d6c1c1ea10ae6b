#include "engine/rack/RackSongQueries.h"

#include "model/PatchNode.h"

namespace kelv::rack
{
bool patcherHasHardwareInsert (const PatcherDoc& doc)
{
    for (const auto& node : doc.nodes)
    {
        if (node.kind == PatchNode::channelNode)
            continue;
        if (node.effect.kind == 106 || (node.effect.kind == 91 && patcherHasHardwareInsert (node.effect.patcher)))
            return true;
    }
    return false;
}
} // namespace kelv::rack
