#pragma once

#include <juce_core/juce_core.h>

namespace kelv::theme
{
/** The character placed before a menu item's key letter; the look-and-feel hides it and
    underlines the letter after it. */
constexpr juce::juce_wchar menuKeyMarker = '&';

/** Marks the key letter of a menu text: the marker goes before the first case-insensitive
    occurrence of the key in the part before any tab. The text comes back unchanged when it
    already holds a marker or the key is not a letter or digit. */
juce::String markMenuKey (const juce::String& text, juce::juce_wchar key);

/** A menu label with its marker removed, and the index of the marked letter in the result
    (-1 when the text holds no marker before a letter or digit). */
struct MenuLabel
{
    juce::String text;
    int keyIndex = -1;
};
MenuLabel splitMenuKey (const juce::String& text);

} // namespace kelv::theme
