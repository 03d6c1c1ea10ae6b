#include "PlaylistFixture.h"

#include "ui/hints/HintBar.h"

#include <gtest/gtest.h>

namespace kelv
{
using namespace playlisttest;

namespace
{
constexpr int stepSnapId = 10; // "1/4 beat (step)", 240 ticks
} // namespace

TEST_F (PlaylistFixture, ActionZoomsKeepTheirLimits)
{
    EXPECT_FALSE (playlist->runAction ("playlist.noSuchThing"));
    EXPECT_FALSE (playlist->runAction ("playlist.zoom4"));

    struct Case
    {
        const char* id;
        double from, expected;
    };
    for (const auto& c : { Case { "playlist.zoomIn", 200.0 / 960.0, 200.0 / 960.0 }, Case { "playlist.zoomOut", 1.0 / 960.0, 1.0 / 960.0 },
                           Case { "playlist.zoomIn", 0.1, 0.125 }, Case { "playlist.zoomOut", 0.1, 0.08 } })
    {
        playlist->setPixelsPerTick (c.from);
        playlist->setViewBars (c.from * bar, 2, 0);
        playlist->setPixelsPerTick (c.from);
        const double middleTick = playlist->xToTick (PlaylistComponent::headerWidth + playlist->lanesWidth() / 2);
        ASSERT_TRUE (playlist->runAction (c.id));
        EXPECT_DOUBLE_EQ (playlist->getPixelsPerTick(), c.expected) << c.id;
        EXPECT_NEAR (playlist->xToTick (PlaylistComponent::headerWidth + playlist->lanesWidth() / 2), middleTick, 1.0) << c.id;
    }

    // Bars from the start of the bar where the view starts; one bar would pass the largest zoom.
    const double largest = PlaylistComponent::maxPixelsPerTick;
    for (auto [id, bars] : { std::pair { "playlist.zoom1", 1 }, std::pair { "playlist.zoom2", 4 }, std::pair { "playlist.zoom3", 16 } })
    {
        playlist->setViewBars (100.0, 2, 0);
        playlist->scrollByTicks (bar / 2.0);
        ASSERT_TRUE (playlist->runAction (id));
        EXPECT_DOUBLE_EQ (playlist->getViewStartTick(), 2.0 * bar) << id;
        EXPECT_DOUBLE_EQ (playlist->getPixelsPerTick(), juce::jmin (largest, playlist->lanesWidth() / (double) (bars * bar))) << id;
    }

    // The selected clips fill the lanes.
    playlist->setSelectedClips ({ 1 });
    ASSERT_TRUE (playlist->runAction ("playlist.zoomSelection"));
    EXPECT_DOUBLE_EQ (playlist->getViewStartTick(), (double) bar);
    EXPECT_DOUBLE_EQ (playlist->getPixelsPerTick(), juce::jmin (largest, playlist->lanesWidth() / (double) bar));
    EXPECT_EQ (playlist->getScrollY(), playlist->trackTopY (1) - playlist->trackTopY (0));
}

TEST_F (PlaylistFixture, ActionMuteQuantizeAndTimeSelection)
{
    engine.edit (
        [] (Song& s) {
            s.playlist = { patternClip (0, 0, 959, 10), patternClip (0, 1, 960, 10), patternClip (0, 2, 1920, 10), patternClip (0, 3, 1921, 10) };
            s.loopStart = 960;
            s.loopEnd = 1920;
        },
        false);
    ASSERT_TRUE (playlist->runAction ("playlist.muteClips"));
    std::vector<bool> muted;
    for (const auto& c : song().playlist)
        muted.push_back (c.muted);
    EXPECT_EQ (muted, (std::vector<bool> { false, true, true, false }));
    ASSERT_TRUE (playlist->runAction ("playlist.unmuteClips"));
    EXPECT_TRUE (std::none_of (song().playlist.begin(), song().playlist.end(), [] (const Clip& c) { return c.muted; }));

    // Quantizing to a 240-tick grid: half way rounds up; 50% moves half of the way.
    playlist->getSnapBox().setSelectedId (stepSnapId, juce::dontSendNotification);
    engine.edit ([] (Song& s) { s.playlist = { patternClip (0, 0, 100, 10), patternClip (0, 1, 120, 10), patternClip (0, 2, 130, 10) }; }, false);
    const int steps = engine.currentHistoryStep();
    ASSERT_TRUE (playlist->runAction ("playlist.quantizeStarts"));
    EXPECT_EQ (engine.currentHistoryStep(), steps + 1);
    std::map<int, std::int64_t> starts;
    for (const auto& c : song().playlist)
        starts[c.track] = c.start;
    EXPECT_EQ (starts, (std::map<int, std::int64_t> { { 0, 0 }, { 1, 240 }, { 2, 240 } }));
    engine.edit ([] (Song& s) { s.playlist = { patternClip (0, 0, 100, 10) }; }, false);
    ASSERT_TRUE (playlist->runAction ("playlist.quantizeHalf"));
    EXPECT_EQ (song().playlist[0].start, 50);

    // The time selection steps by its own length, never below zero.
    engine.edit ([] (Song& s) { s.loopStart = 0; s.loopEnd = 960; }, false);
    ASSERT_TRUE (playlist->runAction ("playlist.timePrevious"));
    EXPECT_EQ (song().loopStart, 0);
    ASSERT_TRUE (playlist->runAction ("playlist.timeNext"));
    EXPECT_EQ (song().loopStart, 960);
    EXPECT_EQ (song().loopEnd, 1920);
    EXPECT_EQ (song().mode, 1);

    // Around the selected clip, then again to clear it.
    playlist->setSelectedClips ({ 0 });
    ASSERT_TRUE (playlist->runAction ("playlist.selectTimeAround"));
    EXPECT_EQ (song().loopStart, 100 - 50);
    EXPECT_EQ (song().loopEnd, 60);
    ASSERT_TRUE (playlist->runAction ("playlist.selectTimeAround"));
    EXPECT_EQ (song().loopStart, song().loopEnd);
}

TEST_F (PlaylistFixture, ActionModesAndMerging)
{
    ui::clearTransientHint();
    ASSERT_TRUE (playlist->runAction ("playlist.performanceMode"));
    EXPECT_TRUE (song().performanceMode);
    ASSERT_TRUE (ui::transientHint().has_value());
    ui::clearTransientHint();
    ASSERT_TRUE (playlist->runAction ("playlist.performanceMode"));
    EXPECT_FALSE (song().performanceMode);
    EXPECT_FALSE (ui::transientHint().has_value());

    ASSERT_TRUE (playlist->runAction ("playlist.autoCrossfades"));
    EXPECT_TRUE (song().autoCrossfades);

    // Two pattern clips of the song merge into one new pattern when nothing is selected.
    const auto patterns = song().patterns.size();
    ASSERT_TRUE (playlist->runAction ("playlist.mergePatternClips"));
    EXPECT_EQ (song().patterns.size(), patterns + 1);
    EXPECT_EQ (std::count_if (song().playlist.begin(), song().playlist.end(), [] (const Clip& c) { return c.kind == Clip::patternClip; }), 1);

    // Purging drops audio channels that no clip and no note uses.
    engine.edit (
        [] (Song& s) {
            ChannelDef unused;
            unused.name = "Unused take";
            unused.instrument = 6;
            s.channels.push_back (unused);
        },
        false);
    ASSERT_TRUE (playlist->runAction ("playlist.purgeUnusedAudio"));
    ASSERT_EQ (song().channels.size(), 1u);
    EXPECT_EQ (song().channels[0].name, "Vocal take");
}
} // namespace kelv

namespace kelv
{
TEST_F (PlaylistFixture, RulerSelectListsAndZoomItems)
{
    engine.edit (
        [] (Song& s) {
            s.playlist.push_back (patternClip (0, 0, 960, 960)); // inside the first clip of track 0
            s.playlist[1].muted = true;
        },
        false);
    const auto menu = playlist->buildRulerMenu (barX (3));
    EXPECT_NE (menuItemAt (menu, { "Select", "Overlapping clips (1)" }), nullptr);
    EXPECT_NE (menuItemAt (menu, { "Select", "Stacked clips: hidden duplicates (1)" }), nullptr);
    ASSERT_TRUE (chooseMenuItem (menu, { "Select", "Muted clips (1)" }));
    EXPECT_EQ (playlist->getSelectedClips(), (std::vector<int> { 1 }));

    playlist->setPixelsPerTick (0.05);
    ASSERT_TRUE (chooseMenuItem (playlist->buildRulerMenu (barX (3)), { "Zoom", "Zoom in\tPageUp" }));
    EXPECT_DOUBLE_EQ (playlist->getPixelsPerTick(), 0.0625);
}

TEST_F (PlaylistFixture, HeaderDoubleClickOpensTheTracksFirstSource)
{
    int pianoRoll = 0, channelDeck = 0;
    playlist->onShowPianoRoll = [&] { ++pianoRoll; };
    playlist->onShowChannelDeck = [&] { ++channelDeck; };
    engine.edit ([] (Song& s) { s.currentPattern = 0; }, false);
    const juce::Point<int> at { 20, rowY (1) };
    playlist->mouseDoubleClick (event (at, left, at));
    EXPECT_EQ (song().currentPattern, 1);
    EXPECT_EQ (pianoRoll, 1) << "notes off the step grid need the piano roll";
    playlist->mouseDoubleClick (event (at, left.withFlags (juce::ModifierKeys::altModifier), at));
    EXPECT_EQ (channelDeck, 1);

    // The track menu merges the seamless halves of a cut clip back into one.
    playlist->cutWithKnife ({ barX (0.5), rowY (0) }, { barX (0.5), rowY (0) }, true);
    ASSERT_EQ (std::count_if (song().playlist.begin(), song().playlist.end(), [] (const Clip& c) { return c.track == 0; }), 2);
    ASSERT_TRUE (chooseMenuItem (playlist->buildTrackMenu (0), { "Merge clips" }));
    EXPECT_EQ (std::count_if (song().playlist.begin(), song().playlist.end(), [] (const Clip& c) { return c.track == 0 && c.length == bar; }), 1);
}
} // namespace kelv
