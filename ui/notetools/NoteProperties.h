#pragma once

#include "model/Pattern.h"

namespace kelv
{
/** A note property edited on the 0..1 scale of a graph lane. */
enum class NoteProperty : int
{
    velocity = 0,
    pan = 1,
    release = 2,
    finePitch = 3,
    modX = 4,
    modY = 5
};

constexpr int numNoteProperties = 6;

const char* notePropertyName (NoteProperty property);
/** The property on 0..1: pan as (pan + 1) / 2, fine pitch as (cents + 120) / 240. */
float noteProperty (const Note& note, NoteProperty property);
/** Clamps to 0..1 and stores the inverse form. */
void setNoteProperty (Note& note, NoteProperty property, float value);
/** 0.78 for velocity, 0.5 for the others, 0 for anything else. */
float notePropertyDefault (NoteProperty property);
/** Pan and fine pitch: their neutral value is the middle of the scale. */
bool isBipolarNoteProperty (NoteProperty property);
} // namespace kelv
