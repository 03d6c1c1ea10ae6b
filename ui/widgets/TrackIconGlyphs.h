#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace kelv::ui
{
/** One track icon on a 24-unit grid: a stroked outline, a filled part and a short text. */
struct TrackIconGlyph
{
    juce::Path stroke;
    juce::Path fill;
    juce::String text;
};

/** The 78 glyphs, built once on first use (thread-safe) and read-only afterwards. */
const std::array<TrackIconGlyph, 78>& trackIconGlyphs();
} // namespace kelv::ui
