#include "model/EffectSlot.h"

#include "model/RuntimeId.h"

namespace kelv
{
EffectSlot::EffectSlot() : id (nextRuntimeId()) {}

bool EffectSlot::operator== (const EffectSlot& o) const
{
    if (kind != o.kind || on != o.on)
        return false;
    for (int i = 0; i < numParams; ++i)
        if (! (params[(size_t) i] == o.params[(size_t) i]))
            return false;
    if (! (mix == o.mix) || ! (plugin == o.plugin))
        return false;
    if (sidechain != o.sidechain || sidechain2 != o.sidechain2 || sendTransient != o.sendTransient
        || sendSustain != o.sendSustain)
        return false;
    if (state != o.state || sample != o.sample || ! (substituteFor == o.substituteFor) || preset != o.preset)
        return false;
    if (abOther != o.abOther || abB != o.abB)
        return false;
    if (branches.size() != o.branches.size() || links.size() != o.links.size())
        return false;
    if (! (patcher == o.patcher) || row != o.row || ! (drOrigin == o.drOrigin))
        return false;
    for (size_t i = 0; i < branches.size(); ++i)
        if (! (branches[i].gain == o.branches[i].gain) || ! (branches[i].chain == o.branches[i].chain))
            return false;
    for (size_t i = 0; i < links.size(); ++i)
        if (! (links[i] == o.links[i]))
            return false;
    return true;
}
} // namespace kelv
