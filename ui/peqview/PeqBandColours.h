#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelv::peqview
{
/** The colour of a band number (0 and up); seven colours in turn. */
juce::Colour bandColour (int index);
} // namespace kelv::peqview
