#include "ui/mainwindow/NoteAudition.h"

#include <algorithm>

namespace kelv
{
void NoteAudition::sendOff (const Note& note)
{
    if (send)
        send (note.channel, note.key, 0.0f, false);
}

void NoteAudition::play (int channel, int key, float velocity, int tag)
{
    if (channel < 0 || key < 0 || key >= 128)
        return;
    const auto same = std::find_if (notes.begin(), notes.end(), [&] (const Note& n) { return n.channel == channel && n.key == key; });
    if (same != notes.end())
    {
        const auto old = *same;
        notes.erase (same);
        sendOff (old);
    }
    notes.push_back ({ channel, key, tag });
    if (send)
        send (channel, key, velocity, true);
}

void NoteAudition::release (int tag)
{
    std::vector<Note> released;
    std::erase_if (notes, [&] (const Note& n) {
        if (n.tag != tag)
            return false;
        released.push_back (n);
        return true;
    });
    for (const auto& note : released)
        sendOff (note);
}

void NoteAudition::stopAll()
{
    const auto all = std::move (notes);
    notes.clear();
    for (const auto& note : all)
        sendOff (note);
}

bool NoteAudition::holdsTag (int tag) const
{
    return std::any_of (notes.begin(), notes.end(), [tag] (const Note& n) { return n.tag == tag; });
}
} // namespace kelv
