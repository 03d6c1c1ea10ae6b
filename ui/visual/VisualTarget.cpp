#include "ui/visual/VisualTarget.h"

#include "engine/AudioEngine.h"
#include "model/Song.h"

namespace kelv
{
const EffectSlot* VisualTarget::currentSlot() const
{
    if (engine == nullptr || ! slotOf)
        return nullptr;
    return slotOf (engine->getSong());
}

void VisualTarget::edit (const std::function<void (EffectSlot&)>& change, bool undo) const
{
    if (engine == nullptr || ! slotOf)
        return;
    engine->edit ([resolve = slotOf, change] (Song& song) {
        // The song is ours to change here; the resolver only looks it up.
        if (const auto* found = resolve (song))
            change (const_cast<EffectSlot&> (*found));
    }, undo);
}
} // namespace kelv
