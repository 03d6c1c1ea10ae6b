#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace kelv
{
/** Adds the editing tools' icons and the editors' toolbar icons (pencil 34, eraser 35, lasso 36,
    mute 38, brush 49, knife 50, zoom 51, listen 52, slip 53, ghosts 54, drum brush 64, scale
    snap 70, slide 72, chord 73) to an icon table drawn in a 24 x 24 box. */
void addToolIcons (std::map<int, juce::Path>& icons);
} // namespace kelv
