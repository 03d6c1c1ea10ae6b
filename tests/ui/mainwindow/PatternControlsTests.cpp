#include "tests/ui/mainwindow/MainWindowFixture.h"

namespace kelv
{
using Fixture = testing::MainWindowFixture;
using namespace mainwindow;

namespace
{
Song songWithPatterns (int count, bool lastHasNotes)
{
    Song song;
    song.patterns.clear();
    for (int i = 0; i < count; ++i)
    {
        Pattern p;
        p.name = "Pattern " + std::to_string (i + 1);
        if (i + 1 < count || lastHasNotes)
            p.notes.push_back (Note {});
        song.patterns.push_back (p);
    }
    song.currentPattern = 0;
    return song;
}

juce::MouseWheelDetails wheel (float dy, float dx = 0.0f)
{
    juce::MouseWheelDetails w {};
    w.deltaX = dx;
    w.deltaY = dy;
    return w;
}
} // namespace

TEST (PatternLadder, PositionsAndSteps)
{
    EXPECT_EQ (ladderPosition (0), 0);
    EXPECT_EQ (ladderPosition (5), 3);
    EXPECT_EQ (ladderPosition (64), 11);
    EXPECT_EQ (ladderPosition (500), 11);
    struct Case { int bars, steps, expected; };
    const Case cases[] = { { 5, 1, 6 }, { 5, -1, 4 }, { 4, -1, 3 }, { 64, 1, 64 }, { 1, -1, 1 }, { 5, -2, 3 }, { 7, 2, 12 } };
    for (const auto& c : cases)
        EXPECT_EQ (stepBars (c.bars, c.steps), c.expected) << c.bars << " " << c.steps;
}

TEST (PatternGesture, DragStepsAndSmallWheels)
{
    StepGesture g;
    g.press (true);
    EXPECT_EQ (g.drag (-2), 0); // below the 3-pixel threshold
    EXPECT_EQ (g.drag (-25), 2);
    EXPECT_EQ (g.drag (-31), 1);
    EXPECT_EQ (g.drag (-5), -3);
    EXPECT_TRUE (g.moved);

    StepGesture w;
    EXPECT_EQ (w.wheel (wheel (0.06f)), 0);
    EXPECT_EQ (w.wheel (wheel (0.06f)), 1);
    EXPECT_EQ (w.wheel (wheel (0.06f)), 0);
    EXPECT_EQ (w.wheel (wheel (-0.06f)), 0); // direction changed: the remainder restarts
    EXPECT_EQ (w.wheel (wheel (-0.5f)), -1);
    EXPECT_EQ (w.wheel (wheel (0.0f, -0.2f)), 1); // horizontal, negated
    EXPECT_EQ (w.wheel (wheel (0.0f)), 0);
}

TEST_F (Fixture, SelectorPressesStepAndClickOpensTheList)
{
    PatternSelector selector;
    selector.setSize (200, 20);
    std::vector<int> steps;
    int clicks = 0;
    selector.onStep = [&steps] (int d) { steps.push_back (d); };
    selector.onClick = [&clicks] { ++clicks; };
    const auto left = juce::ModifierKeys::leftButtonModifier;

    selector.mouseDown (mouse (selector, { 5.0f, 10.0f }, left, { 5.0f, 10.0f }));
    selector.mouseUp (mouse (selector, { 5.0f, 10.0f }, left, { 5.0f, 10.0f }));
    selector.mouseDown (mouse (selector, { 195.0f, 10.0f }, left, { 195.0f, 10.0f }));
    selector.mouseUp (mouse (selector, { 195.0f, 10.0f }, left, { 195.0f, 10.0f }));
    EXPECT_EQ (steps, (std::vector<int> { -1, 1 }));
    EXPECT_EQ (clicks, 0);

    selector.mouseDown (mouse (selector, { 100.0f, 10.0f }, left, { 100.0f, 10.0f }));
    selector.mouseUp (mouse (selector, { 100.0f, 10.0f }, left, { 100.0f, 10.0f }));
    EXPECT_EQ (clicks, 1);

    steps.clear();
    selector.mouseDown (mouse (selector, { 100.0f, 30.0f }, left, { 100.0f, 30.0f }));
    selector.mouseDrag (mouse (selector, { 100.0f, 5.0f }, left, { 100.0f, 30.0f }));
    selector.mouseUp (mouse (selector, { 100.0f, 5.0f }, left, { 100.0f, 30.0f }));
    EXPECT_EQ (steps, (std::vector<int> { 2 }));
    EXPECT_EQ (clicks, 1);
}

TEST_F (Fixture, LengthBoxDragsOnTheLadder)
{
    PatternLengthBox box;
    box.setSize (44, 20);
    std::vector<int> changes;
    box.onChange = [&changes] (int bars) { changes.push_back (bars); };
    box.show (5, false);
    const auto left = juce::ModifierKeys::leftButtonModifier;
    struct Case { float dy; int expected; };
    for (const auto& c : { Case { 14.0f, 4 }, Case { 28.0f, 3 }, Case { -14.0f, 6 }, Case { 13.0f, -1 } })
    {
        changes.clear();
        box.mouseDown (mouse (box, { 20.0f, 10.0f }, left, { 20.0f, 10.0f }));
        box.mouseDrag (mouse (box, { 20.0f, 10.0f + c.dy }, left, { 20.0f, 10.0f }));
        if (c.expected < 0)
            EXPECT_TRUE (changes.empty());
        else
            EXPECT_EQ (changes, (std::vector<int> { c.expected })) << c.dy;
    }
    changes.clear();
    box.mouseWheelMove (mouse (box, { 20.0f, 10.0f }), wheel (0.2f));
    box.mouseWheelMove (mouse (box, { 20.0f, 10.0f }), wheel (-0.2f));
    box.mouseDoubleClick (mouse (box, { 20.0f, 10.0f }));
    EXPECT_EQ (changes, (std::vector<int> { 6, 4, 0 }));
}

TEST_F (Fixture, SteppingPastTheLastPatternCreatesOneOnlyWhenItHasNotes)
{
    engine.setSong (songWithPatterns (2, true));
    auto& main = window();
    main.selectPattern (1);
    const int history = engine.currentHistoryStep();
    main.stepPattern (1);
    EXPECT_EQ (engine.getSong().patterns.size(), 3u);
    EXPECT_EQ (engine.getSong().currentPattern, 2);
    EXPECT_EQ (engine.getSong().patterns[2].name, "Pattern 3");
    EXPECT_EQ (engine.currentHistoryStep(), history + 1);
    // The new last pattern is empty: stepping stays there.
    main.stepPattern (1);
    EXPECT_EQ (engine.getSong().patterns.size(), 3u);
    EXPECT_EQ (engine.getSong().currentPattern, 2);
    main.stepPattern (-5);
    EXPECT_EQ (engine.getSong().currentPattern, 0);
    EXPECT_EQ (main.patternBox.getSelectedId(), 1);
    EXPECT_EQ (main.patternSelector.text, "Pattern 1");
}

TEST_F (Fixture, LengthBoxFollowsTheCurrentPattern)
{
    auto song = songWithPatterns (1, false);
    Note n;
    n.position = 3000;
    n.length = 1000;
    song.patterns[0].notes = { n };
    song.beatsPerBar = 4;
    engine.setSong (std::move (song));
    auto& main = window();
    main.refreshPatternBox();
    EXPECT_EQ (main.patternLengthBox.bars, 2);
    EXPECT_TRUE (main.patternLengthBox.automatic);
    EXPECT_TRUE (main.patternLengthBox.getTooltip().endsWith ("(automatic, from the notes)"));

    engine.edit ([] (Song& s) { s.beatsPerBar = 3; }, true);
    main.patternLengthBox.onChange (2);
    EXPECT_EQ (engine.getSong().patterns[0].length, 5760);
    EXPECT_FALSE (main.patternLengthBox.automatic);
    main.patternLengthBox.onChange (0);
    EXPECT_EQ (engine.getSong().patterns[0].length, 0);
}

TEST_F (Fixture, PatternMenuEnablesByPosition)
{
    engine.setSong (songWithPatterns (3, true));
    auto& main = window();
    auto enabled = [&main] {
        std::map<juce::String, bool> items;
        auto menu = main.makePatternMenu ({});
        juce::PopupMenu::MenuItemIterator it (menu);
        while (it.next())
            items[it.getItem().text] = it.getItem().isEnabled;
        return items;
    };
    main.selectPattern (1);
    auto items = enabled();
    EXPECT_TRUE (items["Next pattern"]);
    EXPECT_TRUE (items["Previous pattern"]);
    main.selectPattern (2);
    items = enabled();
    EXPECT_FALSE (items["Next pattern"]);
    EXPECT_FALSE (items["Move down"]);
    EXPECT_TRUE (items["Delete pattern"]);
    for (const char* render : { "Quick render as audio clip", "Render as audio clip...", "Render and replace..." })
    {
        ASSERT_EQ (items.count (render), 1u) << render;
        EXPECT_TRUE (items[render]) << render;
    }

    engine.setSong (songWithPatterns (1, false));
    items = enabled();
    EXPECT_FALSE (items["Delete pattern"]);
    EXPECT_FALSE (items["Split by channel (one new pattern per channel)"]);
    main.deleteCurrentPattern();
    EXPECT_EQ (engine.getSong().patterns.size(), 1u);
}
} // namespace kelv
