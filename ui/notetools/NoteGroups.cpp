#include "ui/notetools/NoteGroups.h"

#include <algorithm>
#include <map>

namespace kelv
{
std::vector<int> noteGroupOf (const Pattern& pattern, int note)
{
    if (note < 0 || note >= (int) pattern.notes.size())
        return {};
    const auto& n = pattern.notes[(size_t) note];
    if (n.noteTag == 0)
        return { note };
    std::vector<int> group;
    for (int i = 0; i < (int) pattern.notes.size(); ++i)
        if (pattern.notes[(size_t) i].channel == n.channel && pattern.notes[(size_t) i].noteTag == n.noteTag)
            group.push_back (i);
    return group;
}

void regroupNotes (Pattern& pattern, const std::vector<int>& indexes)
{
    int highest = 0;
    for (const auto& n : pattern.notes)
        highest = std::max (highest, n.noteTag);
    std::map<int, int> fresh;
    for (const int i : indexes)
    {
        if (i < 0 || i >= (int) pattern.notes.size())
            continue;
        auto& tag = pattern.notes[(size_t) i].noteTag;
        if (tag == 0)
            continue;
        auto [it, added] = fresh.try_emplace (tag, highest + 1);
        if (added)
            ++highest;
        tag = it->second;
    }
}
} // namespace kelv
