#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace kelv::ui
{
/** "#RRGGBB" in upper case; alpha is ignored. */
std::string colourToHex (juce::uint32 argb);

/** Reads "#abc", "#aabbcc", "0xaabbcc" or "#80aabbcc" (alpha dropped), blanks ignored; the
    result is always opaque. False for any other text. */
bool parseHexColour (const std::string& text, juce::uint32& argb);

/** White or near-black, whichever reads better on the background. */
juce::Colour contrastingTextColour (juce::uint32 argb);
} // namespace kelv::ui
