#include "WidgetTestSupport.h"

#include "ui/theme/Theme.h"
#include "ui/widgets/TrackIconGlyphs.h"
#include "ui/widgets/TrackIcons.h"

#include <gtest/gtest.h>

#include <set>

namespace kelv::ui
{
namespace
{
    juce::Image drawGlyph (int glyph, juce::Rectangle<float> area, int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        drawTrackIcon (g, (std::uint8_t) glyph, area, juce::Colours::white);
        return image;
    }

    juce::Rectangle<int> inkBounds (const juce::Image& image)
    {
        juce::Rectangle<int> box;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
        return box;
    }

    std::string fingerprint (const juce::Image& image)
    {
        std::string bits;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                bits += image.getPixelAt (x, y).getAlpha() > 96 ? '1' : '0';
        return bits;
    }
} // namespace

TEST (TrackIcons, GlyphOfANumber)
{
    const std::vector<std::pair<int, int>> cases = {
        { 0, 0 },   { -3, 0 },   { 5, 1 },    { 239, 3 },  { 112, 16 }, { 50, 59 },  { 241, 77 }, { 1000, 77 },
        { 11, 20 }, { 10, 16 },  { 46, 59 },  { 58, 59 },  { 240, 73 }, { 131, 5 },  { 92, 76 },  { 59, 60 },
        { 67, 68 }, { 45, 77 },  { 9, 17 },   { 37, 77 },
    };
    for (auto [number, glyph] : cases)
        EXPECT_EQ ((int) trackIconGlyph (number), glyph) << number;

    std::set<int> numbers;
    for (int cell = 0; cell < numTrackIconCells; ++cell)
    {
        EXPECT_EQ ((int) trackIconGlyph (trackIconNumberOfCell (cell)), cell) << cell;
        numbers.insert (trackIconNumberOfCell (cell));
    }
    EXPECT_EQ (numbers.size(), (size_t) numTrackIconCells);
}

TEST (TrackIcons, SquareAndStroke)
{
    EXPECT_EQ (trackIconSquare ({ 0, 0, 40, 20 }), juce::Rectangle<float> (10, 0, 20, 20));
    EXPECT_NEAR (trackIconStrokeWidth (20.0f), 1.38f, 1e-6);
    EXPECT_EQ (trackIconStrokeWidth (100.0f), 1.6f);
    EXPECT_EQ (trackIconStrokeWidth (4.0f), 1.2f);
    EXPECT_EQ (trackIconSquare ({ 0.5f, 0, 16.7f, 30 }), juce::Rectangle<float> (1, 7, 16, 16));

    const auto inWide = inkBounds (drawGlyph (77, { 0, 0, 40, 20 }, 40, 20));
    EXPECT_GE (inWide.getX(), 10);
    EXPECT_LE (inWide.getRight(), 30);

    EXPECT_TRUE (inkBounds (drawGlyph (0, { 0, 0, 24, 24 }, 24, 24)).isEmpty());
    EXPECT_TRUE (inkBounds (drawGlyph (5, { 0, 0, 0, 24 }, 24, 24)).isEmpty());
    EXPECT_EQ (fingerprint (drawGlyph (200, { 0, 0, 24, 24 }, 24, 24)), fingerprint (drawGlyph (77, { 0, 0, 24, 24 }, 24, 24)));
}

TEST (TrackIcons, EveryGlyphDrawsInsideItsSquareAndLooksItsOwn)
{
    std::set<std::string> seen;
    for (int glyph = 1; glyph <= 77; ++glyph)
    {
        const auto image = drawGlyph (glyph, { 4, 4, 32, 32 }, 40, 40);
        const auto ink = inkBounds (image);
        ASSERT_FALSE (ink.isEmpty()) << glyph;
        EXPECT_TRUE (juce::Rectangle<int> (2, 2, 36, 36).contains (ink)) << glyph << " " << ink.toString();
        EXPECT_GE (ink.getWidth() * ink.getHeight(), 100) << glyph; // reads at icon size, not a speck
        EXPECT_TRUE (seen.insert (fingerprint (image)).second) << "glyph " << glyph << " repeats another";
    }
    EXPECT_FALSE (trackIconGlyphs()[60].text.isEmpty());
    EXPECT_EQ (trackIconGlyphs()[68].text, "9");
}

TEST (IconGrid, HighlightNameLineAndPicks)
{
    std::vector<int> picked;
    auto grid = makeIconGrid (5, [&] (int n) { picked.push_back (n); });
    EXPECT_EQ (grid->getWidth(), 312);
    EXPECT_EQ (grid->getHeight(), 274);
    EXPECT_EQ (grid->currentGlyph, 1);
    EXPECT_EQ (grid->nameLine(), "Kick");

    grid->mouseMove (test::mouseAt (*grid, { 6.0f + 30 * 3 + 5, 6.0f + 5 }));
    EXPECT_EQ (grid->hoverCell, 3);
    EXPECT_EQ (grid->nameLine(), "Hi-hat");
    grid->mouseExit (test::mouseAt (*grid, { 0, 0 }));
    EXPECT_EQ (grid->nameLine(), "Kick");

    const auto image = test::paintToImage (*grid);
    test::saveShot (image, "icon-grid", 2);
    const auto highlight = image.getPixelAt (8 + 30 + 2, 8 + 2);
    const auto expected = theme::boxFill.overlaidWith (theme::accent.withAlpha (0.35f));
    EXPECT_NEAR (highlight.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (highlight.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (highlight.getBlue(), expected.getBlue(), 2);
    EXPECT_EQ (image.getPixelAt (8 + 60 + 2, 8 + 2), theme::boxFill);

    for (auto [x, y] : { std::pair { 5.0f, 5.0f }, { 306.0f, 10.0f }, { 300.0f, 240.0f }, { 100.0f, 260.0f } })
        grid->mouseUp (test::mouseAt (*grid, { x, y }));
    EXPECT_TRUE (picked.empty());

    grid->mouseUp (test::mouseAt (*grid, { 10.0f, 10.0f }));
    grid->mouseUp (test::mouseAt (*grid, { 35.0f, 6.0f }));
    grid->mouseUp (test::mouseAt (*grid, { 36.0f, 6.0f }));
    grid->mouseUp (test::mouseAt (*grid, { 6.0f + 30 * 6 + 1, 6.0f + 30 * 7 + 1 })); // cell 76, the lock
    EXPECT_EQ (picked, (std::vector<int> { 0, 0, 5, 92 }));

    auto other = makeIconGrid (1000, nullptr);
    EXPECT_EQ (other->currentGlyph, 77);
    EXPECT_EQ (other->nameLine(), "Other");
    const auto otherImage = test::paintToImage (*other);
    for (int cell = 0; cell < numTrackIconCells; ++cell)
        EXPECT_EQ (otherImage.getPixelAt (8 + cell % 10 * 30 + 1, 8 + cell / 10 * 30 + 1), theme::boxFill) << cell;
    other->mouseUp (test::mouseAt (*other, { 10.0f, 10.0f })); // no callback: nothing happens

    EXPECT_EQ (makeIconGrid (0, nullptr)->nameLine(), "None");
}

TEST (ScreenIconPicker, PickClosesTheBoxAndReportsOnce)
{
    KELV_NEEDS_DISPLAY();
    std::vector<int> picked;
    showTrackIconPicker ({ 400, 300, 20, 20 }, 5, [&] (int n) { picked.push_back (n); });
    test::pumpMessages();

    auto* box = dynamic_cast<juce::CallOutBox*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    auto* grid = test::firstDescendant<IconGrid> (*box);
    ASSERT_NE (grid, nullptr);
    grid->mouseUp (test::mouseAt (*grid, { 6.0f + 30 * 2 + 4, 10.0f }));
    test::pumpMessages();

    EXPECT_EQ (picked, std::vector<int> { 4 });
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    showTrackIconPicker ({ 400, 300, 20, 20 }, 5, [&] (int n) { picked.push_back (n); });
    test::pumpMessages();
    auto* second = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (second, nullptr);
    second->exitModalState (0); // closed by a click elsewhere
    test::pumpMessages();
    EXPECT_EQ (picked.size(), 1u);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}
} // namespace kelv::ui
