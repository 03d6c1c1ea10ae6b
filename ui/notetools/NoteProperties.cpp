#include "ui/notetools/NoteProperties.h"

#include <algorithm>

namespace kelv
{
const char* notePropertyName (NoteProperty property)
{
    switch (property)
    {
        case NoteProperty::velocity: return "Velocity";
        case NoteProperty::pan: return "Pan";
        case NoteProperty::release: return "Release";
        case NoteProperty::finePitch: return "Fine pitch";
        case NoteProperty::modX: return "Mod X";
        case NoteProperty::modY: return "Mod Y";
    }
    return "";
}

float noteProperty (const Note& note, NoteProperty property)
{
    switch (property)
    {
        case NoteProperty::velocity: return note.velocity;
        case NoteProperty::pan: return (note.pan + 1.0f) / 2.0f;
        case NoteProperty::release: return note.releaseVelocity;
        case NoteProperty::finePitch: return (note.finePitch + 120.0f) / 240.0f;
        case NoteProperty::modX: return note.modX;
        case NoteProperty::modY: return note.modY;
    }
    return 0.0f;
}

void setNoteProperty (Note& note, NoteProperty property, float value)
{
    const float v = std::clamp (value, 0.0f, 1.0f);
    switch (property)
    {
        case NoteProperty::velocity: note.velocity = v; break;
        case NoteProperty::pan: note.pan = 2.0f * v - 1.0f; break;
        case NoteProperty::release: note.releaseVelocity = v; break;
        case NoteProperty::finePitch: note.finePitch = 240.0f * v - 120.0f; break;
        case NoteProperty::modX: note.modX = v; break;
        case NoteProperty::modY: note.modY = v; break;
    }
}

float notePropertyDefault (NoteProperty property)
{
    const int p = (int) property;
    if (p == 0)
        return 0.78f;
    return p > 0 && p < numNoteProperties ? 0.5f : 0.0f;
}

bool isBipolarNoteProperty (NoteProperty property)
{
    return property == NoteProperty::pan || property == NoteProperty::finePitch;
}
} // namespace kelv
