#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

namespace kelv::theme
{
/** The theme's 33 shared colours in their fixed order. Entry roles: 0 darkest, 1 window
    background, 2 widget background, 3 menu background, 4 default fill, 7 border, 8 outline,
    9 text, 10 secondary text, 11 dim text, 12 accent, 16 text on the accent. */
constexpr int paletteSize = 33;
using Palette = std::array<juce::Colour, paletteSize>;

/** The built-in palette (the values before any theme is applied). */
const Palette& builtInPalette();

/** A copy of the current palette, read at paint time. */
Palette paletteSnapshot();

/** Replaces the current palette and the named colours of Theme.h that stand for its entries
    (message thread). */
void setPaletteColours (const Palette& palette);
} // namespace kelv::theme

namespace kelv::themes
{
/** The palette a theme of this accent and background colours the interface with. */
theme::Palette derivePalette (std::uint32_t accent, std::uint32_t background);
} // namespace kelv::themes

namespace kelv::ui
{
/** WCAG relative luminance of an ARGB colour (alpha ignored). */
double relativeLuminance (std::uint32_t argb);
/** WCAG contrast ratio of two colours, 1 to 21. */
double contrastRatio (std::uint32_t a, std::uint32_t b);
/** White, or the near-black 0xff111214 when dark text gives more than 1.7 times white's contrast. */
juce::Colour readableTextColour (std::uint32_t background);
} // namespace kelv::ui
