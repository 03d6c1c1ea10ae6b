#include "tests/ui/mainwindow/MainWindowFixture.h"

#include "plugins/PluginGestureHook.h"
#include "ui/automation/AutomationItems.h"
#include "ui/automation/TargetNames.h"
#include "ui/mainwindow/MainWindowHooks.h"
#include "ui/toolbar/StartupSound.h"
#include "ui/widgets/ValueInteraction.h"

namespace kelv
{
using Fixture = testing::MainWindowFixture;

TEST_F (Fixture, SwingKnobTextsAndEdit)
{
    auto& knob = window().swingKnob;
    EXPECT_EQ (knob.textFromValueFunction (0.25), "25%");
    EXPECT_DOUBLE_EQ (knob.valueFromTextFunction ("12.5 %"), 0.125);
    const int history = engine.currentHistoryStep();
    knob.setValue (0.4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (engine.getSong().swing, 0.4f);
    EXPECT_EQ (engine.currentHistoryStep(), history + 1);
}

TEST_F (Fixture, PatternLengthBarsAreClamped)
{
    auto& main = window();
    main.setPatternLengthBars (1500);
    const auto& song = engine.getSong();
    EXPECT_EQ (song.patterns[(size_t) song.currentPattern].length, (std::int64_t) 999 * std::max (song.beatsPerBar, 1) * 960);
    main.setPatternLengthBars (0);
    EXPECT_EQ (engine.getSong().patterns[(size_t) song.currentPattern].length, 0);
}

TEST_F (Fixture, ShiftWheelOverTheChannelDeckTitleStepsPatterns)
{
    Song song;
    song.patterns.assign (3, Pattern {});
    song.currentPattern = 2;
    engine.setSong (std::move (song));
    auto& main = window();
    juce::MouseWheelDetails down {};
    down.deltaY = -0.3f;
    const auto e = mouse (main, { 10.0f, 10.0f }, juce::ModifierKeys::shiftModifier);
    main.workspace.onTitleWheel (workspace::channelDeck, e, down);
    EXPECT_EQ (engine.getSong().currentPattern, 2);
    juce::MouseWheelDetails up {};
    up.deltaY = 0.3f;
    main.workspace.onTitleWheel (workspace::channelDeck, e, up);
    EXPECT_EQ (engine.getSong().currentPattern, 1);
    main.workspace.onTitleWheel (workspace::pianoRoll, e, up);
    EXPECT_EQ (engine.getSong().currentPattern, 1);
}

TEST_F (Fixture, PanelButtonClicksAndRightClicks)
{
    auto& main = window();
    main.setSize (1600, 900);
    main.panelButtons[2].onClick(); // focuses the visible piano roll
    EXPECT_TRUE (main.workspace.isPanelVisible (2));
    main.panelButtons[2].onClick(); // the visible focused panel hides
    EXPECT_FALSE (main.workspace.isPanelVisible (2));
    main.panelButtons[2].onRightClick();
    EXPECT_TRUE (main.workspace.isPanelMaximised (2));
    main.panelButtons[2].onRightClick(); // stays maximised
    EXPECT_TRUE (main.workspace.isPanelMaximised (2));
    EXPECT_EQ (main.workspace.panelBounds (2), main.workspace.getLocalBounds());
}

TEST_F (Fixture, PlayStopsWhileCountingInWithoutMoving)
{
    auto& main = window();
    engine.getTransport().countIn.store (960.0);
    engine.getTransport().playing.store (true);
    main.playStartPosition = 0.0;
    main.playOrStop();
    EXPECT_FALSE (engine.isPlaying());
    EXPECT_EQ (engine.getTransport().pendingSeek.load(), -1.0);
    EXPECT_EQ (engine.getTransport().countIn.load(), 0.0);
}

TEST_F (Fixture, RackTitleToolsFillTheirWidthInOrder)
{
    auto& main = window();
    main.rackTools.setSize (460, 26);
    EXPECT_EQ (main.patternSelector.getBounds(), juce::Rectangle<int> (0, 3, 132, 20));
    EXPECT_EQ (main.filterBox.getBounds(), juce::Rectangle<int> (138, 3, 108, 20));
    EXPECT_EQ (main.swingKnob.getBounds(), juce::Rectangle<int> (250, 0, 26, 26));
    EXPECT_EQ (main.patternLengthBox.getBounds(), juce::Rectangle<int> (280, 3, 40, 20));
    EXPECT_EQ (main.rackLoopSprouterButton.getBounds(), juce::Rectangle<int> (436, 1, 24, 24));
    main.rackTools.setSize (300, 26);
    EXPECT_EQ (main.rackLoopSprouterButton.getWidth(), 0);
}

TEST_F (Fixture, HooksReachTheEngineAndGoAwayWithTheWindow)
{
    auto& main = window();
    main.setSize (1600, 900);
    ASSERT_TRUE ((bool) ui::touchedTargetHook);
    ASSERT_TRUE ((bool) ui::previewSoundHook());
    ASSERT_TRUE ((bool) editEventsHook());
    ASSERT_TRUE ((bool) pluginGestureHook());
    ASSERT_TRUE ((bool) engine.targetNamer);

    // A mixer target selects no channel but still shows the piano roll.
    main.workspace.hidePanel (workspace::pianoRoll);
    const int focused = engine.getFocusedChannel();
    AutomationTarget mixerTarget;
    mixerTarget.type = AutomationTarget::mixerVolume;
    mixerTarget.a = 3;
    editEventsHook() (mixerTarget);
    EXPECT_EQ (engine.getFocusedChannel(), focused);
    EXPECT_TRUE (main.workspace.isPanelVisible (workspace::pianoRoll));

    AutomationTarget tempo;
    tempo.type = AutomationTarget::tempo;
    EXPECT_EQ (engine.targetNamer (tempo), "Tempo");

    ui::previewSoundHook() ("/no/such/file.wav"); // plays the built-in sound, never fails
    main.setVisible (false);
    this->main.reset();
    EXPECT_FALSE ((bool) ui::touchedTargetHook);
    EXPECT_FALSE ((bool) ui::previewSoundHook());
    EXPECT_FALSE ((bool) editEventsHook());
    EXPECT_FALSE ((bool) pluginGestureHook());
    EXPECT_FALSE ((bool) engine.targetNamer);
}

TEST (StartupSound, IsAShortAudibleStereoSoundAt48k)
{
    const auto sound = makeStartupSound();
    ASSERT_NE (sound, nullptr);
    EXPECT_EQ (sound->sampleRate, 48000.0);
    EXPECT_TRUE (sound->isStereo());
    float peak = 0.0f;
    for (size_t i = 0; i < sound->left.size(); ++i)
        peak = std::max ({ peak, std::abs (sound->left[i]), std::abs (sound->right[i]) });
    EXPECT_GT (peak, 0.1f);
    EXPECT_LT (peak, 1.0f);
    EXPECT_LT (std::abs (sound->left.back()), 0.01f); // it has died away at its end
}
} // namespace kelv

#include "io/MixerTrackState.h"

namespace kelv
{
TEST_F (Fixture, BrowserCallbacksOpenPatternsAndLoadMixerStates)
{
    Song song;
    song.patterns.assign (2, Pattern {});
    song.currentPattern = 1;
    song.mixer = makeMixerInserts (4);
    engine.setSong (std::move (song));
    auto& main = window();
    main.setSize (1600, 900);

    // Opening the current pattern, or one that does not exist, only shows the piano roll.
    const int history = engine.currentHistoryStep();
    for (int index : { 1, 9 })
    {
        main.workspace.hidePanel (workspace::pianoRoll);
        main.browser.onOpenPattern (index);
        EXPECT_EQ (engine.getSong().currentPattern, 1);
        EXPECT_TRUE (main.workspace.isPanelVisible (workspace::pianoRoll));
    }
    main.browser.onOpenPattern (0);
    EXPECT_EQ (engine.getSong().currentPattern, 0);
    EXPECT_EQ (engine.currentHistoryStep(), history);

    // No free slot: the mixer does not come up.
    main.workspace.hidePanel (workspace::mixer);
    engine.edit ([insert = main.mixer.currentInsert()] (Song& s) { s.mixer[(size_t) insert].effects.resize (10); }, true);
    main.browser.onAddEffect (EffectSlot {});
    EXPECT_FALSE (main.workspace.isPanelVisible (workspace::mixer));

    // A mixer track state goes into the selected insert; other files are not taken.
    Insert state;
    state.name = "Drum bus";
    state.volume = 0.5f;
    const auto file = juce::File::createTempFile (".kelvtrack");
    ASSERT_TRUE (file.replaceWithText (writeMixerTrackState (state)));
    main.mixer.selectInsert (2);
    EXPECT_TRUE (main.browser.onLoadMixerState (file));
    EXPECT_EQ (engine.getSong().mixer[2].name, "Drum bus");
    EXPECT_FLOAT_EQ (engine.getSong().mixer[2].volume, 0.5f);
    EXPECT_FALSE (main.browser.onLoadMixerState (file.withFileExtension ("wav")));
    file.deleteFile();
}
} // namespace kelv
