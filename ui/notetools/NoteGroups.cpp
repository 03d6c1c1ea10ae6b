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

namespace notetools
{
void setColourGroup (Pattern& pattern, const std::vector<int>& indexes, int group)
{
    for (const int i : indexes)
        if (i >= 0 && i < (int) pattern.notes.size())
            pattern.notes[(size_t) i].colourGroup = std::clamp (group, 0, 15);
}

void groupNotes (Pattern& pattern, const std::vector<int>& indexes)
{
    std::vector<int> valid;
    for (const int i : indexes)
        if (i >= 0 && i < (int) pattern.notes.size() && std::find (valid.begin(), valid.end(), i) == valid.end())
            valid.push_back (i);
    if (valid.size() < 2)
        return;
    int highest = 0;
    for (const auto& n : pattern.notes)
        highest = std::max (highest, n.noteTag);
    for (const int i : valid)
        pattern.notes[(size_t) i].noteTag = highest + 1;
}

void ungroupNotes (Pattern& pattern, const std::vector<int>& indexes)
{
    for (const int i : indexes)
        if (i >= 0 && i < (int) pattern.notes.size())
            pattern.notes[(size_t) i].noteTag = 0;
}
} // namespace notetools
} // namespace kelv
