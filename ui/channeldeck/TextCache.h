#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** Texts drawn from one process-wide cache of laid-out glyphs, so views that repaint often do
    not lay out the same texts on every paint. Message thread only; references returned by
    lookup stay valid until the next miss that empties the table, so draw them at once. */
namespace kelv::textcache
{
/** One line in the box with the context's font and colour, cut at the box width. */
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification just,
               bool ellipsis);
/** The text fitted into the box as juce::GlyphArrangement::addFittedText lays it out. */
void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, juce::Justification just,
                     int maxLines, float minimumHorizontalScale);

/** The cached layout for the key, built when missing (the table is emptied when it holds more
    than 6000 entries). */
juce::GlyphArrangement& lookup (const juce::String& key, const std::function<void (juce::GlyphArrangement&)>& build);

juce::String fontKey (const juce::Font& font);

/** Number of cached layouts (for tests). */
size_t size();
/** Empties the table (for tests). */
void clear();
} // namespace kelv::textcache
