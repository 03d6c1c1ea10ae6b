#include "WidgetTestSupport.h"

#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/Knob.h"

#include <gtest/gtest.h>

namespace kelv::ctlui
{
using test::mouseAt;
using M = juce::ModifierKeys;

namespace
{
    struct KnobFixture : ::testing::Test
    {
        double value = 0.3;
        std::vector<double> set;

        std::unique_ptr<Knob> make (ui::ValueSpec spec)
        {
            auto knob = std::make_unique<Knob> (nullptr, std::move (spec), [this] { return value; },
                                                [this] (double v) {
                                                    set.push_back (v);
                                                    value = v;
                                                });
            knob->setSize (40, 60);
            return knob;
        }

        void SetUp() override { ui::lastScrollTime = -1.0e12; }
    };
} // namespace

TEST (KnobLayout, BandsOfA40By60Knob)
{
    const auto layout = Knob::layoutFor ({ 0.0f, 0.0f, 40.0f, 60.0f });
    EXPECT_EQ (layout.captionBand, juce::Rectangle<float> (0.0f, 46.0f, 40.0f, 14.0f));
    EXPECT_EQ (layout.valueBand, juce::Rectangle<float> (0.0f, 33.0f, 40.0f, 13.0f));
    EXPECT_EQ (layout.diameter, 29.0f);
    EXPECT_EQ (layout.knobSquare, juce::Rectangle<float> (5.5f, 2.0f, 29.0f, 29.0f));
}

TEST_F (KnobFixture, ResetsByMiddleAltAndDoubleClick)
{
    auto spec = ui::percentSpec ("Pulse width", 0.5);
    auto knob = make (spec);

    knob->mouseDown (mouseAt (*knob, { 20, 20 }, M (M::middleButtonModifier)));
    EXPECT_EQ (value, 0.5);
    value = 0.1;
    knob->mouseDown (mouseAt (*knob, { 20, 20 }, M (M::leftButtonModifier | M::altModifier)));
    EXPECT_EQ (value, 0.5);
    value = 0.1;
    knob->mouseDoubleClick (mouseAt (*knob, { 20, 20 }, M (M::leftButtonModifier), 2));
    EXPECT_EQ (value, 0.5);

    // Ctrl+Alt+left starts a (fine) drag instead
    value = 0.1;
    set.clear();
    knob->mouseDown (mouseAt (*knob, { 20, 20 }, M (M::leftButtonModifier | M::altModifier | M::ctrlModifier)));
    EXPECT_TRUE (set.empty());
    knob->mouseDrag (mouseAt (*knob, { 20, -55 }, M (M::leftButtonModifier | M::altModifier | M::ctrlModifier)));
    EXPECT_NEAR (value, 0.15, 1e-9);
}

TEST_F (KnobFixture, DragFollowsTheModelAndReportsTouches)
{
    std::vector<AutomationTarget> touched;
    ui::touchedTargetHook = [&] (const AutomationTarget& t) { touched.push_back (t); };

    auto spec = ui::percentSpec ("Level", 0.0);
    spec.target = AutomationTarget { AutomationTarget::channelParam, 2, 0, 5 };
    auto knob = make (spec);

    knob->mouseDrag (mouseAt (*knob, { 20, 0 }, M (M::leftButtonModifier)));
    EXPECT_TRUE (set.empty()); // no drag was begun

    knob->mouseDown (mouseAt (*knob, { 20, 30 }, M (M::leftButtonModifier)));
    knob->mouseDrag (mouseAt (*knob, { 20, 0 }, M (M::leftButtonModifier)));
    EXPECT_NEAR (value, 0.5, 1e-9);
    knob->mouseDrag (mouseAt (*knob, { 20, -300 }, M (M::leftButtonModifier)));
    EXPECT_EQ (value, 1.0);
    EXPECT_EQ (touched.size(), 2u);

    knob->mouseUp (mouseAt (*knob, { 20, -300 }, M()));
    set.clear();
    knob->mouseDrag (mouseAt (*knob, { 20, 50 }, M (M::leftButtonModifier)));
    EXPECT_TRUE (set.empty());

    ui::touchedTargetHook = nullptr;
}

TEST_F (KnobFixture, WheelStepsUnlessAViewJustScrolled)
{
    auto knob = make (ui::percentSpec ("Level", 0.0));
    knob->mouseWheelMove (mouseAt (*knob, { 20, 20 }), test::wheel (0.0f, 0.234375f));
    EXPECT_NEAR (value, 0.32, 1e-12);

    ui::noteScroll();
    knob->mouseWheelMove (mouseAt (*knob, { 20, 20 }), test::wheel (0.0f, 0.234375f));
    EXPECT_NEAR (value, 0.32, 1e-12);
}

TEST_F (KnobFixture, HintNamesTheRecordWhileTheCaptionShowsTheLabel)
{
    auto spec = ui::percentSpec ("Pulse width", 0.5);
    spec.target = AutomationTarget { AutomationTarget::channelParam, 0, 0, 1 };
    auto knob = make (spec);
    knob->label = "Pulse";

    const auto hint = ui::hintAt (knob.get(), { 20, 20 });
    EXPECT_EQ (hint.text, "Pulse width");
    EXPECT_TRUE (hint.value.isEmpty());
    EXPECT_TRUE (hint.hasMenu);
    EXPECT_TRUE (hint.automatable);

    auto plain = make (ui::percentSpec ("Mix", 0.5));
    EXPECT_FALSE (ui::hintAt (plain.get(), { 20, 20 }).automatable);
}

TEST_F (KnobFixture, PaintsArcForTheValue)
{
    auto knob = make (ui::percentSpec ("Level", 0.0));
    knob->setSize (80, 100);
    // the arc's top (value above the half) lies at the square's top centre
    const auto layout = Knob::layoutFor (knob->getLocalBounds().toFloat());
    const int topX = (int) layout.knobSquare.getCentreX();
    const int topY = (int) (layout.knobSquare.getY() + 1.5f);

    value = 0.0;
    auto empty = test::paintToImage (*knob);
    EXPECT_EQ (empty.getPixelAt (topX, topY), theme::controlOn);

    value = 0.75;
    auto full = test::paintToImage (*knob);
    test::saveShot (full, "knob");
    EXPECT_EQ (full.getPixelAt (topX, topY), theme::valueLight);

    // the value text band holds light text pixels
    bool textFound = false;
    for (int x = 0; x < knob->getWidth(); ++x)
        for (int y = (int) layout.valueBand.getY(); y < (int) layout.valueBand.getBottom(); ++y)
            textFound = textFound || full.getPixelAt (x, y).getBrightness() > 0.5f;
    EXPECT_TRUE (textFound);
}

TEST_F (KnobFixture, EmptyRangeDrawsAllOrNothing)
{
    ui::ValueSpec spec;
    spec.min = spec.max = 2.0;
    auto knob = make (spec);
    knob->setSize (80, 100);
    const auto layout = Knob::layoutFor (knob->getLocalBounds().toFloat());
    // lower right end of the arc (135 degrees)
    const auto centre = layout.knobSquare.getCentre();
    const float r = layout.diameter / 2.0f - 1.5f;
    const int ex = (int) (centre.x + r * std::sin (juce::degreesToRadians (130.0f)));
    const int ey = (int) (centre.y - r * std::cos (juce::degreesToRadians (130.0f)));

    value = 2.0001;
    EXPECT_EQ (test::paintToImage (*knob).getPixelAt (ex, ey), theme::valueLight);
    value = 2.0;
    EXPECT_EQ (test::paintToImage (*knob).getPixelAt (ex, ey), theme::controlOn);
}
} // namespace kelv::ctlui
