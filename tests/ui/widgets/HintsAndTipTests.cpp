#include "WidgetTestSupport.h"

#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/Knob.h"
#include "ui/widgets/MenuHeader.h"
#include "ui/widgets/SliderContract.h"
#include "ui/widgets/ValueInteraction.h"
#include "ui/widgets/ValueTip.h"

#include <gtest/gtest.h>

namespace kelv::ui
{
using test::mouseAt;

namespace
{
    struct Source final : juce::Component, HintSource
    {
        Hint getHint (juce::Point<int> p) override
        {
            asked.push_back (p);
            return p.x < 50 ? Hint { "Left half", "", false, true } : Hint {};
        }
        std::vector<juce::Point<int>> asked;
    };

    struct TooltipBox final : juce::Component, juce::SettableTooltipClient
    {
    };
} // namespace

TEST (HintSearch, SliderWithoutNameGivesKnobAndItsValue)
{
    juce::Slider slider;
    slider.setRange (0.0, 10.0, 0.1);
    slider.setValue (2.5);
    const auto hint = hintAt (&slider, { 1, 1 });
    EXPECT_EQ (hint.text, "Knob");
    EXPECT_EQ (hint.value, slider.getTextFromValue (2.5));
    EXPECT_TRUE (hint.hasMenu);
    EXPECT_FALSE (hint.automatable);

    setControlHint (slider, "Cutoff", false, true);
    const auto named = hintAt (&slider, { 1, 1 });
    EXPECT_EQ (named.text, "Cutoff");
    EXPECT_TRUE (named.hasMenu); // sliders always have the value menu
    EXPECT_TRUE (named.automatable);
}

TEST (HintSearch, SourcesPropertiesTooltipsAndParents)
{
    Source source;
    source.setSize (100, 100);
    TooltipBox child;
    source.addAndMakeVisible (child);
    child.setBounds (60, 10, 30, 30);

    // the source answers for its left half only; elsewhere the search goes on upwards and ends empty
    EXPECT_EQ (hintAt (&source, { 10, 10 }).text, "Left half");
    EXPECT_TRUE (hintAt (&source, { 70, 10 }).isEmpty());

    // a child without anything to say hands over to its parent in the parent's coordinates
    const auto viaChild = hintAt (&child, { 5, 5 });
    EXPECT_TRUE (viaChild.isEmpty());
    EXPECT_EQ (source.asked.back(), juce::Point<int> (65, 15));

    child.setTooltip ("First line\nSecond line");
    const auto tip = hintAt (&child, { 5, 5 });
    EXPECT_EQ (tip.text, "First line   Second line");
    EXPECT_FALSE (tip.hasMenu);

    setControlHint (child, "Mute", true, false);
    const auto prop = hintAt (&child, { 5, 5 });
    EXPECT_EQ (prop.text, "Mute");
    EXPECT_TRUE (prop.value.isEmpty());
    EXPECT_TRUE (prop.hasMenu);

    EXPECT_TRUE (hintAt (nullptr, {}).isEmpty());
}

TEST (HintSearch, ValueHintOfAHandDrawnControl)
{
    auto spec = percentSpec ("Swing", 0.0);
    auto hint = valueHint (spec, 0.5, "drag to change");
    EXPECT_EQ (hint.text, "Swing - drag to change");
    EXPECT_EQ (hint.value, "50%");
    EXPECT_TRUE (hint.hasMenu);
    EXPECT_FALSE (hint.automatable);

    spec.target = AutomationTarget { AutomationTarget::tempo, 0, 0, 0 };
    hint = valueHint (spec, 0.5, {});
    EXPECT_EQ (hint.text, "Swing");
    EXPECT_TRUE (hint.automatable);
}

TEST (ValueTipPlacement, AboveBelowAndInsideTheWindow)
{
    const juce::Rectangle<int> top (0, 0, 400, 300);
    const juce::String text ("0.5");
    const int w = (int) std::ceil (juce::Font (12.0f, juce::Font::bold).getStringWidthFloat (text)) + 22;

    const auto above = ValueTip::placement (top, { 100, 100, 40, 40 }, text);
    EXPECT_EQ (above, juce::Rectangle<int> (120 - w / 2, 75, w, 23));

    const auto below = ValueTip::placement (top, { 100, 26, 40, 40 }, text);
    EXPECT_EQ (below.getY(), 26 + 40 + 3);

    const auto atRight = ValueTip::placement (top, { 390, 100, 20, 20 }, text);
    EXPECT_EQ (atRight.getRight(), 398);
    EXPECT_EQ (atRight.getWidth(), w);
}

TEST (ValueTipPainting, BodyOutlineAndText)
{
    ValueTip tip;
    tip.setSize (60, 23);
    const auto image = test::paintToImage (tip);
    test::saveShot (image, "value-tip", 4);

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // rounded ends leave the corners clear
    const auto body = image.getPixelAt (30, 17);
    EXPECT_NEAR (body.getRed(), 0x22, 6); // the gradient's lower half
    EXPECT_EQ (image.getPixelAt (30, 3).getAlpha(), 255);

    // the outline is the accent colour
    bool accentFound = false;
    for (int x = 12; x < 48; ++x)
        for (int y = 1; y < 3; ++y)
            accentFound = accentFound || image.getPixelAt (x, y).getRed() > 0x90;
    EXPECT_TRUE (accentFound);
}

TEST (ShrinkingText, WidensBeforeShrinking)
{
    const juce::Font font (12.0f);
    const juce::String text ("Resonance amount");
    const float tw = font.getStringWidthFloat (text);
    const juce::Rectangle<float> area (100.0f, 10.0f, 40.0f, 14.0f);
    ASSERT_GT (tw, 42.0f);

    auto [kept, box] = fitShrinkingText (text, area, juce::Justification::centred, font, 9.0f, tw + 10.0f);
    EXPECT_EQ (kept.getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (box.getWidth(), tw + 2.0f);
    EXPECT_FLOAT_EQ (box.getCentreX(), area.getCentreX());
    EXPECT_EQ (box.getHeight(), area.getHeight());

    auto [leftKept, leftBox] = fitShrinkingText (text, area, juce::Justification::centredLeft, font, 9.0f, tw + 10.0f);
    EXPECT_EQ (leftBox.getX(), area.getX());
    auto [rightKept, rightBox] = fitShrinkingText (text, area, juce::Justification::centredRight, font, 9.0f, tw + 10.0f);
    EXPECT_EQ (rightBox.getRight(), area.getRight());

    const float limit = tw - 8.0f;
    auto [shrunk, shrunkBox] = fitShrinkingText (text, area, juce::Justification::centred, font, 9.0f, limit);
    EXPECT_LT (shrunk.getHeight(), 12.0f);
    EXPECT_GE (shrunk.getHeight(), 9.0f);
    EXPECT_EQ (std::fmod (shrunk.getHeight(), 0.5f), 0.0f);
    EXPECT_TRUE (shrunk.getStringWidthFloat (text) <= limit || shrunk.getHeight() == 9.0f);
    // one step larger would not have fitted
    EXPECT_GT (juce::Font (shrunk).withHeight (shrunk.getHeight() + 0.5f).getStringWidthFloat (text), limit);

    auto [floor, floorBox] = fitShrinkingText (text, area, juce::Justification::centred, font, 9.0f, 5.0f);
    EXPECT_EQ (floor.getHeight(), 9.0f);
    EXPECT_EQ (floorBox, area); // the limit is the area itself: no widening
}

TEST (SliderContract, AdoptsPlainSlidersOnly)
{
    juce::Slider plain;
    EXPECT_TRUE (contractApplies (&plain));
    juce::Slider range (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    EXPECT_FALSE (contractApplies (&range));
    juce::Slider buttons (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
    EXPECT_FALSE (contractApplies (&buttons));
    juce::Slider own;
    own.getProperties().set ("kelvOwnContract", true);
    EXPECT_FALSE (contractApplies (&own));
    EXPECT_FALSE (contractApplies (nullptr));

    SliderContract contract;
    plain.setMouseDragSensitivity (300);
    contract.mouseMove (mouseAt (plain, { 2, 2 }));
    EXPECT_TRUE ((bool) plain.getProperties()["kelvContract"]);
    EXPECT_EQ ((int) plain.getProperties()["kelvDragPixels"], 300);
    EXPECT_FALSE (plain.isScrollWheelEnabled());

    contract.mouseMove (mouseAt (range, { 2, 2 }));
    EXPECT_FALSE (range.getProperties().contains ("kelvContract"));
}

TEST (SliderContract, CtrlDragIsTenTimesFinerAndMiddleClickResets)
{
    juce::Component parent;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    parent.addAndMakeVisible (slider);
    slider.setRange (0.0, 1.0);
    slider.setDoubleClickReturnValue (true, 0.25);
    slider.setValue (0.9);
    slider.setMouseDragSensitivity (300);

    SliderContract contract;
    using M = juce::ModifierKeys;
    contract.mouseDown (mouseAt (slider, { 2, 2 }, M (M::leftButtonModifier | M::ctrlModifier)));
    EXPECT_EQ (slider.getMouseDragSensitivity(), 3000);
    contract.mouseDrag (mouseAt (slider, { 2, 2 }, M (M::leftButtonModifier)));
    EXPECT_EQ (slider.getMouseDragSensitivity(), 300);
    contract.mouseDrag (mouseAt (slider, { 2, 2 }, M (M::leftButtonModifier | M::ctrlModifier)));
    EXPECT_EQ (slider.getMouseDragSensitivity(), 3000);
    contract.mouseUp (mouseAt (slider, { 2, 2 }, M()));
    EXPECT_EQ (slider.getMouseDragSensitivity(), 300);

    contract.mouseDown (mouseAt (slider, { 2, 2 }, M (M::middleButtonModifier)));
    EXPECT_EQ (slider.getValue(), 0.25);

    slider.setEnabled (false);
    slider.setValue (0.9);
    contract.mouseDown (mouseAt (slider, { 2, 2 }, M (M::middleButtonModifier)));
    EXPECT_EQ (slider.getValue(), 0.9);
}

TEST (SliderContract, WheelFollowsTheProgramRule)
{
    lastScrollTime = -1.0e12;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.5);

    SliderContract contract;
    contract.mouseWheelMove (mouseAt (slider, { 2, 2 }), test::wheel (0.0f, 0.1f));
    EXPECT_EQ (slider.getValue(), 0.5); // not adopted yet: the slider keeps its own wheel

    contract.mouseMove (mouseAt (slider, { 2, 2 }));
    contract.mouseWheelMove (mouseAt (slider, { 2, 2 }), test::wheel (0.0f, 0.1f));
    EXPECT_NEAR (slider.getValue(), 0.52, 1e-12);
    contract.mouseWheelMove (mouseAt (slider, { 2, 2 }, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)),
                             test::wheel (0.0f, -0.1f));
    EXPECT_NEAR (slider.getValue(), 0.518, 1e-12);

    // a child of the slider (its text box) counts as the slider
    juce::Component inner;
    slider.addAndMakeVisible (inner);
    contract.mouseWheelMove (mouseAt (inner, { 1, 1 }), test::wheel (0.0f, 0.1f));
    EXPECT_NEAR (slider.getValue(), 0.538, 1e-12);
}

TEST (SliderContract, InstallsOnce)
{
    EXPECT_EQ (installedSliderContract(), nullptr);
    installSliderContract();
    auto* first = installedSliderContract();
    ASSERT_NE (first, nullptr);
    installSliderContract();
    EXPECT_EQ (installedSliderContract(), first);
    removeSliderContract();
    EXPECT_EQ (installedSliderContract(), nullptr);
    removeSliderContract();
}

TEST (MenuHeader, DoubleClickRunsTheActionAfterTheMenusClose)
{
    juce::PopupMenu menu;
    int runs = 0;
    addMenuHeader (menu, "Channel", "Kick", 0xff3d8fd1, [&] { ++runs; });
    addMenuHeader (menu, "Channel", "Snare", 0xff3d8fd1, nullptr);
    const auto items = test::itemsOf (menu);
    auto* withAction = dynamic_cast<ItemHeader*> (items[0].customComponent.get());
    auto* without = dynamic_cast<ItemHeader*> (items[1].customComponent.get());

    withAction->mouseDoubleClick (mouseAt (*withAction, { 5, 5 }, test::leftButton(), 2));
    EXPECT_EQ (runs, 0); // not while the menu is still being dismissed
    test::pumpMessages();
    EXPECT_EQ (runs, 1);

    without->mouseDoubleClick (mouseAt (*without, { 5, 5 }, test::leftButton(), 2));
    test::pumpMessages();
    EXPECT_EQ (runs, 1);
    EXPECT_EQ (without->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST (ScreenValueTip, KnobDragShowsTheTipInsideItsWindow)
{
    KELV_NEEDS_DISPLAY();
    juce::Component window;
    window.setBounds (100, 100, 300, 200);
    window.addToDesktop (0);
    window.setVisible (true);

    double value = 0.5;
    ctlui::Knob knob (nullptr, percentSpec ("Level", 0.0), [&] { return value; }, [&] (double v) { value = v; });
    juce::Component holder;
    window.addAndMakeVisible (holder);
    holder.setBounds (50, 60, 200, 120);
    holder.addAndMakeVisible (knob);
    knob.setBounds (20, 40, 40, 60);

    using M = juce::ModifierKeys;
    knob.mouseDown (mouseAt (knob, { 20, 30 }, M (M::leftButtonModifier)));
    knob.mouseDrag (mouseAt (knob, { 20, 15 }, M (M::leftButtonModifier)));
    auto* tip = currentValueTip();
    ASSERT_NE (tip, nullptr);
    EXPECT_EQ (tip->getParentComponent(), &window);
    EXPECT_TRUE (tip->isVisible());
    EXPECT_EQ (tip->getText(), "60%");
    EXPECT_EQ (tip->getBottom(), 60 + 40 - 2); // 2 px above the knob in window coordinates
    EXPECT_EQ (tip->getBounds().getCentreX(), 50 + 20 + 20);
    bool clicks = true, childClicks = true;
    tip->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);

    knob.mouseDrag (mouseAt (knob, { 20, 0 }, M (M::leftButtonModifier)));
    EXPECT_EQ (tip->getText(), "70%");
    knob.mouseUp (mouseAt (knob, { 20, 0 }, M()));
    EXPECT_FALSE (tip->isVisible());

    // at the top of the window the tip goes below the control
    knob.setTopLeftPosition (20, -50);
    flashValueTip (knob, knob.getLocalBounds(), "x");
    EXPECT_EQ (tip->getY(), 60 - 50 + 60 + 3);
    hideValueTip();

    // a control that is not showing gets no tip
    juce::Component loose;
    loose.setSize (10, 10);
    showValueTip (loose, loose.getLocalBounds(), "never");
    EXPECT_EQ (tip->getText(), "x");

    tip->getParentComponent()->removeChildComponent (tip);
}

TEST (ScreenSliderContract, RightClickOpensTheValueMenuUnlessTheSliderHasItsOwn)
{
    KELV_NEEDS_DISPLAY();
    juce::Component window;
    window.setBounds (100, 100, 300, 200);
    window.addToDesktop (0);
    window.setVisible (true);

    juce::Slider plain, own, range (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    setOwnMenu (own);
    for (auto* s : { &plain, &own, &range })
    {
        window.addAndMakeVisible (*s);
        s->setBounds (10, 10, 120, 30);
    }

    ctlui::Knob knob (nullptr, percentSpec ("Level", 0.0), [] { return 0.5; }, [] (double) {});
    window.addAndMakeVisible (knob);
    knob.setBounds (150, 10, 40, 60);

    SliderContract contract;
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const auto menuOpened = [] {
        test::pumpMessages();
        return juce::PopupMenu::dismissAllActiveMenus();
    };

    contract.mouseDown (mouseAt (plain, { 5, 5 }, right));
    EXPECT_TRUE (menuOpened());
    contract.mouseDown (mouseAt (own, { 5, 5 }, right));
    EXPECT_FALSE (menuOpened());
    contract.mouseDown (mouseAt (range, { 5, 5 }, right));
    EXPECT_FALSE (menuOpened());
    knob.mouseDown (mouseAt (knob, { 5, 5 }, right));
    EXPECT_TRUE (menuOpened());
    test::pumpMessages();
}

TEST (MenuHeader, SizeColourAndPainting)
{
    juce::PopupMenu menu;
    addMenuHeader (menu, "Pattern", "Pattern 1", 0, nullptr);
    addMenuHeader (menu, "", "Lead", 0xffffff00, [] {});
    const auto items = test::itemsOf (menu);
    ASSERT_EQ (items.size(), 2u);
    EXPECT_FALSE (items[0].isEnabled);

    auto* pattern = dynamic_cast<ItemHeader*> (items[0].customComponent.get());
    auto* lead = dynamic_cast<ItemHeader*> (items[1].customComponent.get());
    ASSERT_NE (pattern, nullptr);
    ASSERT_NE (lead, nullptr);

    int w = 0, h = 0;
    pattern->getIdealSize (w, h);
    EXPECT_EQ (h, 40);
    EXPECT_EQ (w, 160);
    lead->getIdealSize (w, h);
    EXPECT_EQ (h, 28);

    EXPECT_EQ (pattern->baseColour(), theme::controlDown);
    EXPECT_EQ (pattern->textColour(), theme::text);
    EXPECT_NEAR (lead->baseColour().getBrightness(), 0.72f, 0.01f);
    EXPECT_EQ (lead->textColour(), theme::darkest);
    EXPECT_EQ (lead->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::IBeamCursor));

    pattern->setSize (200, 40);
    const auto image = test::paintToImage (*pattern);
    test::saveShot (image, "menu-header");
    EXPECT_EQ (image.getPixelAt (1, 20).getAlpha(), 0); // outside the rounded body
    const auto fill = image.getPixelAt (100, 36);
    EXPECT_NEAR (fill.getRed(), theme::controlDown.getRed(), 2);
    const auto stripe = image.getPixelAt (6, 20);
    EXPECT_GT (stripe.getBrightness(), fill.getBrightness());
}
} // namespace kelv::ui
