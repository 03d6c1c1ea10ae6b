#include "engine/AudioEngine.h"
#include "ui/theme/Theme.h"
#include "ui/workspace/HistoryPanel.h"
#include "../widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct HistoryFixture : public ::testing::Test
{
    HistoryPanel& panel() { return *dynamic_cast<HistoryPanel*> (holder.get()); }
    void deliver() { panel().changeListenerCallback (&engine); }

    AudioEngine engine { false };
    std::unique_ptr<juce::Component> holder = makeHistoryPanel (engine);
};
} // namespace

TEST_F (HistoryFixture, ListsStepsMarksTheCurrentAndJumps)
{
    EXPECT_EQ (holder->getWidth(), 340);
    EXPECT_EQ (holder->getHeight(), 420);
    ASSERT_EQ (panel().getNumRows(), 1);
    EXPECT_EQ (panel().stepLabels[0], "Start");
    EXPECT_EQ (panel().currentStep, 0);

    for (double bpm : { 100.0, 110.0, 120.0 })
        engine.edit ([bpm] (Song& s) { s.bpm = bpm; }, true);
    deliver();
    EXPECT_EQ (panel().getNumRows(), 4);
    EXPECT_EQ (panel().currentStep, 3);

    engine.undo();
    engine.undo();
    deliver();
    EXPECT_EQ (panel().getNumRows(), 4);
    EXPECT_EQ (panel().currentStep, 1);
    EXPECT_DOUBLE_EQ (engine.getSong().bpm, 100.0);

    panel().listBoxItemClicked (3, test::mouseAt (panel(), {}));
    deliver();
    EXPECT_EQ (panel().currentStep, 3);
    EXPECT_DOUBLE_EQ (engine.getSong().bpm, 120.0);

    panel().listBoxItemClicked (3, test::mouseAt (panel(), {}));
    EXPECT_EQ (engine.currentHistoryStep(), 3);

    // A new edit after undos drops the redo steps.
    panel().listBoxItemClicked (1, test::mouseAt (panel(), {}));
    engine.edit ([] (Song& s) { s.bpm = 90.0; }, true);
    deliver();
    EXPECT_EQ (panel().getNumRows(), 3);
    EXPECT_EQ (panel().currentStep, 2);
}

TEST_F (HistoryFixture, PaintsTheCurrentRowMarkedAndRedoRowsFaint)
{
    for (double bpm : { 100.0, 110.0 })
        engine.edit ([bpm] (Song& s) { s.bpm = bpm; }, true);
    engine.undo();
    deliver();
    juce::Image row (juce::Image::ARGB, 320, 24, true);
    {
        juce::Graphics g (row);
        panel().paintListBoxItem (1, g, 320, 24, false);
    }
    EXPECT_EQ (row.getPixelAt (1, 12).getARGB(), theme::accent.getARGB()); // the mark at the left edge
    juce::Image other (juce::Image::ARGB, 320, 24, true);
    {
        juce::Graphics g (other);
        panel().paintListBoxItem (2, g, 320, 24, false);
    }
    EXPECT_EQ (other.getPixelAt (1, 12).getAlpha(), 0); // not current: no fill

    test::AppLook look;
    panel().resized();
    test::saveShot (holder->createComponentSnapshot (holder->getLocalBounds(), true, 1.0f), "undo-history", 1);
}

TEST_F (HistoryFixture, ClosingUnregistersThePanel)
{
    holder.reset();
    engine.edit ([] (Song& s) { s.bpm = 99.0; }, true);
    engine.sendSynchronousChangeMessage();
    SUCCEED();
}
