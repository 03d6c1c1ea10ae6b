#include "ui/mainwindow/NoteAudition.h"

#include <algorithm>
#include <utility>

namespace kelv
{
NoteAudition::~NoteAudition()
{
    stopAll();
    send = nullptr;
    notes.clear();
}

void NoteAudition::release (const Sounding& note) const
{
    if (send)
        send (note.channel, note.key, 0.0f, false);
}

void NoteAudition::play (int channel, int key, float velocity, int tag)
{
    if (channel < 0 || key < 0 || key > 127)
        return;

    const auto same = std::find_if (notes.begin(), notes.end(),
                                    [&] (const Sounding& n) { return n.channel == channel && n.key == key; });
    if (same != notes.end())
    {
        const auto old = *same;
        notes.erase (same);
        release (old);
    }

    notes.push_back ({ channel, key, tag });
    if (send)
        send (channel, key, velocity, true);
}

void NoteAudition::releaseTag (int tag)
{
    std::vector<Sounding> released;
    auto kept = std::stable_partition (notes.begin(), notes.end(), [tag] (const Sounding& n) { return n.tag != tag; });
    released.assign (kept, notes.end());
    notes.erase (kept, notes.end());
    for (const auto& n : released)
        release (n);
}

void NoteAudition::stopAll()
{
    // Taken out first: a note played from inside send starts a new list that this call keeps.
    const auto taken = std::exchange (notes, {});
    for (const auto& n : taken)
        release (n);
}
} // namespace kelv
