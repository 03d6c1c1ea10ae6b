#include "ui/channeldeck/TextCache.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
struct TextCache : public ::testing::Test
{
    TextCache() { textcache::clear(); }
    ~TextCache() override { textcache::clear(); }

    juce::Image image { juce::Image::ARGB, 200, 100, true };
    juce::Graphics g { image };
};
} // namespace

TEST_F (TextCache, OneEntryPerLayoutWhateverThePosition)
{
    g.setFont (13.0f);
    g.setColour (juce::Colours::white);
    textcache::drawText (g, "Kick", { 10.0f, 10.0f, 80.0f, 20.0f }, juce::Justification::centredLeft, true);
    textcache::drawText (g, "Kick", { 50.0f, 60.0f, 80.0f, 20.0f }, juce::Justification::centredLeft, true);
    EXPECT_EQ (textcache::size(), 1u);

    g.setFont (13.001f);
    textcache::drawText (g, "Kick", { 10.0f, 10.0f, 80.0f, 20.0f }, juce::Justification::centredLeft, true);
    EXPECT_EQ (textcache::size(), 2u);
    textcache::drawText (g, "Kick", { 10.0f, 10.0f, 80.01f, 20.0f }, juce::Justification::centredLeft, true);
    EXPECT_EQ (textcache::size(), 3u);
    textcache::drawFittedText (g, "Kick", { 10, 10, 80, 20 }, juce::Justification::centred, 1, 0.8f);
    EXPECT_EQ (textcache::size(), 4u);

    // The text is really drawn where the box is.
    bool anyLit = false;
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 90; ++x)
            anyLit = anyLit || image.getPixelAt (x, y).getAlpha() > 0;
    EXPECT_TRUE (anyLit);
}

TEST_F (TextCache, NothingForEmptyTextBoxesOrTextOutsideTheClip)
{
    textcache::drawText (g, {}, { 0.0f, 0.0f, 80.0f, 20.0f }, juce::Justification::centred, false);
    textcache::drawText (g, "x", { 0.0f, 0.0f, 0.0f, 20.0f }, juce::Justification::centred, false);
    textcache::drawText (g, "x", { 500.0f, 500.0f, 80.0f, 20.0f }, juce::Justification::centred, false);
    textcache::drawText (g, "x", { 3.0e9f, 0.0f, 80.0f, 20.0f }, juce::Justification::centred, false);
    textcache::drawFittedText (g, "x", { 0, 0, 0, 10 }, juce::Justification::centred, 1, 1.0f);
    EXPECT_EQ (textcache::size(), 0u);
}

TEST_F (TextCache, TheTableIsEmptiedPastSixThousandEntries)
{
    const auto build = [] (juce::GlyphArrangement&) {};
    for (int i = 0; i < 6001; ++i)
        textcache::lookup ("k" + juce::String (i), build);
    EXPECT_EQ (textcache::size(), 6001u);
    textcache::lookup ("k0", build); // a hit changes nothing
    EXPECT_EQ (textcache::size(), 6001u);
    textcache::lookup ("newest", build);
    EXPECT_EQ (textcache::size(), 1u);
}
} // namespace kelv
