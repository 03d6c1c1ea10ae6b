#include "live/SelectiveRevert.h"

#include "live/SongParts.h"

namespace kelv::live
{
Song selectiveRevert (const Song& current, const Song& target, const Song& source, std::vector<Key>* skipped)
{
    const auto to = parts::unfold (target);
    const auto from = parts::unfold (source);
    const auto now = parts::unfold (current);
    parts::RefSpace space;

    // The step's keys: those that still exist in the target first, then those it removes.
    auto candidates = parts::keysOf (from);
    candidates.merge (parts::keysOf (to));
    std::vector<Key> kept, gone;
    for (const auto& key : candidates)
        if (! parts::sameAt (from, to, key, space))
            (parts::presentIn (to, key) ? kept : gone).push_back (key);
    kept.insert (kept.end(), gone.begin(), gone.end());

    std::vector<Key> revertible;
    for (const auto& key : kept)
    {
        if (parts::stillHolds (now, from, key, space))
            revertible.push_back (key);
        else if (key.kind == Key::order && parts::sameRelativeOrder (from, to))
            continue; // the step only added or removed entities; their own keys take that back
        else if (skipped != nullptr)
            skipped->push_back (key);
    }

    if (revertible.empty())
        return current;
    return parts::applyKeys (current, to, revertible);
}
} // namespace kelv::live
