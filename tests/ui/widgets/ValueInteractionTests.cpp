#include "WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/widgets/ValueInteraction.h"

#include <gtest/gtest.h>

namespace kelv::ui
{
using test::mouseAt;

namespace
{
    struct Dragger
    {
        juce::Component control;
        ValueDrag drag;

        double update (float y, bool ctrl, const ValueSpec& spec)
        {
            return drag.update (mouseAt (control, { 10.0f, y }, test::leftButton (ctrl ? juce::ModifierKeys::ctrlModifier : 0)),
                                spec);
        }
        void begin (float y, bool ctrl, double value)
        {
            drag.begin (mouseAt (control, { 10.0f, y }, test::leftButton (ctrl ? juce::ModifierKeys::ctrlModifier : 0)),
                        value);
        }
    };

    struct HookGuard
    {
        std::vector<AutomationTarget> touched;
        HookGuard()
        {
            touchedTargetHook = [this] (const AutomationTarget& t) { touched.push_back (t); };
        }
        ~HookGuard() { touchedTargetHook = nullptr; }
    };

    struct ScrollGuard
    {
        ScrollGuard() { lastScrollTime = -1.0e12; }
        ~ScrollGuard() { lastScrollTime = -1.0e12; }
    };
} // namespace

TEST (ValueDrag, PlainAndFineTravel)
{
    ValueSpec spec;
    Dragger d;
    d.begin (200.0f, false, 0.2);
    EXPECT_TRUE (d.drag.active);
    EXPECT_NEAR (d.update (125.0f, false, spec), 0.7, 1e-9);

    d.begin (200.0f, true, 0.2);
    EXPECT_NEAR (d.update (125.0f, true, spec), 0.25, 1e-9);
}

TEST (ValueDrag, CtrlMidDragRebasesWithoutAJump)
{
    ValueSpec spec;
    Dragger d;
    d.begin (300.0f, false, 0.0);
    EXPECT_NEAR (d.update (240.0f, false, spec), 0.4, 1e-9);
    EXPECT_NEAR (d.update (240.0f, true, spec), 0.4, 1e-9);
    EXPECT_NEAR (d.update (210.0f, true, spec), 0.42, 1e-9);
    // releasing Ctrl rebases again: the value stays where the fine drag left it
    EXPECT_NEAR (d.update (210.0f, false, spec), 0.42, 1e-9);
    EXPECT_NEAR (d.update (195.0f, false, spec), 0.52, 1e-9);
}

TEST (ValueDrag, SnapsToTheIntervalAndClamps)
{
    ValueSpec spec;
    spec.interval = 0.25;
    Dragger d;
    d.begin (200.0f, false, 0.0);
    EXPECT_DOUBLE_EQ (d.update (110.0f, false, spec), 0.5); // 0.6 snaps to 0.5
    EXPECT_DOUBLE_EQ (d.update (-500.0f, false, spec), 1.0);
    EXPECT_DOUBLE_EQ (d.update (900.0f, false, spec), 0.0);

    const auto stepped = steppedSpec ([] {
        ValueSpec s;
        s.max = 16.0;
        return s;
    }());
    d.begin (200.0f, false, 4.0);
    EXPECT_DOUBLE_EQ (d.update (185.0f, false, stepped), 6.0); // 7.5 px a step
    d.begin (200.0f, true, 4.0);
    EXPECT_DOUBLE_EQ (d.update (125.0f, true, stepped), 5.0); // 75 px a step with Ctrl
}

TEST (ValueDrag, EveryUpdateReportsTheTarget)
{
    HookGuard hook;
    ValueSpec spec;
    Dragger d;
    d.begin (100.0f, false, 0.5);
    d.update (90.0f, false, spec);
    EXPECT_TRUE (hook.touched.empty());

    spec.target = AutomationTarget { AutomationTarget::channelVolume, 3, 0, 0 };
    d.update (80.0f, false, spec);
    d.update (70.0f, false, spec);
    ASSERT_EQ (hook.touched.size(), 2u);
    EXPECT_EQ (hook.touched[0], *spec.target);

    spec.touch();
    EXPECT_EQ (hook.touched.size(), 3u);
}

TEST (ValueInteraction, ResetClicks)
{
    juce::Component c;
    using M = juce::ModifierKeys;
    EXPECT_TRUE (isResetClick (mouseAt (c, {}, M (M::middleButtonModifier))));
    EXPECT_TRUE (isResetClick (mouseAt (c, {}, M (M::leftButtonModifier | M::altModifier))));
    EXPECT_FALSE (isResetClick (mouseAt (c, {}, M (M::leftButtonModifier | M::altModifier | M::ctrlModifier))));
    EXPECT_FALSE (isResetClick (mouseAt (c, {}, M (M::leftButtonModifier))));
    EXPECT_FALSE (isResetClick (mouseAt (c, {}, M (M::rightButtonModifier | M::altModifier))));
}

TEST (WheelValue, NotchesStepsAndDirections)
{
    ScrollGuard scroll;
    juce::Component c;
    const auto plainEvent = mouseAt (c, {});
    const auto ctrlEvent = mouseAt (c, {}, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    ValueSpec plain;

    EXPECT_NEAR (*wheelValue (0.5, plainEvent, test::wheel (0.0f, 0.1f), plain), 0.52, 1e-12);
    EXPECT_NEAR (*wheelValue (0.5, plainEvent, test::wheel (0.0f, 0.5f), plain), 0.54, 1e-12);
    EXPECT_NEAR (*wheelValue (0.5, plainEvent, test::wheel (0.234375f, 0.0f), plain), 0.48, 1e-12);
    EXPECT_NEAR (*wheelValue (0.5, plainEvent, test::wheel (0.0f, 0.1f, true), plain), 0.48, 1e-12);
    EXPECT_NEAR (*wheelValue (0.5, ctrlEvent, test::wheel (0.0f, -0.1f), plain), 0.498, 1e-12);
    EXPECT_FALSE (wheelValue (0.5, plainEvent, test::wheel (0.0f, 0.0f), plain).has_value());
    EXPECT_DOUBLE_EQ (*wheelValue (0.99, plainEvent, test::wheel (0.0f, 1.0f), plain), 1.0);

    ValueSpec coarse;
    coarse.interval = 0.05;
    EXPECT_NEAR (*wheelValue (0.5, plainEvent, test::wheel (0.0f, 0.1f), coarse), 0.55, 1e-12);
    EXPECT_NEAR (*wheelValue (0.5, ctrlEvent, test::wheel (0.0f, -0.1f), coarse), 0.45, 1e-12);

    ValueSpec range16;
    range16.max = 16.0;
    const auto stepped = steppedSpec (range16);
    EXPECT_DOUBLE_EQ (*wheelValue (4.0, plainEvent, test::wheel (0.0f, 0.1f), stepped), 5.0);
    EXPECT_DOUBLE_EQ (*wheelValue (4.0, ctrlEvent, test::wheel (0.0f, 0.1f), stepped), 5.0);
}

TEST (WheelValue, IgnoredRightAfterAViewScroll)
{
    ScrollGuard scroll;
    HookGuard hook;
    juce::Component c;
    ValueSpec spec;
    spec.target = AutomationTarget { AutomationTarget::tempo, 0, 0, 0 };

    noteScroll();
    EXPECT_TRUE (recentlyScrolled());
    EXPECT_FALSE (wheelValue (0.5, mouseAt (c, {}), test::wheel (0.0f, 0.1f), spec).has_value());
    EXPECT_TRUE (hook.touched.empty());

    lastScrollTime = juce::Time::getMillisecondCounterHiRes() - 400.0;
    EXPECT_FALSE (recentlyScrolled());
    EXPECT_TRUE (wheelValue (0.5, mouseAt (c, {}), test::wheel (0.0f, 0.1f), spec).has_value());
    EXPECT_EQ (hook.touched.size(), 1u);

    lastScrollTime = juce::Time::getMillisecondCounterHiRes() + 10000.0; // a time ahead of now does not count
    EXPECT_FALSE (recentlyScrolled());
}

TEST (ValueMenu, HeaderResetAndSeparatorWithoutAutomation)
{
    juce::Component control;
    double applied = -99.0;
    auto spec = percentSpec ("Mix", 0.25);
    spec.target = AutomationTarget { AutomationTarget::channelVolume, 0, 0, 0 };

    const auto items = test::itemsOf (makeValueMenu (control, nullptr, spec, 0.5, [&] (double v) { applied = v; }));
    ASSERT_GE (items.size(), 7u);
    EXPECT_TRUE (items[0].isSectionHeader);
    EXPECT_EQ (items[0].text, "Mix: 50%");
    EXPECT_EQ (items[1].text, "Reset (25%)");
    EXPECT_TRUE (items[2].isSeparator);
    EXPECT_TRUE (items[3].isSectionHeader);
    EXPECT_EQ (items[3].text, "Value");
    EXPECT_EQ (items[4].text, "Copy value");
    EXPECT_EQ (items[5].text, "Paste value");
    EXPECT_EQ (items[6].text, "Type in value...");
    EXPECT_EQ (test::findItem (items, "Set as song start value"), nullptr);

    items[1].action();
    EXPECT_EQ (applied, 0.25);

    ValueSpec nameless;
    const auto plain = test::itemsOf (makeValueMenu (control, nullptr, nameless, 0.5, [] (double) {}));
    EXPECT_FALSE (plain[0].isSectionHeader);
    EXPECT_EQ (plain[0].text, "Reset (0)");
}

TEST (ValueMenu, AutomationItemsWithAnEngineAndATarget)
{
    AudioEngine engine (false);
    Song song;
    song.channels.emplace_back();
    engine.setSong (std::move (song));

    juce::Component control;
    auto spec = percentSpec ("Volume", 0.78);
    spec.target = AutomationTarget { AutomationTarget::channelVolume, 0, 0, 0 };

    auto items = test::itemsOf (makeValueMenu (control, &engine, spec, 0.5, [] (double) {}));
    ASSERT_GE (items.size(), 3u);
    EXPECT_EQ (items[2].text, "Automation");
    EXPECT_TRUE (items[2].isSectionHeader);
    EXPECT_NE (test::findItem (items, "Remote control"), nullptr);
    EXPECT_NE (test::findItem (items, "Link to MIDI controller (move a knob on the controller)"), nullptr);
    EXPECT_NE (test::findItem (items, "Value"), nullptr);
    const auto* setStart = test::findItem (items, "Set as song start value");
    ASSERT_NE (setStart, nullptr);
    EXPECT_TRUE (setStart->isEnabled);
    EXPECT_FALSE (setStart->isTicked);
    EXPECT_FALSE (test::findItem (items, "Delete initial value")->isEnabled);

    setStart->action();
    EXPECT_GE (engine.getSong().initialValueIndex (*spec.target), 0);

    items = test::itemsOf (makeValueMenu (control, &engine, spec, 0.5, [] (double) {}));
    EXPECT_TRUE (test::findItem (items, "Set as song start value")->isTicked);
    test::findItem (items, "Delete initial value")->action();
    EXPECT_LT (engine.getSong().initialValueIndex (*spec.target), 0);

    // a target the song does not hold cannot become a start value
    spec.target = AutomationTarget { AutomationTarget::channelVolume, 9, 0, 0 };
    items = test::itemsOf (makeValueMenu (control, &engine, spec, 0.5, [] (double) {}));
    EXPECT_FALSE (test::findItem (items, "Set as song start value")->isEnabled);
}

TEST (ValueMenu, CopyAndPasteCarryAProportion)
{
    juce::Component control;
    copiedValue = -1.0;

    ValueSpec wide;
    wide.max = 200.0;
    double applied = -1.0;
    auto items = test::itemsOf (makeValueMenu (control, nullptr, wide, 10.0, [&] (double v) { applied = v; }));
    EXPECT_FALSE (test::findItem (items, "Paste value")->isEnabled);

    const auto pan = panSpec ("Pan");
    test::findItem (test::itemsOf (makeValueMenu (control, nullptr, pan, 0.5, [] (double) {})), "Copy value")->action();
    EXPECT_DOUBLE_EQ (copiedValue, 0.75);

    items = test::itemsOf (makeValueMenu (control, nullptr, wide, 10.0, [&] (double v) { applied = v; }));
    const auto* paste = test::findItem (items, "Paste value");
    ASSERT_TRUE (paste->isEnabled);
    paste->action();
    EXPECT_DOUBLE_EQ (applied, 150.0);

    ValueSpec empty;
    empty.min = empty.max = 3.0;
    items = test::itemsOf (makeValueMenu (control, nullptr, empty, 3.0, [] (double) {}));
    EXPECT_FALSE (test::findItem (items, "Copy value")->isEnabled);
    EXPECT_FALSE (test::findItem (items, "Paste value")->isEnabled);
}

TEST (TypeValue, ParsesClampsSnapsOrLeavesAlone)
{
    ValueSpec spec;
    std::vector<double> applied;
    const auto record = [&] (double v) { applied.push_back (v); };

    applyTypedText (spec, "abc", record);
    EXPECT_TRUE (applied.empty());
    applyTypedText (spec, "2.6", record);
    applyTypedText (spec, "-3", record);
    applyTypedText (spec, "0,3", record);

    ValueSpec stepped;
    stepped.max = 10.0;
    stepped.interval = 0.5;
    applyTypedText (stepped, "3.26", record);
    applyTypedText (stepped, "3.25", record); // halves away from zero

    applyTypedText (percentSpec ("Mix", 0.0), "35 %", record);
    ASSERT_EQ (applied.size(), 6u);
    EXPECT_EQ (applied[0], 1.0);
    EXPECT_EQ (applied[1], 0.0);
    EXPECT_DOUBLE_EQ (applied[2], 0.3);
    EXPECT_EQ (applied[3], 3.5);
    EXPECT_EQ (applied[4], 3.5);
    EXPECT_DOUBLE_EQ (applied[5], 0.35);
}

TEST (ScreenTypeValue, WindowHoldsTheCurrentText)
{
    KELV_NEEDS_DISPLAY();
    auto window = makeTypeValueWindow (percentSpec ("Mix", 0.0), 0.4);
    EXPECT_EQ (window->getName(), "Type value");
    EXPECT_EQ (window->getTextEditorContents ("value"), "40%");
    EXPECT_EQ (window->getNumButtons(), 2);
}

TEST (ScreenTypeValue, ModalWindowAppliesOkAndForwardsOtherKeys)
{
    KELV_NEEDS_DISPLAY();
    std::vector<juce::KeyPress> forwarded;
    setSecondaryKeyHandler ([&] (const juce::KeyPress& k) {
        forwarded.push_back (k);
        return true;
    });

    juce::Component control;
    std::vector<double> applied;
    ValueSpec spec;
    spec.name = "Cutoff";
    spec.interval = 0.25;

    for (auto [text, result] : { std::pair { "0.7", 1 }, std::pair { "0.2", 0 } })
    {
        typeValue (control, spec, 0.2, [&] (double v) { applied.push_back (v); });
        auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Type value");

        ASSERT_NE (window->getPeer(), nullptr);
        window->getPeer()->handleKeyPress (juce::KeyPress ('k', juce::ModifierKeys::ctrlModifier, 0));

        window->getTextEditor ("value")->setText (text);
        window->exitModalState (result);
        test::pumpMessages();
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }

    ASSERT_EQ (applied.size(), 1u);
    EXPECT_EQ (applied[0], 0.75);
    EXPECT_EQ (forwarded.size(), 2u);
    setSecondaryKeyHandler (nullptr);
}
} // namespace kelv::ui
