#pragma once

#include "ui/theme/Palette.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace kelv::theme
{
/** A small rotary knob drawn by hand (for views that paint many of them): body, track and value
    arc from the bottom left (or from twelve o'clock when bipolar) and a pointer. */
void drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float value, bool bipolar, juce::Colour colour,
               bool highlighted);

/** A small down-pointing triangle centred in the area (at most 6 pixels wide). */
void drawChevron (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);

/** A small value box; returns the colour its text is drawn in. */
juce::Colour drawDropBox (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted, bool dimmed, bool chevron);

/** A channel colour that stays visible on both step group colours of the palette (entries 20
    and 21): mixed towards black (light step colours) or white in 5% steps until its contrast
    with both reaches 2.6; the accent when no mix does, and for black. */
juce::Colour readableStepColour (std::uint32_t colour, const Palette& palette);
} // namespace kelv::theme
