#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
Song twoChannelSong()
{
    Song s;
    s.channels.resize (2);
    s.channels[0].name = "Kick";
    s.channels[1].name = "Bass";
    s.patterns.resize (1);
    s.assignEntityIds();
    return s;
}

/** An engine in a live session on a known song, with the hints it would show collected. */
struct SessionEngine
{
    AudioEngine engine { false };
    std::vector<juce::StringArray> hints;

    SessionEngine()
    {
        engine.setSong (twoChannelSong());
        engine.setSessionHistoryMode (true);
        engine.onUndoLeftAlone = [this] (const juce::StringArray& names) { hints.push_back (names); };
    }

    /** Another participant's change, arriving as a whole song. */
    void remote (const std::function<void (Song&)>& change)
    {
        Song s = engine.getSong();
        change (s);
        engine.applySessionSong (std::move (s));
    }
};
} // namespace

TEST (SessionHistory, UndoTakesBackOnlyTheLocalStep)
{
    SessionEngine t;
    t.engine.edit ([] (Song& s) { s.bpm = 150.0; }, true);
    t.remote ([] (Song& s) { s.channels[1].name = "Sub"; });

    t.engine.undo();
    EXPECT_EQ (t.engine.getSong().bpm, 130.0);
    EXPECT_EQ (t.engine.getSong().channels[1].name, "Sub");
    EXPECT_TRUE (t.hints.empty());
}

TEST (SessionHistory, PartChangedByAnotherIsLeftAloneAndNamed)
{
    SessionEngine t;
    t.engine.edit ([] (Song& s) { s.channels[0].volume = 0.5f; }, true);
    t.remote ([] (Song& s) { s.channels[0].volume = 0.25f; });

    t.engine.undo();
    EXPECT_EQ (t.engine.getSong().channels[0].volume, 0.25f);
    ASSERT_EQ (t.hints.size(), 1u);
    EXPECT_EQ (t.hints[0], juce::StringArray ({ "Kick" }));
    // The entry moved to the redo list even though nothing could be taken back.
    EXPECT_TRUE (t.engine.canRedo());
}

TEST (SessionHistory, IncomingSongBetweenStepsBelongsToNoEntry)
{
    SessionEngine t;
    t.engine.edit ([] (Song& s) { s.bpm = 150.0; }, true);
    t.remote ([] (Song& s) { s.channels[1].name = "Sub"; });
    t.engine.edit ([] (Song& s) { s.swing = 0.5f; }, true);

    t.engine.undo();
    EXPECT_EQ (t.engine.getSong().swing, 0.0f);
    EXPECT_EQ (t.engine.getSong().bpm, 150.0);
    EXPECT_EQ (t.engine.getSong().channels[1].name, "Sub");
}

TEST (SessionHistory, UndoThenRedoRestoresTheStep)
{
    SessionEngine t;
    t.engine.edit ([] (Song& s)
                   {
                       s.channels[0].name = "Snare";
                       s.bpm = 99.0;
                   },
                   true);
    const Song after = t.engine.getSong();
    t.engine.undo();
    EXPECT_EQ (t.engine.getSong().channels[0].name, "Kick");
    EXPECT_EQ (t.engine.getSong().bpm, 130.0);
    t.engine.redo();
    EXPECT_EQ (t.engine.getSong().channels[0].name, after.channels[0].name);
    EXPECT_EQ (t.engine.getSong().bpm, after.bpm);
    EXPECT_EQ (t.engine.currentHistoryStep(), 1);

    // Empty source list: nothing happens, nothing is published.
    const auto revision = t.engine.songRevision.load();
    t.engine.redo();
    EXPECT_EQ (t.engine.songRevision.load(), revision);
}

TEST (SessionHistory, LabelOfPendingStepUsesTheCurrentSong)
{
    SessionEngine t;
    t.engine.edit ([] (Song& s) { s.bpm = 150.0; }, true);
    EXPECT_EQ (t.engine.historyStepCount(), 2);
    const auto expected = describeSongChange (twoChannelSong(), t.engine.getSong());
    EXPECT_STREQ (t.engine.historyLabel (1).text, expected.text);
    EXPECT_EQ (t.engine.historyLabel (1).argument, expected.argument);
    EXPECT_STREQ (t.engine.historyLabel (0).text, "Start");
    EXPECT_STREQ (t.engine.historyLabel (5).text, "Start");
}

TEST (SessionHistory, HistoryJumpStepsThroughEntries)
{
    SessionEngine t;
    for (double bpm : { 100.0, 110.0, 120.0 })
        t.engine.edit ([bpm] (Song& s) { s.bpm = bpm; }, true);
    t.engine.goToHistoryStep (1);
    EXPECT_EQ (t.engine.getSong().bpm, 100.0);
    EXPECT_EQ (t.engine.currentHistoryStep(), 1);
    t.engine.goToHistoryStep (99);
    EXPECT_EQ (t.engine.getSong().bpm, 120.0);
    EXPECT_EQ (t.engine.currentHistoryStep(), 3);
}

TEST (SessionHistory, StartingEmptiesOnlyTheSessionHistory)
{
    AudioEngine engine (false);
    engine.setSong (twoChannelSong());
    engine.edit ([] (Song& s) { s.bpm = 100.0; }, true);

    engine.setSessionHistoryMode (true);
    EXPECT_FALSE (engine.canUndo());
    engine.edit ([] (Song& s) { s.bpm = 110.0; }, true);
    EXPECT_TRUE (engine.canUndo());

    engine.setSessionHistoryMode (false);
    // The normal history kept recording during the session.
    EXPECT_EQ (engine.currentHistoryStep(), 2);
    engine.undo();
    EXPECT_EQ (engine.getSong().bpm, 100.0);
    engine.undo();
    EXPECT_EQ (engine.getSong().bpm, 130.0);
}

TEST (SessionHistory, IncomingSongLeavesModifiedFlagAlone)
{
    SessionEngine t;
    EXPECT_FALSE (t.engine.songModified);
    t.remote ([] (Song& s) { s.bpm = 90.0; });
    EXPECT_FALSE (t.engine.songModified);
    EXPECT_EQ (t.engine.getSong().bpm, 90.0);
    EXPECT_FALSE (t.engine.canUndo());
}

TEST (SessionHistory, RedoStepsKeepTheirLabelsInHistoryOrder)
{
    SessionEngine t;
    const std::vector<std::function<void (Song&)>> steps = {
        [] (Song& s) { s.bpm = 150.0; },
        [] (Song& s) { s.channels[1].name = "Sub"; },
        [] (Song& s) { s.patterns.resize (2); },
    };
    std::vector<ChangeLabel> labels;
    for (const auto& step : steps)
    {
        const Song before = t.engine.getSong();
        t.engine.edit (step, true);
        labels.push_back (describeSongChange (before, t.engine.getSong()));
    }
    // Three different labels, so an entry shown at the wrong step shows.
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j)
            ASSERT_FALSE (std::string (labels[i].text) == labels[j].text && labels[i].argument == labels[j].argument) << i << " " << j;

    const auto expectLabels = [&] (const char* when)
    {
        ASSERT_EQ (t.engine.historyStepCount(), 4) << when;
        for (int step = 1; step <= 3; ++step)
        {
            EXPECT_STREQ (t.engine.historyLabel (step).text, labels[(size_t) step - 1].text) << when << ", step " << step;
            EXPECT_EQ (t.engine.historyLabel (step).argument, labels[(size_t) step - 1].argument) << when << ", step " << step;
        }
    };
    t.engine.undo();
    t.engine.undo();
    EXPECT_EQ (t.engine.currentHistoryStep(), 1);
    expectLabels ("two redo steps");
    t.engine.undo();
    EXPECT_EQ (t.engine.currentHistoryStep(), 0);
    expectLabels ("three redo steps");
    t.engine.redo();
    expectLabels ("one step redone");
}
