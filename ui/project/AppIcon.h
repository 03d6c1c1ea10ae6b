#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelv
{
/** The application's icon, drawn once on first use. */
juce::Image appIconImage();
} // namespace kelv
