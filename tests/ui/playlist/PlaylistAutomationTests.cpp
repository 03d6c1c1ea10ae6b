#include "PlaylistFixture.h"
#include "ui/automation/AutomationValueText.h"

#include <gtest/gtest.h>

namespace kelv
{
using namespace playlisttest;

namespace
{
struct AutomationFixture : public PlaylistFixture
{
    AutomationFixture()
    {
        engine.edit (
            [] (Song& s) {
                Automation vol;
                vol.name = "Vol";
                vol.points = { { 0, 0.0f, 0.0f }, { 1920, 1.0f, 0.0f }, { 3840, 0.5f, 0.0f } };
                s.automations = { vol };
                Clip c = patternClip (0, 5, 0, bar);
                c.kind = Clip::automationClip;
                c.automation = 0;
                s.playlist.push_back (c);
            },
            false);
        clip = (int) song().playlist.size() - 1;
    }

    const std::vector<AutomationPoint>& points() const { return song().automations[0].points; }
    juce::Rectangle<float> area() const { return playlist->automationArea (song().playlist[(size_t) clip]); }
    int yFor (float value) const { return (int) std::lround (area().getBottom() - value * area().getHeight()); }
    juce::Point<int> pointPos (int i) const { return { (int) playlist->tickToX ((double) points()[(size_t) i].tick), yFor (points()[(size_t) i].value) }; }

    int clip = -1;
};
} // namespace

TEST_F (AutomationFixture, RightClickAddsAPointThatFollowsTheDrag)
{
    ASSERT_TRUE (playlist->canEditAutomation (clip));
    const int steps = engine.currentHistoryStep();
    // Added at beat 1 (snapped down), then dragged towards beat 3 but held by the next point.
    gesture ({ barX (0.3), yFor (0.25f) }, { barX (0.75), yFor (0.75f) }, right);
    ASSERT_EQ (points().size(), 4u);
    EXPECT_EQ (points()[1].tick, 1920);
    EXPECT_NEAR (points()[1].value, 0.75f, 0.05f);
    EXPECT_EQ (engine.currentHistoryStep(), steps + 1);

    // The first point stops at automation tick 0 when dragged left.
    gesture (pointPos (0), { barX (0.0) - 40, yFor (0.5f) }, left);
    EXPECT_EQ (points()[0].tick, 0);
    EXPECT_NEAR (points()[0].value, 0.5f, 0.05f);
}

TEST_F (AutomationFixture, SegmentsBendAndStraighten)
{
    const auto handle = playlist->tensionHandlePos (clip, 0).roundToInt();
    ASSERT_EQ (playlist->tensionHandleAt (clip, handle), 0);
    // A rising segment gains tension when dragged down, never past 1.
    gesture (handle, handle + juce::Point<int> (0, 10), left);
    EXPECT_GT (points()[0].tension, 0.0f);
    gesture (handle, handle + juce::Point<int> (0, 400), left);
    EXPECT_FLOAT_EQ (points()[0].tension, 1.0f);

    const auto bent = playlist->tensionHandlePos (clip, 0).roundToInt();
    gesture (bent, bent, right, 0);
    EXPECT_FLOAT_EQ (points()[0].tension, 0.0f);
}

TEST_F (AutomationFixture, PointMenuItems)
{
    auto menu = playlist->buildAutomationPointMenu (clip, 2);
    EXPECT_EQ (menuTexts (menu)[0], "50.0%");
    EXPECT_FALSE (menuItemAt (menu, { "Straight segment (reset the curve)" })->isEnabled);
    ASSERT_TRUE (chooseMenuItem (menu, { "Copy value" }));
    ASSERT_TRUE (chooseMenuItem (playlist->buildAutomationPointMenu (clip, 0), { "Paste value" }));
    EXPECT_FLOAT_EQ (points()[0].value, 0.5f);
    ASSERT_TRUE (chooseMenuItem (playlist->buildAutomationPointMenu (clip, 0), { "Delete" }));
    ASSERT_TRUE (chooseMenuItem (playlist->buildAutomationPointMenu (clip, 0), { "Delete" }));
    EXPECT_EQ (points().size(), 1u);
    EXPECT_FALSE (menuItemAt (playlist->buildAutomationPointMenu (clip, 0), { "Delete" })->isEnabled);
    EXPECT_EQ (playlist->buildAutomationPointMenu (clip, 5).getNumItems(), 0);
}

TEST_F (AutomationFixture, TempoPointsReadInBpmAndPasteWaitsForACopy)
{
    copiedAutomationValue() = -1.0f;
    engine.edit ([] (Song& s) { s.automations[0].target = { AutomationTarget::tempo }; }, false);
    EXPECT_EQ (menuTexts (playlist->buildAutomationPointMenu (clip, 2))[0], "266.00 BPM");
    EXPECT_FALSE (menuItemAt (playlist->buildAutomationPointMenu (clip, 1), { "Paste value" })->isEnabled);
    ASSERT_TRUE (chooseMenuItem (playlist->buildAutomationPointMenu (clip, 0), { "Copy value" })); // a value of 0
    EXPECT_EQ (copiedAutomationValue(), 0.0f);
    ASSERT_TRUE (chooseMenuItem (playlist->buildAutomationPointMenu (clip, 1), { "Paste value" }));
    EXPECT_EQ (points()[1].value, 0.0f);
}
} // namespace kelv
