#include "tests/support/LargeSong.h"
#include "tests/ui/mainwindow/MainWindowFixture.h"

namespace kelv
{
using Fixture = testing::MainWindowFixture;

namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool instrumentedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool instrumentedBuild = true;
#else
constexpr bool instrumentedBuild = false;
#endif
#else
constexpr bool instrumentedBuild = false;
#endif
} // namespace

TEST_F (Fixture, LargeSongOpensIntoTheWindowInShortMessageThreadSteps)
{
    auto& main = window();
    main.setSize (1920, 1080);
    const auto song = testing::largeSong();
    juce::Image image (juce::Image::RGB, 1920, 1080, false);

    // Each message-thread step of opening, timed; the best of three runs discounts a busy machine.
    double longest = 1e9;
    for (int run = 0; run < 3; ++run)
    {
        auto copy = song;
        double runLongest = 0.0;
        auto timed = [&runLongest] (auto&& step) {
            const double start = juce::Time::getMillisecondCounterHiRes();
            step();
            runLongest = std::max (runLongest, juce::Time::getMillisecondCounterHiRes() - start);
        };
        timed ([&] { engine.setSong (std::move (copy)); });
        timed ([&] { main.changeListenerCallback (&engine); });
        timed ([&] {
            juce::Graphics g (image);
            main.paintEntireComponent (g, true);
        });
        timed ([&] { main.timerCallback(); });
        longest = std::min (longest, runLongest);
    }
    RecordProperty ("longestStallMs", juce::String (longest, 1).toStdString());
    if (! instrumentedBuild)
        EXPECT_LT (longest, 100.0);

    // The window shows the song.
    EXPECT_EQ (main.patternBox.getNumItems(), 50);
    EXPECT_EQ (main.patternSelector.text, "Pattern 1");
    EXPECT_GE (main.channelDeck.getHeight(), 200 * ChannelDeckComponent::rowHeight);
    EXPECT_EQ (main.lastChannelCount, 200);
}
} // namespace kelv
