#include "WidgetTestSupport.h"

#include "model/edit/PatternOps.h"
#include "ui/prefs/ColourText.h"
#include "ui/widgets/ColourPicker.h"

#include <gtest/gtest.h>

namespace kelv::ui
{
namespace
{
    juce::Slider& sliderNamed (ColourPicker& picker, const juce::String& name)
    {
        for (auto* s : test::descendantsOf<juce::Slider> (picker))
            if (s->getName() == name)
                return *s;
        throw std::runtime_error ("no slider");
    }

    juce::TextEditor& hexField (ColourPicker& picker) { return *test::descendantsOf<juce::TextEditor> (picker).front(); }

    void typeHex (ColourPicker& picker, const juce::String& text)
    {
        hexField (picker).setText (text, false);
        hexField (picker).onReturnKey();
    }

    struct Changes
    {
        std::vector<juce::Colour> seen;
        void attach (ColourPicker& p)
        {
            p.onChange = [this] (juce::Colour c) { seen.push_back (c); };
        }
    };
} // namespace

TEST (ColourText, HexTextsBothWays)
{
    EXPECT_EQ (colourToHex (0x80aabbcc), "#AABBCC");
    EXPECT_EQ (colourToHex (0), "#000000");

    const std::vector<std::pair<const char*, std::optional<juce::uint32>>> cases = {
        { "#abc", 0xffaabbcc }, { " 0xAABBCC ", 0xffaabbcc }, { "#80ff0000", 0xffff0000 }, { "d94a4f", 0xffd94a4f },
        { "#12345", std::nullopt }, { "#ggg", std::nullopt }, { "", std::nullopt }, { "# a b c", 0xffaabbcc },
        { "0X123", 0xff112233 }, { "##abc", std::nullopt },
    };
    for (auto [text, expected] : cases)
    {
        juce::uint32 argb = 7;
        EXPECT_EQ (parseHexColour (text, argb), expected.has_value()) << text;
        EXPECT_EQ (argb, expected.value_or (7)) << text;
    }
}

TEST (ColourText, ContrastingTextPicksTheReadableInk)
{
    EXPECT_EQ (contrastingTextColour (0xffffffff), juce::Colour (0xff111214));
    EXPECT_EQ (contrastingTextColour (0xff000000), juce::Colours::white);
    EXPECT_EQ (contrastingTextColour (0xffd9b23c), juce::Colour (0xff111214)); // yellow
    EXPECT_EQ (contrastingTextColour (0xff3d8fd1), juce::Colours::white);       // blue
}

TEST (ColourPicker, GreyKeepsTheHue)
{
    ColourPicker fresh (juce::Colour (0xff808080), false);
    EXPECT_EQ (fresh.getHue(), 0.0f);
    EXPECT_EQ (fresh.getSaturation(), 0.0f);
    EXPECT_EQ (fresh.getBeforeColour(), juce::Colour (0xff808080));

    ColourPicker picker (juce::Colours::red, false);
    picker.setColour (juce::Colour::fromHSV (0.3f, 0.8f, 0.9f, 1.0f), false);
    const float hue = picker.getHue();
    picker.setColour (juce::Colour (0xff404040), false);
    EXPECT_EQ (picker.getHue(), hue);
    EXPECT_EQ (picker.getSaturation(), 0.0f);

    Changes changes;
    changes.attach (picker);
    sliderNamed (picker, "Saturation").setValue (80.0, juce::sendNotificationSync);
    ASSERT_EQ (changes.seen.size(), 1u);
    EXPECT_NEAR (changes.seen[0].getHue(), hue, 0.01f);
    EXPECT_NEAR (changes.seen[0].getSaturation(), 0.8f, 0.01f);

    // a typed grey keeps the hue too
    typeHex (picker, "#777777");
    EXPECT_EQ (picker.getHue(), hue);
}

TEST (ColourPicker, SlidersFollowAndQuantise)
{
    ColourPicker picker (juce::Colours::red, true);
    picker.setColour (juce::Colour::fromHSV (0.9995f, 1.0f, 1.0f, 1.0f), false);
    EXPECT_EQ (sliderNamed (picker, "Hue").getValue(), 0.0);
    EXPECT_EQ (sliderNamed (picker, "Brightness").getValue(), 100.0);

    Changes changes;
    changes.attach (picker);
    sliderNamed (picker, "Hue").setValue (120.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (picker.getHue(), 120.0f / 360.0f);
    EXPECT_EQ (hexField (picker).getText(), "#00FF00");
    ASSERT_EQ (changes.seen.size(), 1u);

    // programmatic changes notify only when asked
    picker.setColour (juce::Colours::blue, false);
    EXPECT_EQ (changes.seen.size(), 1u);
    EXPECT_EQ (sliderNamed (picker, "Hue").getValue(), 240.0);
    picker.setColour (juce::Colours::blue, true);
    EXPECT_EQ (changes.seen.size(), 2u);
}

TEST (ColourPicker, HexFieldAppliesOrRestores)
{
    ColourPicker picker (juce::Colours::red, false);
    Changes changes;
    changes.attach (picker);

    typeHex (picker, "#abc");
    EXPECT_EQ (picker.getColour(), juce::Colour (0xffaabbcc));
    EXPECT_EQ (hexField (picker).getText(), "#AABBCC");
    EXPECT_EQ (changes.seen.size(), 1u);

    typeHex (picker, "#80ff0000");
    EXPECT_EQ (picker.getColour(), juce::Colour (0xffff0000));
    EXPECT_EQ (changes.seen.size(), 2u);

    typeHex (picker, "#12345");
    EXPECT_EQ (hexField (picker).getText(), "#FF0000");
    EXPECT_EQ (changes.seen.size(), 2u);
    EXPECT_EQ (picker.getColour(), juce::Colour (0xffff0000));
}

TEST (ColourPicker, LayoutAtBothSizes)
{
    struct Case
    {
        bool compact;
        juce::Rectangle<int> wheel, strip, swatch, hueRow, hexField;
    };
    const Case cases[] = {
        { false, { 0, 4, 168, 168 }, { 176, 4, 16, 168 }, { 204, 2, 156, 24 }, { 274, 36, 86, 28 }, { 274, 125, 86, 26 } },
        { true, { 0, 5, 140, 140 }, { 148, 5, 16, 140 }, { 176, 2, 184, 20 }, { 246, 28, 114, 24 }, { 246, 105, 100, 22 } },
    };
    for (const auto& c : cases)
    {
        ColourPicker picker (juce::Colours::red, c.compact);
        EXPECT_EQ (picker.getHeight(), c.compact ? 150 : 176);
        EXPECT_EQ (picker.getChildComponent (0)->getBounds(), c.wheel);
        EXPECT_EQ (picker.getChildComponent (1)->getBounds(), c.strip);
        EXPECT_EQ (picker.getSwatchArea(), c.swatch);
        EXPECT_EQ (sliderNamed (picker, "Hue").getBounds(), c.hueRow);
        EXPECT_EQ (hexField (picker).getBounds(), c.hexField);
        EXPECT_EQ (sliderNamed (picker, "Brightness").getY(), c.hueRow.getY() + 2 * c.hueRow.getHeight());
    }
}

TEST (ColourPicker, WheelAndStripMice)
{
    ColourPicker picker (juce::Colours::red, false);
    auto* wheel = dynamic_cast<ColourPicker::Wheel*> (picker.getChildComponent (0));
    auto* strip = dynamic_cast<ColourPicker::Strip*> (picker.getChildComponent (1));
    ASSERT_NE (wheel, nullptr);
    ASSERT_NE (strip, nullptr);

    Changes changes;
    changes.attach (picker);
    wheel->mouseDown (test::mouseAt (*wheel, { 84.0f, 84.0f - 41.5f }));
    EXPECT_FLOAT_EQ (picker.getHue(), 0.25f); // straight up
    EXPECT_FLOAT_EQ (picker.getSaturation(), 0.5f);
    wheel->mouseDrag (test::mouseAt (*wheel, { 300.0f, 84.0f }));
    EXPECT_FLOAT_EQ (picker.getHue(), 0.0f);
    EXPECT_FLOAT_EQ (picker.getSaturation(), 1.0f);
    EXPECT_EQ (changes.seen.size(), 2u);
    EXPECT_EQ (picker.getBrightness(), 1.0f);

    strip->mouseDown (test::mouseAt (*strip, { 8.0f, 2.0f + 82.0f }));
    EXPECT_FLOAT_EQ (picker.getBrightness(), 0.5f);
    strip->mouseDrag (test::mouseAt (*strip, { 8.0f, 500.0f }));
    EXPECT_EQ (picker.getBrightness(), 0.0f);
    EXPECT_FLOAT_EQ (picker.getSaturation(), 1.0f);
}

TEST (ColourPicker, DiscIsCachedAndPaintsItsColours)
{
    ColourPicker picker (juce::Colours::red, false);
    auto* wheel = dynamic_cast<ColourPicker::Wheel*> (picker.getChildComponent (0));

    const auto image = test::paintToImage (*wheel);
    EXPECT_EQ (wheel->renderCount(), 1);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    const auto centre = image.getPixelAt (84, 84);
    EXPECT_GT (centre.getRed(), 240); // white at the centre
    EXPECT_GT (centre.getBlue(), 240);
    const auto up = image.getPixelAt (84, 10); // a quarter turn: hue 0.25, yellow-green
    EXPECT_GT (up.getGreen(), 200);
    EXPECT_LT (up.getBlue(), 80);

    picker.setColour (juce::Colour::fromHSV (0.6f, 0.5f, 1.0f, 1.0f), false);
    test::paintToImage (*wheel);
    EXPECT_EQ (wheel->renderCount(), 1); // hue and saturation only move the marker
    picker.setColour (juce::Colour::fromHSV (0.6f, 0.5f, 0.4f, 1.0f), false);
    test::paintToImage (*wheel);
    EXPECT_EQ (wheel->renderCount(), 2);

    auto full = test::paintToImage (picker);
    test::saveShot (full, "colour-picker");
    const auto swatch = picker.getSwatchArea();
    EXPECT_EQ (full.getPixelAt (swatch.getX() + 3, swatch.getCentreY()), juce::Colours::red); // before
    EXPECT_EQ (full.getPixelAt (swatch.getRight() - 3, swatch.getCentreY()), picker.getColour());

    wheel->setSize (4, 4);
    const auto tiny = test::paintToImage (*wheel);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ (tiny.getPixelAt (x, y).getAlpha(), 0);
    EXPECT_EQ (wheel->renderCount(), 2);

}

TEST (ColourPickerPopup, EndsOnceAndCommitsWhenClosedElsewhere)
{
    std::vector<juce::Colour> commits;
    int cancels = 0;
    auto make = [&] {
        return makeColourPickerPopup ("Custom color", juce::Colours::blue, nullptr,
                                      [&] (juce::Colour c) { commits.push_back (c); }, [&] { ++cancels; });
    };

    {
        auto popup = make();
        EXPECT_EQ (popup->getWidth(), 384);
        auto buttons = test::descendantsOf<juce::TextButton> (*popup);
        ASSERT_EQ (buttons.size(), 2u);
        EXPECT_EQ (buttons[0]->getBounds(), juce::Rectangle<int> (184, 224, 90, 28));
        EXPECT_EQ (buttons[1]->getBounds(), juce::Rectangle<int> (282, 224, 90, 28));
        EXPECT_EQ (test::descendantsOf<ColourPicker> (*popup).front()->getBounds(), juce::Rectangle<int> (12, 38, 360, 176));

        buttons[1]->onClick();
        EXPECT_TRUE (popup->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    }
    EXPECT_EQ (cancels, 1);
    EXPECT_TRUE (commits.empty());

    {
        auto popup = make();
        EXPECT_TRUE (popup->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        EXPECT_TRUE (popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (popup->keyPressed (juce::KeyPress ('a')));
    }
    ASSERT_EQ (commits.size(), 1u);
    EXPECT_EQ (cancels, 1);

    {
        auto popup = make(); // closed by clicking elsewhere: the colour shown is kept
        test::descendantsOf<ColourPicker> (*popup).front()->setColour (juce::Colours::green, true);
    }
    ASSERT_EQ (commits.size(), 2u);
    EXPECT_EQ (commits[1], juce::Colour (juce::Colours::green.getARGB()));

    {
        auto popup = make();
        popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    }
    EXPECT_EQ (cancels, 2);
    EXPECT_EQ (commits.size(), 2u);
}

TEST (ColourMenu, TicksAndPicks)
{
    std::vector<unsigned> picked;
    const auto pick = [&] (unsigned c) { picked.push_back (c); };

    const auto ticks = [&] (unsigned current) {
        std::vector<juce::String> ticked;
        for (auto& item : test::itemsOf (colourMenu (current, pick, {})))
            if (item.isTicked)
                ticked.push_back (item.text);
        return ticked;
    };

    EXPECT_EQ (ticks (0), std::vector<juce::String> { "Default" });
    EXPECT_EQ (ticks (0xff3d8fd1), std::vector<juce::String> { "#3D8FD1" });
    EXPECT_EQ (ticks (0xff123456), std::vector<juce::String> { "Custom color..." });
    EXPECT_EQ (ticks (0x803d8fd1), std::vector<juce::String> { "Custom color..." }); // all 32 bits must match

    const auto items = test::itemsOf (colourMenu (0, pick, {}));
    ASSERT_EQ (items.size(), 16u);
    EXPECT_TRUE (items[1].isSeparator);
    EXPECT_TRUE (items[14].isSeparator);
    for (int i = 0; i < numColourChoices; ++i)
    {
        const auto& item = items[(size_t) i + 2];
        EXPECT_EQ (item.text, juce::String (colourToHex (colourChoices()[i])));
        auto* drawable = dynamic_cast<juce::DrawableImage*> (item.image.get());
        ASSERT_NE (drawable, nullptr);
        EXPECT_EQ (drawable->getImage().getWidth(), 16);
        EXPECT_EQ (drawable->getImage().getPixelAt (8, 8), juce::Colour (colourChoices()[i]));
        item.action();
    }
    items[0].action();
    ASSERT_EQ (picked.size(), 13u);
    EXPECT_EQ (picked[0], colourChoices()[0]);
    EXPECT_EQ (picked.back(), 0u);
}
} // namespace kelv::ui
