#include "ui/workspace/ToolWindow.h"
#include "../widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct Panel final : juce::Component
{
    explicit Panel (bool* gone) : deleted (gone) { setSize (200, 100); }
    ~Panel() override
    {
        if (deleted != nullptr)
            *deleted = true;
    }
    bool* deleted;
};
} // namespace

TEST (ScreenToolWindows, OpenReplaceFindCloseAndCloseAll)
{
    KELV_NEEDS_DISPLAY();
    closeAllToolWindows();
    bool firstGone = false, secondGone = false;
    auto* first = openToolWindow (std::make_unique<Panel> (&firstGone), "First", "tool");
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (findToolWindow ("tool"), first);
    EXPECT_TRUE (first->isVisible());
    EXPECT_EQ (first->getContentComponent()->getWidth(), 200);

    // Opening the key again destroys the old window and its panel before the new one exists.
    auto* second = openToolWindow (std::make_unique<Panel> (&secondGone), "Second", "tool");
    EXPECT_TRUE (firstGone);
    EXPECT_EQ (findToolWindow ("tool"), second);
    EXPECT_EQ (toolWindowCount(), 1);

    // Empty keys replace nothing.
    openToolWindow (std::make_unique<Panel> (nullptr), "A", {});
    openToolWindow (std::make_unique<Panel> (nullptr), "B", {});
    EXPECT_EQ (toolWindowCount(), 3);

    // Closing hides at once and deletes later; a closing window is not found and not replaced.
    closeToolWindowOf (second); // the window itself: nothing
    EXPECT_EQ (findToolWindow ("tool"), second);
    closeToolWindowOf (second->getContentComponent());
    EXPECT_EQ (findToolWindow ("tool"), nullptr);
    EXPECT_FALSE (secondGone);
    bool thirdGone = false;
    openToolWindow (std::make_unique<Panel> (&thirdGone), "Third", "tool");
    EXPECT_FALSE (secondGone);
    EXPECT_EQ (toolWindowCount(), 4);
    second->closeSoon(); // twice: the second deferred call finds it gone
    test::pumpMessages();
    EXPECT_TRUE (secondGone);
    EXPECT_EQ (toolWindowCount(), 3);

    // Escape closes.
    auto* escaped = findToolWindow ("tool");
    ASSERT_NE (escaped, nullptr);
    EXPECT_TRUE (escaped->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (escaped->keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (findToolWindow ("tool"), nullptr);

    closeAllToolWindows();
    EXPECT_TRUE (thirdGone);
    EXPECT_EQ (toolWindowCount(), 0);
    test::pumpMessages();
    closeAllToolWindows();
}

TEST (ScreenToolWindows, PanelLargerThanTheDisplayScrolls)
{
    KELV_NEEDS_DISPLAY();
    auto big = std::make_unique<Panel> (nullptr);
    big->setSize (5000, 5000);
    auto* window = openToolWindow (std::move (big), "Big", "big");
    EXPECT_NE (dynamic_cast<juce::Viewport*> (window->getContentComponent()), nullptr);
    EXPECT_LT (window->getWidth(), 5000);
    closeAllToolWindows();
}
