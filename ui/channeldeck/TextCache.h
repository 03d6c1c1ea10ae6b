#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Texts drawn through a cache of laid-out glyphs, so views that draw the same labels every
    frame lay them out once. Message thread only. */
namespace kelv::textcache
{
/** One line in the graphics' current font and colour, with an ellipsis when it does not fit. */
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification, bool ellipsis);

/** Text fitted into the area over at most maxLines lines, squeezed down to minScale. */
void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                     juce::Justification justification, int maxLines, float minScale);

/** Number of laid-out texts held (for tests). */
int cachedCount();
} // namespace kelv::textcache
