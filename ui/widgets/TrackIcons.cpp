#include "ui/widgets/TrackIcons.h"

#include "app/Translation.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/TrackIconGlyphs.h"

#include <cmath>

namespace kelv::ui
{
namespace
{
    struct IconEntry
    {
        int number;
        const char* name;
    };

    /** Grid order: entry i is glyph i. */
    constexpr IconEntry iconTable[numTrackIconCells] = {
        { 0, "None" }, { 5, "Kick" }, { 4, "Snare" }, { 239, "Hi-hat" }, { 6, "Cymbal" }, { 132, "Clap" },
        { 7, "Percussion" }, { 129, "Shaker" }, { 128, "Tambourine" }, { 121, "Cowbell" }, { 111, "Drum machine" },
        { 1, "Acoustic guitar" }, { 2, "Electric guitar" }, { 3, "Strings" }, { 8, "Brass" }, { 120, "Saxophone" },
        { 91, "Flute" }, { 9, "Organ" }, { 12, "Piano" }, { 237, "Keyboard" }, { 11, "Harp" }, { 78, "Bell" },
        { 15, "Tuning fork" }, { 13, "Melody" }, { 14, "Bass" }, { 16, "Synth" }, { 17, "Square synth" }, { 86, "Pad" },
        { 87, "Pluck" }, { 109, "Arpeggio" }, { 122, "Wobble" }, { 20, "Vocals" }, { 21, "Male vocals" },
        { 22, "Female vocals" }, { 23, "Vocoder" }, { 30, "Microphone" }, { 18, "Sample" }, { 19, "Loop" }, { 75, "Audio" },
        { 70, "Notes" }, { 72, "Steps" }, { 73, "Automation" }, { 24, "Nature" }, { 25, "Film" }, { 88, "Vinyl" },
        { 26, "Effect" }, { 119, "Reverb" }, { 117, "EQ" }, { 82, "Compressor" }, { 114, "Filter" }, { 115, "Riser" },
        { 118, "Send" }, { 39, "Bus" }, { 116, "Master" }, { 93, "Sidechain" }, { 27, "Plugin" }, { 36, "Knob" },
        { 96, "MIDI" }, { 28, "Headphones" }, { 29, "Speaker" }, { 59, "1" }, { 60, "2" }, { 61, "3" }, { 62, "4" },
        { 63, "5" }, { 64, "6" }, { 65, "7" }, { 66, "8" }, { 67, "9" }, { 97, "Smile" }, { 126, "Fire" }, { 133, "Cloud" },
        { 43, "Good" }, { 99, "Clock" }, { 104, "Gear" }, { 110, "Folder" }, { 92, "Lock" },
    };

    /** Numbers outside the table that older projects use, and the glyph they show. */
    std::uint8_t aliasGlyph (int number)
    {
        switch (number)
        {
            case 10: case 112: return 16;
            case 31: return 51;
            case 32: return 44;
            case 33: return 35;
            case 34: return 59;
            case 35: case 124: return 56;
            case 38: return 43;
            case 68: case 69: return 52;
            case 71: case 100: return 39;
            case 74: return 41;
            case 79: case 81: case 89: return 21;
            case 80: return 4;
            case 83: case 85: case 127: return 25;
            case 84: return 49;
            case 90: return 11;
            case 94: case 125: return 55;
            case 95: return 74;
            case 103: return 37;
            case 106: case 113: case 130: return 75;
            case 107: return 54;
            case 123: return 10;
            case 131: return 5;
            case 240: return 73;
            default: break;
        }
        if (number >= 46 && number <= 58)
            return 59;
        return fallbackTrackIconGlyph;
    }

    constexpr int cellPitch = 30;
} // namespace

std::uint8_t trackIconGlyph (int iconNumber)
{
    if (iconNumber <= 0)
        return 0;
    for (int i = 0; i < numTrackIconCells; ++i)
        if (iconTable[i].number == iconNumber)
            return (std::uint8_t) i;
    if (iconNumber >= 10 && iconNumber <= 240)
        return aliasGlyph (iconNumber);
    return fallbackTrackIconGlyph;
}

int trackIconNumberOfCell (int cell)
{
    return cell >= 0 && cell < numTrackIconCells ? iconTable[cell].number : 0;
}

const char* trackIconName (int cell)
{
    return cell >= 0 && cell < numTrackIconCells ? iconTable[cell].name : "Other";
}

float trackIconStrokeWidth (float s)
{
    return juce::jlimit (1.2f, 1.6f, 1.0f + s * 0.019f);
}

juce::Rectangle<float> trackIconSquare (juce::Rectangle<float> area)
{
    const float s = std::floor (std::min (area.getWidth(), area.getHeight()));
    return { std::round (area.getX() + area.getWidth() / 2.0f - s / 2.0f),
             std::round (area.getY() + area.getHeight() / 2.0f - s / 2.0f), s, s };
}

void drawTrackIcon (juce::Graphics& g, std::uint8_t glyph, juce::Rectangle<float> area, juce::Colour colour)
{
    if (glyph == 0 || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    const auto square = trackIconSquare (area);
    const float s = square.getWidth();
    const auto transform = juce::AffineTransform::scale (s / 24.0f).translated (square.getX(), square.getY());
    const auto& record = trackIconGlyphs()[std::min<size_t> (glyph, fallbackTrackIconGlyph)];

    g.setColour (colour);
    if (! record.fill.isEmpty())
        g.fillPath (record.fill, transform);

    if (! record.stroke.isEmpty())
    {
        auto path = record.stroke;
        path.applyTransform (transform);
        g.strokePath (path, juce::PathStrokeType (trackIconStrokeWidth (s), juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }

    if (record.text.isNotEmpty())
    {
        g.setFont (juce::Font (s * 0.55f, juce::Font::bold));
        g.drawText (record.text, square, juce::Justification::centred, false);
    }
}

//==============================================================================
IconGrid::IconGrid (int currentIconNumber, std::function<void (int)> pick)
    : currentGlyph (trackIconGlyph (currentIconNumber)), onPick (std::move (pick))
{
    setSize (312, 274);
}

int IconGrid::cellAt (juce::Point<float> p)
{
    if (p.x < 6.0f || p.y < 6.0f)
        return -1;
    const int column = (int) ((p.x - 6.0f) / cellPitch);
    const int row = (int) ((p.y - 6.0f) / cellPitch);
    const int cell = row * 10 + column;
    return column < 10 && cell < numTrackIconCells ? cell : -1;
}

juce::String IconGrid::nameLine() const
{
    const int cell = hoverCell >= 0 ? hoverCell : (int) currentGlyph;
    if (cell == 0)
        return tr ("None");
    return tr (trackIconName (cell));
}

void IconGrid::paint (juce::Graphics& g)
{
    g.fillAll (theme::boxFill);

    for (int i = 0; i < numTrackIconCells; ++i)
    {
        const float x = (float) (i % 10 * cellPitch), y = (float) (i / 10 * cellPitch);
        const bool current = i == (int) currentGlyph;

        const juce::Rectangle<float> cell (8.0f + x, 8.0f + y, 26.0f, 26.0f);
        if (current)
            theme::fillRounded (g, cell, 3.0f, theme::accent.withAlpha (0.35f));
        else if (i == hoverCell)
            theme::fillRounded (g, cell, 3.0f, theme::controlHover);

        if (i == 0)
        {
            g.setColour (theme::textDim);
            g.drawLine (15.0f + x, 27.0f + y, 27.0f + x, 15.0f + y, 1.3f);
            continue;
        }

        drawTrackIcon (g, (std::uint8_t) i, { 13.0f + x, 13.0f + y, 16.0f, 16.0f },
                       current ? theme::text : theme::textDim.brighter (0.25f));
    }

    const int lineHeight = std::min (getHeight(), 22);
    g.setColour (theme::textDim);
    g.setFont (juce::Font (12.0f));
    g.drawText (nameLine(), 6, getHeight() - lineHeight, std::max (getWidth() - 12, 0), lineHeight,
                juce::Justification::centredLeft, true);
}

void IconGrid::mouseMove (const juce::MouseEvent& e)
{
    const int cell = cellAt (e.position);
    if (cell != hoverCell)
    {
        hoverCell = cell;
        repaint();
    }
}

void IconGrid::mouseExit (const juce::MouseEvent&)
{
    hoverCell = -1;
    repaint();
}

void IconGrid::mouseUp (const juce::MouseEvent& e)
{
    const int cell = cellAt (e.position);
    if (cell >= 0 && onPick)
        onPick (trackIconNumberOfCell (cell));
}

std::unique_ptr<IconGrid> makeIconGrid (int currentIconNumber, std::function<void (int)> onPick)
{
    return std::make_unique<IconGrid> (currentIconNumber, std::move (onPick));
}

void showTrackIconPicker (juce::Rectangle<int> area, int currentIconNumber, std::function<void (int)> onPicked)
{
    auto box = std::make_shared<juce::Component::SafePointer<juce::CallOutBox>>();
    auto grid = makeIconGrid (currentIconNumber, [onPicked, box] (int number) {
        if (onPicked)
            onPicked (number);
        if (auto* b = box->getComponent())
            b->dismiss();
    });
    *box = &juce::CallOutBox::launchAsynchronously (std::move (grid), area, nullptr);
}
} // namespace kelv::ui
