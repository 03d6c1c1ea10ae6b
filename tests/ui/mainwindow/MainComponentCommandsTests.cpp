#include "ui/mainwindow/MainComponent.h"

#include "app/platform/Folders.h"
#include "engine/AudioEngine.h"
#include "engine/AudioLogger.h"
#include "io/ProjectFile.h"
#include "model/NewProjectTemplates.h"
#include "ui/prefs/AutosavePrefs.h"
#include "ui/hints/HintBar.h"
#include "ui/hints/QuickTips.h"
#include "ui/keys/ShortcutPanel.h"
#include "ui/theme/Theme.h"
#include "ui/workspace/QuickAddPalette.h"
#include "ui/workspace/TempoTapper.h"
#include "ui/workspace/ToolWindow.h"
#include "ui/workspace/TouchKeyboard.h"
#include "ui/workspace/WorkspaceLayout.h"
#include "ui/workspace/ValueText.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct MainWindowFixture : ::testing::Test
{
    AudioEngine engine { false };
    std::unique_ptr<MainComponent> main;
    std::vector<std::tuple<int, int, float, bool>> sent;
    std::set<int> keysDown;

    void SetUp() override
    {
        engine.setSong (makeNewProjectSong (-1));
        main = std::make_unique<MainComponent> (engine, false);
        main->audition.setSend ([this] (int channel, int key, float velocity, bool down) { sent.emplace_back (channel, key, velocity, down); });
        main->isKeyDown = [this] (int code) { return keysDown.count (code) != 0; };
    }

    void TearDown() override { main.reset(); }

    bool press (const juce::KeyPress& key) { return main->keyPressed (key); }

    static juce::KeyPress plain (char c) { return juce::KeyPress (c, juce::ModifierKeys(), (juce::juce_wchar) c); }

    static juce::String transientText()
    {
        const auto hint = ui::transientHint();
        return hint ? hint->text : juce::String();
    }

    static juce::String itemTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (! item.isSeparator)
                texts.add (item.text + (item.shortcutKeyDescription.isEmpty() ? "" : " [" + item.shortcutKeyDescription + "]")
                           + (item.isTicked ? " (ticked)" : "") + (item.isEnabled ? "" : " (disabled)"));
        }
        return texts.joinIntoString ("|");
    }

    static const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& prefix)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text.startsWith (prefix))
                return &it.getItem();
        return nullptr;
    }
};
} // namespace

TEST_F (MainWindowFixture, UnknownAndForwardedIdsAnswerAsTheirOwnersDo)
{
    EXPECT_FALSE (main->runAction ("no.such.action"));
    EXPECT_FALSE (main->runAction ("pianoRoll.noSuchThing")) << "the piano roll's answer";
    EXPECT_FALSE (main->runAction (""));

    const auto patterns = engine.getSong().patterns.size();
    ASSERT_LT (patterns, 9u);
    const auto before = engine.getSong().currentPattern;
    EXPECT_TRUE (main->runAction ("pattern.select9"));
    EXPECT_EQ (engine.getSong().currentPattern, before);

    // Every registered action outside the views' own areas is recognised by the dispatcher.
    for (const auto& action : keys::actions())
    {
        const std::string id = action.id;
        if (id.rfind ("pianoRoll.", 0) == 0 || id.rfind ("playlist.", 0) == 0 || id.rfind ("mixer.", 0) == 0)
            continue;
        if (id.rfind ("file.", 0) == 0 || id == "help.shortcuts" || id == "transport.record" || id == "view.tempoTapper"
            || id == "edit.history" || id == "rack.groupSelected" || id == "panel.quickAdd" || id == "view.touchKeyboard"
            || id.rfind ("tools.consolidate", 0) == 0)
            continue; // these open dialogs or windows; exercised elsewhere
        EXPECT_TRUE (main->runAction (id)) << id;
    }
}

TEST_F (MainWindowFixture, PlayStopReturnsToWhereItStartedAndPauseStays)
{
    // The device-less engine does not move on by itself: the test moves the position as playback would.
    auto& transport = engine.getTransport();
    transport.position.store (960.0);
    EXPECT_TRUE (main->runAction ("transport.playStop"));
    EXPECT_TRUE (engine.isPlaying());
    transport.position.store (5000.0);
    transport.pendingSeek.store (-1.0);
    main->runAction ("transport.playStop");
    EXPECT_FALSE (engine.isPlaying());
    EXPECT_DOUBLE_EQ (transport.pendingSeek.load(), 960.0);

    transport.pendingSeek.store (-1.0);
    transport.position.store (1000.0);
    main->runAction ("transport.pause");
    EXPECT_TRUE (engine.isPlaying());
    transport.position.store (3000.0);
    main->runAction ("transport.pause");
    EXPECT_FALSE (engine.isPlaying());
    EXPECT_DOUBLE_EQ (transport.pendingSeek.load(), -1.0) << "pause leaves the position where it stopped";
    EXPECT_DOUBLE_EQ (main->playStartPosition, 1000.0);
}

TEST_F (MainWindowFixture, PlayFromStartStopsAtTheLoopStartOnlyInSongMode)
{
    struct Case
    {
        int mode;
        std::int64_t loopStart, loopEnd;
        double expected;
    };
    const Case cases[] = { { 1, 960, 3840, 960.0 }, { 1, 0, 3840, 0.0 }, { 1, 0, 0, 0.0 }, { 0, 960, 3840, 0.0 } };
    auto& transport = engine.getTransport();
    for (const auto& c : cases)
    {
        engine.edit (
            [&] (Song& s) {
                s.mode = (std::uint8_t) c.mode;
                s.loopStart = c.loopStart;
                s.loopEnd = c.loopEnd;
            },
            false);
        transport.position.store (2000.0);
        transport.pendingSeek.store (-1.0);
        transport.rewindRequested.store (false);
        main->runAction ("transport.playFromStart");
        ASSERT_TRUE (engine.isPlaying());
        main->runAction ("transport.playFromStart");
        EXPECT_FALSE (engine.isPlaying());
        if (c.expected > 0.0)
            EXPECT_DOUBLE_EQ (transport.pendingSeek.load(), c.expected);
        else
            EXPECT_TRUE (transport.rewindRequested.load()) << c.mode << " " << c.loopStart;
        EXPECT_DOUBLE_EQ (main->playStartPosition, c.expected);
    }
}

TEST_F (MainWindowFixture, RecordingAndMetronomeToggles)
{
    auto options = engine.getRecordSettings();
    options.countInBars = 2;
    engine.setRecordSettings (options);
    main->runAction ("record.countIn");
    EXPECT_EQ (engine.getRecordSettings().countInBars, 0);
    main->runAction ("record.countIn");
    EXPECT_EQ (engine.getRecordSettings().countInBars, 1);
    EXPECT_TRUE (main->countInButton.getToggleState());

    const bool replace = engine.getRecordSettings().replaceNotes;
    main->runAction ("record.blend");
    EXPECT_NE (engine.getRecordSettings().replaceNotes, replace);
    const bool loop = engine.getRecordSettings().loopRecord;
    main->runAction ("record.loop");
    EXPECT_NE (engine.getRecordSettings().loopRecord, loop);

    const bool metronome = engine.getTransport().metronomeOn.load();
    main->runAction ("transport.metronome");
    EXPECT_NE (engine.getTransport().metronomeOn.load(), metronome);
    EXPECT_EQ (main->metronomeButton.getToggleState(), ! metronome);

    main->runAction ("record.stepEdit");
    EXPECT_TRUE (engine.isStepEditOn());
    EXPECT_TRUE (main->stepEditButton.getToggleState());
}

TEST_F (MainWindowFixture, TypingKeysPlayChordsOnEverySelectedChannelOnce)
{
    ASSERT_GE (engine.getSong().channels.size(), 2u);
    engine.setChannelSelection ({ 0, 1 }, 0);
    main->typingPianoOn = true;
    main->typingLayout = keys::typingLayoutIndex ("Major + Chords");

    EXPECT_TRUE (press (plain ('1')));
    ASSERT_EQ (sent.size(), 6u);
    const int expected[][2] = { { 0, 60 }, { 0, 64 }, { 0, 67 }, { 1, 60 }, { 1, 64 }, { 1, 67 } };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (std::get<0> (sent[i]), expected[i][0]);
        EXPECT_EQ (std::get<1> (sent[i]), expected[i][1]);
        EXPECT_FLOAT_EQ (std::get<2> (sent[i]), 0.8f);
        EXPECT_TRUE (std::get<3> (sent[i]));
    }
    EXPECT_TRUE (press (plain ('1'))) << "auto-repeat";
    EXPECT_EQ (sent.size(), 6u);

    keysDown.insert ('1');
    main->keyStateChanged (false);
    EXPECT_EQ (sent.size(), 6u) << "still held";
    keysDown.clear();
    main->keyStateChanged (false);
    ASSERT_EQ (sent.size(), 12u);
    EXPECT_FALSE (std::get<3> (sent.back()));
    EXPECT_TRUE (main->audition.sounding().empty());
}

TEST_F (MainWindowFixture, KeysReachActionsByTypingStateAndPlace)
{
    const auto mode = engine.getSong().mode;

    // L plays a note in the piano layout while typing; with typing off it switches the mode.
    main->typingPianoOn = true;
    engine.setChannelSelection ({ 0 }, 0);
    EXPECT_TRUE (press (plain ('l')));
    EXPECT_EQ (engine.getSong().mode, mode);
    EXPECT_FALSE (sent.empty());
    main->typingPianoOn = false;
    EXPECT_TRUE (press (plain ('l')));
    EXPECT_NE (engine.getSong().mode, mode);

    // While typing, Shift with a letter reaches only actions that work while typing; Ctrl reaches any.
    main->typingPianoOn = true;
    const bool recording = engine.getTransport().recording.load();
    EXPECT_FALSE (press (juce::KeyPress ('r', juce::ModifierKeys::shiftModifier, 'R')));
    EXPECT_EQ (engine.getTransport().recording.load(), recording);
    const bool metronome = engine.getTransport().metronomeOn.load();
    EXPECT_TRUE (press (juce::KeyPress ('m', juce::ModifierKeys::ctrlModifier, 'm')));
    EXPECT_NE (engine.getTransport().metronomeOn.load(), metronome);

    // A chord the user added runs before the default binding of the focused editor.
    main->typingPianoOn = false;
    main->workspace.focusedPanel = workspace::pianoRoll;
    main->keyMap.setChords ("transport.metronome", { { 'M', keys::modifier::ctrl }, { 'P', 0 } });
    EXPECT_TRUE (press (plain ('p')));
    EXPECT_EQ (engine.getTransport().metronomeOn.load(), metronome);

    // Function keys toggle panels.
    main->workspace.focusedPanel = workspace::playlist; // focused and visible: F5 hides it
    const bool visible = main->workspace.isPanelVisible (workspace::playlist);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::F5Key)));
    EXPECT_NE (main->workspace.isPanelVisible (workspace::playlist), visible);
    EXPECT_EQ (main->panelButtons[0].getToggleState(), ! visible);
}

TEST_F (MainWindowFixture, SecondaryWindowKeysSkipTextFieldKeys)
{
    juce::TextEditor field;
    field.setSize (100, 20);
    main->addAndMakeVisible (field);
    field.grabKeyboardFocus();
    main->workspace.focusedPanel = workspace::playlist;
    const bool visible = main->workspace.isPanelVisible (workspace::playlist);
    if (juce::Component::getCurrentlyFocusedComponent() == &field)
        EXPECT_FALSE (main->runSecondaryWindowKey (plain ('l')));
    EXPECT_TRUE (main->runSecondaryWindowKey (juce::KeyPress (juce::KeyPress::F5Key)));
    EXPECT_NE (main->workspace.isPanelVisible (workspace::playlist), visible);
    EXPECT_FALSE (main->runSecondaryWindowKey (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST_F (MainWindowFixture, StepEditWritesChordsAtOneCursorAndMovesOnce)
{
    main->runAction ("record.stepEdit");
    ASSERT_TRUE (engine.isStepEditOn());
    engine.setPosition (0.0);
    for (int key : { 60, 64, 67 })
        engine.feedMidiCapture (0, key, 0.7f, true, 0, false);
    for (int key : { 60, 64, 67 })
        engine.feedMidiCapture (0, key, 0.0f, false, 0, false);
    main->applyStepEdit();

    const auto& song = engine.getSong();
    const auto& notes = song.patterns[(size_t) song.currentPattern].notes;
    ASSERT_EQ (notes.size(), 3u);
    for (const auto& note : notes)
        EXPECT_EQ (note.position, 0);
    const auto step = notes[0].length;
    EXPECT_GT (step, 0);
    EXPECT_EQ (main->stepEditState.cursorTick, step);
    EXPECT_DOUBLE_EQ (engine.getTransport().pendingSeek.load(), (double) step);
    engine.getTransport().position.store ((double) step); // the seek as the audio thread applies it

    engine.feedMidiCapture (0, 62, 0.7f, true, 0, false);
    engine.feedMidiCapture (0, 62, 0.0f, false, 0, false);
    main->applyStepEdit();
    ASSERT_EQ (song.patterns[(size_t) song.currentPattern].notes.size(), 4u);
    EXPECT_EQ (song.patterns[(size_t) song.currentPattern].notes.back().position, step);
}

TEST_F (MainWindowFixture, OptionsGoToTheirHomesAndComeBack)
{
    auto options = main->currentUiOptions();
    options.typingOctave = 6;
    options.typingLayout = 5;
    options.noteNames = 2;
    options.metronomeVolume = 0.5;
    options.metronomeSound = 3;
    options.undoLevels = 55;
    options.previewVolume = 0.25;
    options.record.catchTicks = 480;
    options.record.loopRecord = false;
    options.quantizeSongJumps = 4;
    options.mixerLayout = 6;
    options.toolbar.uiScale = 150;
    options.followPianoRoll = false;
    main->applyUiOptions (options);
    EXPECT_EQ (engine.getUndoLimit(), 55);
    EXPECT_EQ (engine.getTransport().metronomeSound.load(), 3);
    EXPECT_EQ (viewOptions().noteNames.load(), 2);
    EXPECT_EQ (uioptions::write (main->currentUiOptions()), uioptions::write (options));
    main->applyUiOptions (UiOptions {});

    // Without a full start nothing is written.
    uiOptionsFile().deleteFile();
    main->saveUiOptions();
    EXPECT_FALSE (uiOptionsFile().exists());
}

TEST_F (MainWindowFixture, MenusShowChordsTicksAndState)
{
    const auto help = main->getMenuForIndex (8, {});
    EXPECT_TRUE (itemTexts (help).startsWith ("Shortcuts\tF1")) << itemTexts (help);
    EXPECT_EQ (itemTexts (main->getMenuForIndex (-1, {})), itemTexts (help));
    EXPECT_EQ (main->getMenuBarNames().size(), 8);

    auto file = main->getMenuForIndex (0, {});
    EXPECT_TRUE (itemTexts (file).startsWith ("New\tCtrl+N|")) << itemTexts (file);
    EXPECT_TRUE (itemTexts (file).contains ("(none) (disabled)"));
    main->keyMap.setChords ("file.new", {});
    file = main->getMenuForIndex (0, {});
    ASSERT_NE (findItem (file, "New"), nullptr);
    EXPECT_EQ (findItem (file, "New")->text, "New");
    const auto* exports = findItem (file, "Export");
    ASSERT_TRUE (exports != nullptr && exports->subMenu != nullptr);
    EXPECT_NE (findItem (*exports->subMenu, "Project skeleton..."), nullptr) << itemTexts (*exports->subMenu);

    for (int i = 0; i < 12; ++i)
        main->recentFiles.addFile (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("p" + juce::String (i) + ".kelv"));
    file = main->getMenuForIndex (0, {});
    int recent = 0;
    for (juce::PopupMenu::MenuItemIterator it (file); it.next();)
        recent += it.getItem().text.endsWith (".kelv") ? 1 : 0;
    EXPECT_EQ (recent, 10);
    const auto* more = findItem (file, "More recent projects");
    ASSERT_NE (more, nullptr);
    ASSERT_NE (more->subMenu, nullptr);
    EXPECT_EQ (more->subMenu->getNumItems(), 2);

    // Undo reads "Undo (redo)" once there is something to redo, and then redoes.
    main->alternateUndo = false;
    engine.edit ([] (Song& s) { s.swing = 0.5f; }, true);
    auto edit = main->getMenuForIndex (1, {});
    ASSERT_NE (findItem (edit, "Undo\t"), nullptr) << itemTexts (edit);
    findItem (edit, "Undo\t")->action();
    EXPECT_FLOAT_EQ (engine.getSong().swing, 0.0f);
    edit = main->getMenuForIndex (1, {});
    ASSERT_NE (findItem (edit, "Undo (redo)"), nullptr) << itemTexts (edit);
    findItem (edit, "Undo (redo)")->action();
    EXPECT_FLOAT_EQ (engine.getSong().swing, 0.5f);

    // Auto scrolling is ticked only when the playlist and the piano roll both follow.
    auto& globals = EditorGlobals::instance();
    for (int editor : { 0, 1, 2, 3 })
        globals.setFollowFor (editor, editor == 0, false);
    auto options = main->getMenuForIndex (5, {});
    ASSERT_NE (findItem (options, "Auto scrolling"), nullptr);
    EXPECT_FALSE (findItem (options, "Auto scrolling")->isTicked);
    findItem (options, "Auto scrolling")->action();
    for (int editor : { 0, 1, 2, 3 })
        EXPECT_TRUE (globals.followFor (editor)) << editor;
}

TEST (MenuBarLists, CountedNamesMostUsedFirst)
{
    EXPECT_EQ (formatCountedNames ({ { "A", 1 }, { "B", 3 }, { "C", 3 } }), "  C (3)\n  B (3)\n  A");
    EXPECT_EQ (formatCountedNames ({}), "");
}

TEST_F (MainWindowFixture, PanelMenusFollowTheKeyMapAndTheSong)
{
    juce::PopupMenu menu;
    main->addPanelMenuItems (workspace::playlist, menu);
    ASSERT_NE (findItem (menu, "Mute"), nullptr);
    EXPECT_EQ (findItem (menu, "Mute")->text, "Mute\tAlt+M");
    EXPECT_FALSE (findItem (menu, "Turn pattern blocks into clips")->isEnabled);
    EXPECT_FALSE (findItem (menu, "Zoom on performance clips")->isEnabled);
    const auto* zoom = findItem (menu, "Zoom");
    ASSERT_NE (zoom, nullptr);
    ASSERT_NE (zoom->subMenu, nullptr);
    EXPECT_EQ (zoom->subMenu->getNumItems(), 8);

    main->keyMap.setChords ("playlist.muteClips", { { 'K', keys::modifier::ctrl } });
    juce::PopupMenu rebound;
    main->addPanelMenuItems (workspace::playlist, rebound);
    EXPECT_EQ (findItem (rebound, "Mute")->text, "Mute\tCtrl+K");
    main->keyMap.setChords ("playlist.muteClips", {});
    juce::PopupMenu bare;
    main->addPanelMenuItems (workspace::playlist, bare);
    EXPECT_EQ (findItem (bare, "Mute")->text, "Mute");

    juce::PopupMenu rack;
    main->addPanelMenuItems (workspace::channelDeck, rack);
    const bool muteRemoved = viewOptions().muteRemovedSteps.load();
    ASSERT_NE (findItem (rack, "Mute removed steps"), nullptr);
    findItem (rack, "Mute removed steps")->action();
    EXPECT_NE (viewOptions().muteRemovedSteps.load(), muteRemoved);
    viewOptions().muteRemovedSteps = muteRemoved;

    juce::PopupMenu pianoRollMenu;
    main->addPanelMenuItems (workspace::pianoRoll, pianoRollMenu);
    const auto* tools = findItem (pianoRollMenu, "Tools");
    ASSERT_NE (tools, nullptr);
    EXPECT_EQ (tools->subMenu->getNumItems(), 14);
    juce::PopupMenu none;
    main->addPanelMenuItems (7, none);
    EXPECT_EQ (none.getNumItems(), 0);
}

TEST_F (MainWindowFixture, ControlHintsAndQuickTipsNameTheBoundKeys)
{
    EXPECT_EQ (main->chordTag ("file.new"), "[Ctrl][N]");
    EXPECT_EQ (main->chordTag ("transport.playStop"), "[Space]");
    EXPECT_EQ (main->chordTag ("pattern.next"), "(Numpad +)");
    EXPECT_EQ (main->chordTag ("view.audioEditor"), "");
    EXPECT_EQ (main->chordTag ("edit.redo"), "[Ctrl][Y]") << "only the first chord";
    main->keyMap.setChords ("file.save", { { ',', keys::modifier::ctrl } });
    EXPECT_EQ (main->chordTag ("file.save"), "(Ctrl+,)");

    auto hint = [] (juce::Component& c) { return c.getProperties()["kelvHint"].toString(); };
    main->keyMap.setChords ("file.saveAs", {});
    main->keyMap.setChords ("transport.pause", {});
    main->updateControlHints();
    EXPECT_EQ (hint (main->newButton), "New project  [Ctrl][N]");
    EXPECT_TRUE (hint (main->saveButton).endsWith ("save as: "));
    EXPECT_TRUE (hint (main->playButton).endsWith ("[Space]   pause"));
    EXPECT_EQ (hint (main->patternModeButton).fromLastOccurrenceOf ("  ", false, false), "[L]");
    EXPECT_EQ (hint (main->songModeButton).fromLastOccurrenceOf ("  ", false, false), "[L]");
    EXPECT_FALSE (hint (main->blendButton).contains ("["));
    EXPECT_TRUE (hint (main->panelButtons[0]).startsWith ("Playlist: "));
    EXPECT_TRUE (hint (main->panelButtons[0]).endsWith ("[F5]"));
    EXPECT_TRUE ((bool) main->undoButton.getProperties()["kelvHintMenu"]);

    EXPECT_EQ (ui::quickTipOf (main->saveButton), "Save project\tCtrl+,");
    EXPECT_EQ (ui::quickTipOf (main->blendButton), "Blend recorded notes\tCtrl+B");
    EXPECT_EQ (ui::quickTipOf (main->stopButton), "Stop");
    EXPECT_EQ (ui::quickTipOf (main->tempoDisplay), "Tempo (BPM)");
    EXPECT_EQ (ui::quickTipOf (main->panelButtons[3]), "Mixer\tF9");
}

TEST (KeyboardHelp, SheetHeightFollowsTheFunctionKeyLines)
{
    keys::KeyMap empty;
    for (auto& list : empty.chords)
        list.clear();
    EXPECT_EQ (MainComponent::makeHelpContent (&empty)->getHeight(), 520);

    auto withLines = [&] (int count) {
        keys::KeyMap map = empty;
        for (int i = 0; i < count; ++i)
            map.chords[(size_t) i] = { { keys::keycode::f1 + i % 12, (std::uint8_t) (i < 12 ? 0 : keys::modifier::shift) } };
        return MainComponent::makeHelpContent (&map)->getHeight();
    };
    EXPECT_EQ (withLines (20), 520);
    EXPECT_EQ (withLines (21), 22 * 21 + 68);

    auto sheet = MainComponent::makeHelpContent (nullptr);
    EXPECT_EQ (sheet->getWidth(), 1500);
    const auto image = sheet->createComponentSnapshot (sheet->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (2, 2), theme::boxFill);
    const int a = (1500 - 120) / 4;
    EXPECT_EQ (image.getPixelAt (3 * a + 97, 30), theme::accent) << "the function-key column's accent bar";
    EXPECT_EQ (image.getPixelAt (25, 30), theme::accent) << "the first section's accent bar";
}

TEST (ScreenAboutWindow, TitleLogoAndOneButton)
{
    KELV_NEEDS_DISPLAY();
    auto about = MainComponent::makeAboutWindow();
    EXPECT_EQ (about->getName(), "Tavlen 0.1.24");
    EXPECT_EQ (about->getNumButtons(), 1);
    EXPECT_EQ (about->getNumCustomComponents(), 1);
}

TEST (ScreenKeyboardHelp, WritesAPictureWhenAsked)
{
    const auto* path = std::getenv ("KELV_SHOT_DIR");
    if (path == nullptr)
        GTEST_SKIP() << "set KELV_SHOT_DIR to write pictures";
    auto sheet = MainComponent::makeHelpContent (nullptr);
    const auto image = sheet->createComponentSnapshot (sheet->getLocalBounds(), true, 1.0f);
    juce::FileOutputStream out (juce::File (path).getChildFile ("help-sheet.png"));
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream (image, out);
}

TEST_F (MainWindowFixture, LastNudgedMenuCopiesPastesAndClamps)
{
    EXPECT_EQ (itemTexts (main->makeLastNudgedMenu (1)), "No parameter (disabled)");

    const AutomationTarget volume { AutomationTarget::channelVolume, 0, 0, 0 };
    main->setTweakedValue (volume, 1.7f);
    EXPECT_FLOAT_EQ (engine.currentValueOf (volume), 1.0f);
    main->setTweakedValue (volume, -0.2f);
    EXPECT_FLOAT_EQ (engine.currentValueOf (volume), 0.0f);
    ASSERT_TRUE (engine.lastNudgedTarget (0).has_value());
    EXPECT_EQ (*engine.lastNudgedTarget (0), volume);

    lastNudgedClipboard() = -1.0f;
    main->setTweakedValue (volume, 0.25f);
    auto menu = main->makeLastNudgedMenu (0);
    ASSERT_NE (findItem (menu, "Paste value"), nullptr);
    EXPECT_FALSE (findItem (menu, "Paste value")->isEnabled);
    findItem (menu, "Copy value")->action();
    EXPECT_FLOAT_EQ (lastNudgedClipboard(), 0.25f);

    main->setTweakedValue (volume, 0.9f);
    menu = main->makeLastNudgedMenu (0);
    ASSERT_TRUE (findItem (menu, "Paste value")->isEnabled);
    findItem (menu, "Paste value")->action();
    EXPECT_FLOAT_EQ (engine.currentValueOf (volume), 0.25f);
    lastNudgedClipboard() = -1.0f;
}

TEST_F (MainWindowFixture, PerformancePreparationMovesTheSongOneUndoStep)
{
    engine.edit ([] (Song& s) { s.mode = 0; }, false);
    const auto before = engine.getSong();
    main->applyPerformancePreparation (2, 4); // the dialog's defaults: 16 markers, 1 bar (16 steps)
    const auto& song = engine.getSong();
    EXPECT_TRUE (song.performanceMode);
    EXPECT_EQ (song.mode, 1);
    EXPECT_EQ (song.startMarkerTick(), 16 * 16 * 240);
    main->runAction ("edit.undoBackwards");
    EXPECT_FALSE (engine.getSong().performanceMode);
    EXPECT_EQ (engine.getSong().startMarkerTick(), before.startMarkerTick());
}

TEST (ScreenPerformanceDialog, DefaultsAndItems)
{
    KELV_NEEDS_DISPLAY();
    AudioEngine engine (false);
    MainComponent main (engine, false);
    auto dialog = main.makePerformanceDialog();
    EXPECT_EQ (dialog->getComboBoxComponent ("count")->getText(), "16");
    EXPECT_EQ (dialog->getComboBoxComponent ("spacing")->getText(), "1 bar");
    EXPECT_EQ (dialog->getComboBoxComponent ("spacing")->getNumItems(), 8);
}

TEST_F (MainWindowFixture, StopGoesToTheRememberedSeekThenToTheStart)
{
    auto& globals = EditorGlobals::instance();
    auto& transport = engine.getTransport();
    globals.rememberSeek = true;
    globals.rememberedSeek = 4.0 * 3840.0;
    engine.edit ([] (Song& s) { s.mode = 1; }, false);
    engine.startPlayback();
    transport.pendingSeek.store (-1.0);
    transport.rewindRequested.store (false);
    main->stopFromButton (false);
    EXPECT_FALSE (engine.isPlaying());
    EXPECT_DOUBLE_EQ (transport.pendingSeek.load(), 4.0 * 3840.0);
    EXPECT_FALSE (transport.rewindRequested.load());

    main->stopFromButton (false); // stopped already: back to the start
    EXPECT_TRUE (transport.rewindRequested.load());
    EXPECT_DOUBLE_EQ (main->playStartPosition, 0.0);
    globals.rememberSeek = false;

    const auto menu = main->makeStopMenu();
    EXPECT_TRUE (itemTexts (menu).contains ("All notes off (panic)\tdouble-click"));
}

TEST_F (MainWindowFixture, WindowsTipShowsOnTheFirstThreeStarts)
{
    const auto file = dataFolder().getChildFile ("windows-tip.txt");
    file.deleteFile();
    for (int start = 1; start <= 4; ++start)
    {
        ui::setTransientHint ({}, 0);
        main->showWindowsTip();
        EXPECT_EQ (transientText().isNotEmpty(), start <= 3) << start;
    }
    EXPECT_EQ (file.loadFileAsString(), "3");
    file.deleteFile();
    main->showWindowsTip();
    EXPECT_TRUE (transientText().startsWith ("Windows: [F5] Playlist  [F6] Channel Deck")) << transientText();
    file.deleteFile();
}

TEST_F (MainWindowFixture, MetronomeMenusShowSoundAndVolume)
{
    EXPECT_EQ (ui::faderText (1.0), "100% (0.0 dB)");
    EXPECT_EQ (ui::faderText (2.0), "125% (3.9 dB)");
    EXPECT_EQ (ui::faderText (0.0), "0% (-inf dB)");

    engine.getTransport().metronomeSound.store (7);
    const auto sounds = main->makeMetronomeMenu();
    EXPECT_TRUE (findItem (sounds, "Tick")->isTicked) << "a stored sound outside 0..4 counts as Tick";
    findItem (sounds, "Cowbell")->action();
    EXPECT_EQ (engine.getTransport().metronomeSound.load(), 3);

    const auto options = main->getMenuForIndex (5, {});
    EXPECT_NE (findItem (options, "Metronome volume (100% (0.0 dB))..."), nullptr) << itemTexts (options);

    main->typingOctave = 6;
    main->typingRoot = 5;
    main->typingLayout = 0;
    const auto typing = main->makeTypingPianoMenu();
    findItem (typing, "Reset")->action();
    EXPECT_EQ (main->typingOctave, 4);
    EXPECT_EQ (main->typingRoot, 0);
    EXPECT_EQ (main->typingLayout, keys::defaultTypingLayout());
}

TEST_F (MainWindowFixture, NoteTrailFillsAnEmptyPatternOrANewOne)
{
    engine.edit ([] (Song& s) { s.patterns.clear(); s.currentPattern = 0; }, false);
    engine.feedMidiCapture (0, 60, 0.8f, true, -1, false);
    engine.feedMidiCapture (0, 60, 0.0f, false, -1, false);
    engine.feedMidiCapture (9999, 62, 0.8f, true, -1, false); // a channel the song does not have
    engine.feedMidiCapture (9999, 62, 0.0f, false, -1, false);
    main->dumpNoteTrail (2);
    const auto& song = engine.getSong();
    ASSERT_EQ (song.patterns.size(), 1u);
    ASSERT_EQ (song.patterns[0].notes.size(), 1u);
    EXPECT_EQ (song.patterns[0].notes[0].key, 60);
    EXPECT_EQ (song.patterns[0].notes[0].position, 0);
    EXPECT_TRUE (transientText().startsWith ("Note trail: 1 notes")) << transientText();
    main->runAction ("edit.undoBackwards");
    EXPECT_TRUE (engine.getSong().patterns.empty());
}

TEST_F (MainWindowFixture, KeyMapFileRebindsKeysHintsAndMenus)
{
    const auto file = dataFolder().getChildFile ("keys.json");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("{\n  \"file.save\": [\"ctrl+shift+s\"],\n  \"file.new\": [],\n  \"no.such\": [\"F1\"]\n}\n"));
    main->keysChanged();
    EXPECT_EQ (main->shortcutSuffix ("file.save"), "\tCtrl+Shift+S");
    EXPECT_EQ (main->shortcutSuffix ("file.saveAs"), "\tCtrl+Shift+S") << "Save As keeps its chord";
    EXPECT_EQ (main->newButton.getProperties()["kelvHint"].toString(), "New project");
    EXPECT_EQ (findItem (main->getMenuForIndex (0, {}), "New")->text, "New");

    // A damaged file: what was read before the damage stays, the rest are the defaults.
    ASSERT_TRUE (file.replaceWithText ("{\"file.new\": [\"F3\"] \"file.open\": []}"));
    main->keysChanged();
    EXPECT_EQ (main->shortcutSuffix ("file.new"), "\tF3");
    EXPECT_EQ (main->shortcutSuffix ("file.open"), "\tCtrl+O");
    EXPECT_EQ (main->shortcutSuffix ("file.save"), "\tCtrl+S");

    ASSERT_TRUE (file.replaceWithText ("[1, 2]"));
    main->keysChanged();
    EXPECT_EQ (main->shortcutSuffix ("file.new"), "\tCtrl+N");
    file.deleteFile();
    main->keysChanged();
    EXPECT_EQ (main->keyMap, keys::KeyMap::defaults());
}

TEST_F (MainWindowFixture, StepEditInSongModeFollowsThePatternClip)
{
    engine.edit (
        [] (Song& s) {
            s.mode = 1;
            Clip clip;
            clip.kind = Clip::patternClip;
            clip.pattern = s.currentPattern;
            clip.track = 0;
            clip.start = 3840;
            clip.length = 3840;
            s.playlist.push_back (clip);
        },
        false);
    main->runAction ("record.stepEdit");
    engine.getTransport().position.store (3840.0 + 480.0);
    engine.feedMidiCapture (0, 60, 0.7f, true, 0, false);
    engine.feedMidiCapture (0, 60, 0.0f, false, 0, false);
    main->applyStepEdit();
    const auto& song = engine.getSong();
    const auto& notes = song.patterns[(size_t) song.currentPattern].notes;
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].position, 480) << "the cursor starts where the clip plays the pattern";
    EXPECT_DOUBLE_EQ (engine.getTransport().pendingSeek.load(), 3840.0 + 480.0 + (double) notes[0].length)
        << "the position moves on inside the clip";
}

TEST_F (MainWindowFixture, RackActionsReachTheChannelDeck)
{
    engine.edit (
        [] (Song& s) {
            while (s.channels.size() < 3)
                s.channels.push_back (s.channels.empty() ? ChannelDef {} : s.channels.back());
            for (size_t i = 0; i < s.channels.size(); ++i)
                s.channels[i].name = "ch" + std::to_string (i);
        },
        false);
    const auto count = engine.getSong().channels.size();

    EXPECT_TRUE (main->runAction ("rack.mute2"));
    EXPECT_TRUE (engine.getSong().channels[1].muted);
    EXPECT_TRUE (main->runAction ("rack.mute2"));
    EXPECT_FALSE (engine.getSong().channels[1].muted);
    EXPECT_TRUE (main->runAction ("rack.mute10")); // no tenth channel: nothing
    EXPECT_TRUE (main->runAction ("rack.solo1"));
    EXPECT_FALSE (engine.getSong().channels[0].muted);
    EXPECT_TRUE (engine.getSong().channels[1].muted);
    EXPECT_FALSE (main->runAction ("rack.mute")) << "not a registered id";

    main->runAction ("rack.selectAll");
    EXPECT_EQ (engine.getSelectedChannels().size(), count);

    main->channelDeck.setSelection ({ 0 }, 0);
    main->runAction ("rack.moveDown");
    EXPECT_EQ (engine.getSong().channels[1].name, "ch0");
    main->runAction ("rack.clone");
    EXPECT_EQ (engine.getSong().channels.size(), count + 1);
}

struct ScreenMainWindow : MainWindowFixture
{
};

TEST_F (ScreenMainWindow, ToolCommandsOpenRaiseAndCloseTheirWindows)
{
    KELV_NEEDS_DISPLAY();
    closeAllToolWindows();
    EXPECT_TRUE (main->runAction ("view.tempoTapper"));
    auto* tapper = findToolWindow ("tempo-tapper");
    ASSERT_NE (tapper, nullptr);
    EXPECT_NE (dynamic_cast<TempoTapperPanel*> (tapper->getContentComponent()), nullptr);

    EXPECT_TRUE (main->runAction ("edit.history"));
    auto* history = findToolWindow ("history");
    ASSERT_NE (history, nullptr);
    main->runAction ("edit.history"); // raised, not opened twice
    EXPECT_EQ (findToolWindow ("history"), history);
    EXPECT_EQ (toolWindowCount(), 2);

    main->showShortcutManager();
    auto* manager = findToolWindow ("shortcuts");
    ASSERT_NE (manager, nullptr);
    auto* panel = dynamic_cast<ShortcutPanel*> (manager->getContentComponent());
    ASSERT_NE (panel, nullptr);
    panel->selectAction ("file.new");
    panel->startCapture (true);
    panel->chordCaught (keys::parseChord ("Ctrl+Alt+F2").value());
    EXPECT_EQ (main->shortcutSuffix ("file.new"), "\tCtrl+Alt+F2") << "the main window reloads the key map";
    panel->resetAll();
    EXPECT_EQ (main->keyMap, keys::KeyMap::defaults());

    EXPECT_TRUE (main->runAction ("view.closeWindows"));
    EXPECT_EQ (toolWindowCount(), 0);
    keyMapFile().deleteFile();

    EXPECT_TRUE (main->runAction ("view.touchKeyboard"));
    EXPECT_TRUE (isTouchKeyboardOpen());
    EXPECT_TRUE (findItem (main->getMenuForIndex (4, {}), "Touch keyboard")->isTicked);
    EXPECT_TRUE (main->runAction ("view.touchKeyboard"));
    EXPECT_FALSE (isTouchKeyboardOpen());

    // The quick-add palette: the action opens it, again closes it; a choice adds and closes.
    EXPECT_TRUE (main->runAction ("panel.quickAdd"));
    ASSERT_NE (findToolWindow ("quickadd"), nullptr);
    EXPECT_TRUE (main->runAction ("panel.quickAdd"));
    EXPECT_EQ (findToolWindow ("quickadd"), nullptr);
    main->showQuickAdd();
    auto* palette = dynamic_cast<QuickAddPalette*> (findToolWindow ("quickadd")->getContentComponent());
    ASSERT_NE (palette, nullptr);
    const auto channelsBefore = engine.getSong().channels.size();
    palette->filterField.setText ("Clap", false);
    palette->textEditorTextChanged (palette->filterField);
    palette->chooseHighlighted();
    EXPECT_EQ (engine.getSong().channels.size(), channelsBefore + 1);
    EXPECT_EQ (engine.getSong().channels.back().name, "Clap");
    EXPECT_EQ (findToolWindow ("quickadd"), nullptr);
    closeAllToolWindows();
    test::pumpMessages();
}

namespace
{
/** Waits, without a deadline, for the autosave worker, then delivers its completion. */
void finishAutosave (MainComponent& main)
{
    while (main.autosaveBusy->load())
        juce::Thread::sleep (2);
    test::pumpMessages();
}

juce::StringArray autosavedNames()
{
    juce::StringArray names;
    for (const auto& file : autosaveFolder().findChildFiles (juce::File::findFiles, false, "*.kelv"))
        names.add (file.getFileNameWithoutExtension());
    names.sort (false);
    return names;
}
} // namespace

TEST_F (MainWindowFixture, RecordingsGoBesideTheProjectUnderItsName)
{
    EXPECT_EQ (MainComponent::recordedAudioFolder ({}), defaultRecordingsFolder());
    const auto project = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Song").getChildFile ("Song.kelv");
    EXPECT_EQ (MainComponent::recordedAudioFolder (project), project.getParentDirectory().getChildFile ("Audio").getChildFile ("Recorded"));

    main->projectFile = project;
    main->projectName = "Song: take?";
    main->updateRecordingTarget();
    EXPECT_EQ (engine.getRecordingsFolder(), MainComponent::recordedAudioFolder (project));
    main->projectFile = juce::File();
    main->projectName = {};
    main->updateRecordingTarget();
    EXPECT_EQ (engine.getRecordingsFolder(), defaultRecordingsFolder());
}

TEST_F (MainWindowFixture, AutosaveWritesDatedCopiesAndKeepsTheNewest)
{
    autosaveFolder().deleteRecursively();
    main->projectName = "Tune";
    main->autosaveKeep = 2;
    for (int i = 0; i < 3; ++i)
    {
        main->autosave();
        finishAutosave (*main);
    }
    const auto names = autosavedNames();
    ASSERT_EQ (names.size(), 2) << names.joinIntoString (", ");
    for (const auto& name : names)
    {
        EXPECT_TRUE (name.startsWith ("Tune (autosaved on ")) << name;
        juce::String error;
        EXPECT_TRUE (ProjectFile::load (autosaveFolder().getChildFile (name + ".kelv"), error).has_value()) << error;
    }
    EXPECT_EQ (main->projectFile, juce::File()) << "the project itself is not saved";
    autosaveFolder().deleteRecursively();
}

TEST_F (MainWindowFixture, AutosaveClockWaitsForRecordingAndForChanges)
{
    autosaveFolder().deleteRecursively();
    main->autosaveMinutes = 1;
    main->autosaveTicks = 1799;
    engine.songModified = false;
    main->tickAutosaveClock();
    EXPECT_EQ (main->autosaveTicks, 0) << "an unchanged song starts the count over";
    EXPECT_EQ (autosavedNames().size(), 0);

    main->autosaveTicks = 1799;
    engine.songModified = true;
    engine.getTransport().recording.store (true);
    main->tickAutosaveClock();
    main->tickAutosaveClock();
    EXPECT_EQ (main->autosaveTicks, 1801);
    EXPECT_FALSE (main->autosaveBusy->load());
    engine.getTransport().recording.store (false);
    main->tickAutosaveClock();
    EXPECT_EQ (main->autosaveTicks, 0);
    finishAutosave (*main);
    EXPECT_EQ (autosavedNames().size(), 1);

    // Waiting for the save pumps messages, so the window's own timer may have ticked meanwhile.
    main->autosaveMinutes = 0;
    const auto ticks = main->autosaveTicks;
    main->tickAutosaveClock();
    EXPECT_EQ (main->autosaveTicks, ticks) << "autosave off: the clock stands still";
    autosaveFolder().deleteRecursively();
}

TEST_F (MainWindowFixture, SavingOverAProjectKeepsADatedCopyFirst)
{
    autosaveFolder().deleteRecursively();
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto file = folder.getFile().getChildFile ("Beat.kelv");
    ASSERT_TRUE (main->saveProjectTo (file));
    EXPECT_EQ (autosavedNames().size(), 0) << "nothing to overwrite yet";
    ASSERT_TRUE (main->saveProjectTo (file));
    const auto names = autosavedNames();
    ASSERT_EQ (names.size(), 1);
    EXPECT_TRUE (names[0].startsWith ("Beat (overwritten on ")) << names[0];
    folder.getFile().deleteRecursively();
    autosaveFolder().deleteRecursively();
}

TEST_F (MainWindowFixture, RevertingToABackupReplacesTheSongButNotTheFile)
{
    autosaveFolder().deleteRecursively();
    main->projectName = "Groove";
    engine.edit ([] (Song& s) { s.bpm = 97.0; }, true);
    main->autosave();
    finishAutosave (*main);
    const auto names = autosavedNames();
    ASSERT_EQ (names.size(), 1);

    engine.edit ([] (Song& s) { s.bpm = 150.0; }, true);
    engine.songModified = false;
    main->revertTo (autosaveFolder().getChildFile (names[0] + ".kelv"));
    EXPECT_DOUBLE_EQ (engine.getSong().bpm, 97.0);
    EXPECT_TRUE (engine.songModified);
    EXPECT_FALSE (engine.canUndo()) << "the reverted song starts a fresh history";
    EXPECT_EQ (main->projectName, "Groove");
    EXPECT_EQ (main->projectFile, juce::File());
    autosaveFolder().deleteRecursively();
}

TEST_F (ScreenMainWindow, ClosingTheOtherWindowsLeavesTheActiveOne)
{
    KELV_NEEDS_DISPLAY();
    closeAllToolWindows();
    auto panel = [] {
        auto c = std::make_unique<juce::Component>();
        c->setSize (120, 80);
        return c;
    };
    openToolWindow (panel(), "One", "one");
    auto* two = openToolWindow (panel(), "Two", "two");
    auto* active = juce::TopLevelWindow::getActiveTopLevelWindow();
    main->runAction ("view.closeUnfocusedWindows");
    const int open = (findToolWindow ("one") != nullptr ? 1 : 0) + (findToolWindow ("two") != nullptr ? 1 : 0);
    EXPECT_EQ (open, active == two || active == findToolWindow ("one") ? 1 : 0);
    closeAllToolWindows();
    test::pumpMessages();
}

TEST_F (MainWindowFixture, NamedLayoutsSaveAndComeBack)
{
    layoutsFolder().deleteRecursively();
    main->setSize (1400, 800);
    EXPECT_EQ (itemTexts (main->layoutsMenu()), "(none saved yet) (disabled)|Open layouts folder");

    main->runAction ("panel.mixer");
    main->workspace.toggleMaximised (workspace::mixer);
    ASSERT_TRUE (main->workspace.saveNamedLayout ("Mixing"));
    main->workspace.resetLayout();
    main->workspace.hidePanel (workspace::mixer);
    ASSERT_FALSE (main->workspace.isPanelVisible (workspace::mixer));

    const auto menu = main->layoutsMenu();
    EXPECT_EQ (itemTexts (menu), "Mixing|Open layouts folder");
    findItem (menu, "Mixing")->action();
    EXPECT_TRUE (main->workspace.isPanelVisible (workspace::mixer));
    EXPECT_TRUE (main->workspace.isPanelMaximised (workspace::mixer));
    EXPECT_EQ (main->workspace.focusedPanel, workspace::mixer);

    const auto file = layoutsFolder().getChildFile ("Mixing.txt");
    EXPECT_TRUE (file.loadFileAsString().startsWith ("kelv-layout 1\r\n"));
    file.replaceWithText ("not a layout");
    EXPECT_FALSE (main->workspace.loadNamedLayout (file));
    layoutsFolder().deleteRecursively();
}

TEST_F (MainWindowFixture, MidiLightClickReadsTheInputsAgain)
{
    main->midiListTicks = 17;
    main->midiLight.mouseUp (test::mouseAt (main->midiLight, {}));
    EXPECT_EQ (main->midiListTicks, 0);
}

TEST_F (MainWindowFixture, AudioLoggerItemStartsAndStopsTheLog)
{
    auto* logger = engine.audioLogger();
    EXPECT_EQ (findItem (main->getMenuForIndex (5, {}), "Audio logger")->isTicked, false);
    main->toggleAudioLogger();
    ASSERT_TRUE (logger->isLogging());
    const auto file = logger->getFile();
    EXPECT_TRUE (file.isAChildOf (AudioLogger::defaultFolder()));
    EXPECT_TRUE (transientText().startsWith ("Audio logger: recording the Master to KELV log ")) << transientText();
    EXPECT_TRUE (findItem (main->getMenuForIndex (5, {}), "Audio logger")->isTicked);
    main->toggleAudioLogger();
    EXPECT_FALSE (logger->isLogging());
    EXPECT_EQ (transientText(), "Audio logger: saved " + file.getFileName() + " (0.0 s)");
    AudioLogger::defaultFolder().deleteRecursively();
}

TEST_F (MainWindowFixture, MenusOfferTheToolWindowsWithTheirKeys)
{
    const std::pair<int, const char*> items[] = {
        { 0, "Revert to last backup..." },
        { 1, "Undo history...\tCtrl+Alt+H" },
        { 1, "Quick-add palette..." },
        { 4, "Tempo tapper\tCtrl+F5" },
        { 4, "Touch keyboard\tAlt+F7" },
        { 4, "Close all windows (plugins, channel settings, tools)\tF12" },
        { 4, "Close all windows except the focused one\tCtrl+F12" },
        { 4, "Plugin database (in the Browser)\tShift+F8" },
        { 4, "Save layout as..." },
        { 4, "Load layout" },
        { 5, "Manage shortcuts..." },
        { 5, "Audio logger (record everything the Master plays)" },
        { 5, "Toolbar" },
        { 6, "Quick audio recording: arm the selected insert..." },
        { 6, "Select unused channels" },
    };
    for (const auto& [index, text] : items)
    {
        const auto menu = main->getMenuForIndex (index, {});
        EXPECT_NE (findItem (menu, text), nullptr) << index << ": " << text << " in " << itemTexts (menu);
    }

    findItem (main->getMenuForIndex (6, {}), "Select unused channels")->action();
    EXPECT_TRUE (main->workspace.isPanelVisible (workspace::channelDeck));
    EXPECT_EQ (main->workspace.focusedPanel, workspace::channelDeck);
}

TEST_F (MainWindowFixture, ImportReportListsOnlyWhatHappened)
{
    EXPECT_TRUE (main->pluginReportText().isEmpty());
    EXPECT_NE (findItem (main->getMenuForIndex (7, {}), "Last DO Rodive import report"), nullptr);

    engine.drpImportReport.approximatedBySynth = { { "Pad", 1 }, { "Bass", 3 } };
    engine.drFoundPlugins = { "Alpha", "Beta" };
    engine.drpImportReport.missingSamples = 2;
    EXPECT_EQ (main->pluginReportText(), "Approximated by the built-in synth:\n  Bass (3)\n  Pad\n\n"
                                         "Plugins found on this PC:\n  Alpha\n  Beta\n\n"
                                         "Samples missing on this machine: 2");
    engine.drpImportReport = {};
    engine.drFoundPlugins.clear();

    engine.drpImportReport.unsupported = { { "Pattern events: target not reproduced", 2 } };
    EXPECT_EQ (main->pluginReportText(), "Not reproduced:\n  Pattern events: target not reproduced (2)");
    engine.drpImportReport = {};
}
