#include "ui/mainwindow/UiSession.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct Scheduled
{
    int delayMs;
    std::function<void()> call;
};

struct SessionFixture : ::testing::Test
{
    std::vector<Scheduled> scheduled;
    juce::Time previousSeen { -1 };
    int takeChecks = 0;

    uisession::Scheduler scheduler()
    {
        return [this] (int delayMs, std::function<void()> call) { scheduled.push_back ({ delayMs, std::move (call) }); };
    }

    uisession::Checks checks()
    {
        return { [this] (juce::Time t) { previousSeen = t; }, [this] { ++takeChecks; } };
    }

    void runScheduled()
    {
        for (auto& s : scheduled)
            s.call();
        scheduled.clear();
    }

    void TearDown() override { uisession::markerFile().deleteFile(); }
};
} // namespace

TEST_F (SessionFixture, FirstStartWritesTheMarkerAndChecksOnlyTakes)
{
    uisession::markerFile().deleteFile();
    juce::File marker;
    auto lock = uisession::start (marker, checks(), scheduler(), 1234567890123);
    ASSERT_NE (lock, nullptr);
    EXPECT_EQ (marker, uisession::markerFile());
    EXPECT_EQ (marker.loadFileAsString(), "1234567890123");
    ASSERT_EQ (scheduled.size(), 1u);
    EXPECT_EQ (scheduled[0].delayMs, 4000);
    runScheduled();
    EXPECT_EQ (takeChecks, 1);
    EXPECT_EQ (previousSeen, juce::Time (-1));

    uisession::end (lock, marker);
    EXPECT_FALSE (marker.exists()) << "a normal close deletes the marker";
}

TEST_F (SessionFixture, StartAfterACrashReportsTheOldStartTime)
{
    const auto old = uisession::markerFile();
    old.getParentDirectory().createDirectory();
    old.replaceWithText ("  555000\r\n");
    juce::File marker;
    auto lock = uisession::start (marker, checks(), scheduler(), 777000);
    ASSERT_NE (lock, nullptr);
    EXPECT_EQ (marker.loadFileAsString(), "777000") << "the new start time is written at once";
    ASSERT_EQ (scheduled.size(), 2u);
    EXPECT_EQ (scheduled[0].delayMs, 2500);
    EXPECT_EQ (scheduled[1].delayMs, 4000);
    runScheduled();
    EXPECT_EQ (previousSeen.toMilliseconds(), 555000);
    EXPECT_EQ (takeChecks, 1);
}

TEST_F (SessionFixture, MarkerWithoutANumberGivesTimeZero)
{
    for (const char* text : { "garbage", "", "12ab", "-" })
    {
        const auto old = uisession::markerFile();
        old.getParentDirectory().createDirectory();
        old.replaceWithText (text);
        juce::File marker;
        previousSeen = juce::Time (-1);
        auto lock = uisession::start (marker, checks(), scheduler(), 1);
        ASSERT_NE (lock, nullptr);
        runScheduled();
        EXPECT_EQ (previousSeen.toMilliseconds(), 0) << text;
    }
}

TEST_F (SessionFixture, SecondInstanceLeavesTheMarkerAlone)
{
    juce::File firstMarker;
    auto first = uisession::start (firstMarker, checks(), scheduler(), 1000);
    ASSERT_NE (first, nullptr);
    scheduled.clear();

    juce::File secondMarker;
    auto second = uisession::start (secondMarker, checks(), scheduler(), 2000);
    EXPECT_EQ (second, nullptr);
    EXPECT_EQ (secondMarker, juce::File());
    EXPECT_TRUE (scheduled.empty()) << "a second instance runs neither check";
    EXPECT_EQ (firstMarker.loadFileAsString(), "1000");
    uisession::end (second, secondMarker);
    EXPECT_TRUE (firstMarker.exists());

    uisession::end (first, firstMarker);
    first.reset();
    EXPECT_FALSE (firstMarker.exists());
    auto third = uisession::start (secondMarker, checks(), scheduler(), 3000);
    EXPECT_NE (third, nullptr) << "the lock is free once its holder is gone";
}
