#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelv
{
/** Draws icon iconId of the icon set, scaled from its 24-unit grid into area (aspect kept,
    centred). Unknown ids draw a small dot so a missing icon shows. */
void drawIcon (juce::Graphics& g, int iconId, juce::Rectangle<float> area, juce::Colour colour);

/** The icon's outline on its 24 by 24 grid (built once per process). */
const juce::Path& iconPath (int iconId);

/** The ids the icon set draws. */
bool hasIcon (int iconId);
} // namespace kelv
