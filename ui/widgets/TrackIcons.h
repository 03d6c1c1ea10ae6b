#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace kelv::ui
{
/** Glyphs 0..77: 0 draws nothing, 1..76 are the choosable icons, 77 is the tag drawn for
    numbers that have no glyph of their own. */
constexpr int numTrackIconCells = 77;
constexpr std::uint8_t fallbackTrackIconGlyph = 77;

/** The glyph of an icon number kept in the song (0 for none). */
std::uint8_t trackIconGlyph (int iconNumber);
/** The icon number a grid cell writes into the song, and its English name. */
int trackIconNumberOfCell (int cell);
const char* trackIconName (int cell);

/** Draws a glyph in the largest whole-pixel square centred in area. */
void drawTrackIcon (juce::Graphics& g, std::uint8_t glyph, juce::Rectangle<float> area, juce::Colour colour);

/** The stroke width drawTrackIcon uses for a square of s pixels. */
float trackIconStrokeWidth (float s);
/** The square drawTrackIcon draws into. */
juce::Rectangle<float> trackIconSquare (juce::Rectangle<float> area);

/** The 77 choosable icons in a 10-column grid with the name of the hovered or current one. */
class IconGrid final : public juce::Component
{
public:
    IconGrid (int currentIconNumber, std::function<void (int)> onPick);

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** The cell under a point, -1 outside the cells. */
    static int cellAt (juce::Point<float> p);
    /** The text of the name line as painted now. */
    juce::String nameLine() const;

    std::uint8_t currentGlyph;
    std::function<void (int)> onPick;
    int hoverCell = -1;
};

std::unique_ptr<IconGrid> makeIconGrid (int currentIconNumber, std::function<void (int)> onPick);

/** Shows the grid in a call-out box pointing at a screen area; a pick reports the icon number
    and closes the box, clicking elsewhere closes it without a pick. */
void showTrackIconPicker (juce::Rectangle<int> area, int currentIconNumber, std::function<void (int)> onPicked);
} // namespace kelv::ui
