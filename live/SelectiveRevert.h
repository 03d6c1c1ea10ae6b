#pragma once

#include "live/Key.h"
#include "model/Song.h"

#include <vector>

namespace kelv::live
{
/** Moves the current song from one state of a step toward the other, only where nobody changed
    it since: each key on which source and target differ takes the target's value when the
    current song still holds the source's value there; the other keys of the step are left as
    they are and appended to skipped (when given, not cleared first). Machine-local view state is
    never compared and never changed. Undo passes the step's after-state as source and its
    before-state as target; redo swaps them. */
Song selectiveRevert (const Song& current, const Song& target, const Song& source, std::vector<Key>* skipped);
} // namespace kelv::live
