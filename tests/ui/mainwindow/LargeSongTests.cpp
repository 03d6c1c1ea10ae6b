#include "tests/support/LargeSong.h"
#include "tests/ui/mainwindow/MainWindowFixture.h"

namespace kelv
{
using Fixture = testing::MainWindowFixture;

TEST_F (Fixture, LargeSongOpensIntoTheWindow)
{
    auto& main = window();
    main.setSize (1920, 1080);
    const auto song = testing::largeSong();
    juce::Image image (juce::Image::RGB, 1920, 1080, false);

    // The longest message-thread step of opening is measured by the main-window benchmark; a
    // test on a shared machine can only check that every step runs and leaves the window right.
    auto copy = song;
    engine.setSong (std::move (copy));
    main.changeListenerCallback (&engine);
    {
        juce::Graphics g (image);
        main.paintEntireComponent (g, true);
    }
    main.timerCallback();

    // The window shows the song.
    EXPECT_EQ (main.patternBox.getNumItems(), 50);
    EXPECT_EQ (main.patternSelector.text, "Pattern 1");
    EXPECT_GE (main.channelDeck.getHeight(), 200 * ChannelDeckComponent::rowHeight);
    EXPECT_EQ (main.lastChannelCount, 200);
}
} // namespace kelv
