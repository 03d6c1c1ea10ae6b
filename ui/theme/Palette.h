#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace kelv::theme
{
/** The theme's colour palette as read at paint time. */
using Palette = std::array<juce::Colour, 32>;

/** The current palette (the built-in dark defaults until a theme changes them). */
Palette paletteSnapshot();
/** Replaces the current palette (message thread). */
void setPalette (const Palette& palette);
} // namespace kelv::theme
