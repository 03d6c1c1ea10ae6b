#pragma once

#include "app/platform/NamedLock.h"
#include "engine/AudioEngine.h"
#include "plugins/PluginHost.h"
#include "ui/browser/BrowserComponent.h"
#include "ui/channeldeck/ChannelDeckComponent.h"
#include "ui/hints/HintBar.h"
#include "ui/keys/KeyMap.h"
#include "ui/keys/TypingLayouts.h"
#include "ui/widgets/DelayedCalls.h"
#include "ui/mainwindow/MainWindowParts.h"
#include "ui/mainwindow/NoteAudition.h"
#include "ui/mainwindow/PatternControls.h"
#include "ui/mainwindow/TempoDisplay.h"
#include "ui/mainwindow/UiOptions.h"
#include "ui/mainwindow/ToolbarLayout.h"
#include "ui/mainwindow/UiTrace.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/playlist/PlaylistComponent.h"
#include "ui/theme/EditorGlobals.h"
#include "ui/theme/IconButton.h"
#include "ui/toolbar/EditOverlay.h"
#include "ui/toolbar/ToolbarWidgets.h"
#include "ui/widgets/Hints.h"
#include "ui/workspace/Workspace.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <map>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kelv
{
class AudioEngine;

/** The lines of the plugin report: "  name", with " (count)" from 2 on, most used first. */
juce::String formatCountedNames (const std::map<std::string, int>& counts);

/** The value "Copy value" of the last-nudged menus keeps for "Paste value"; -1 while nothing was copied. */
float& lastNudgedClipboard();

/** The content of the application's main window: menu bar, toolbar with its eight groups, hint
    bar, the five docked views in the workspace, and the 30 Hz interface timer. It refers to the
    engine and never owns it. Everything here runs on the message thread. */
class MainComponent : public juce::Component,
                      public juce::DragAndDropContainer,
                      public ui::HintSource,
                      public juce::MenuBarModel,
                      public juce::Timer,
                      public juce::ChangeListener
{
public:
    using TempoDisplay = mainwindow::TempoDisplay;
    using PatternBox = mainwindow::PatternBox;
    using PatternSelector = mainwindow::PatternSelector;
    using PatternLengthBox = mainwindow::PatternLengthBox;
    using RackTitleTools = mainwindow::RackTitleTools;
    using FilterBox = mainwindow::FilterBox;

    MainComponent (AudioEngine& engine, bool fullStart);
    ~MainComponent() override;

    MainComponent (const MainComponent&) = delete;
    MainComponent& operator= (const MainComponent&) = delete;

    //==============================================================================
    // Main window component
    void connectBrowser (BrowserComponent& browser);
    juce::String tooltipWithKeys (const juce::String& text, const char* actionId) const;
    static juce::String panelName (int panel);
    AudioEngine& getEngine() noexcept { return engine; }
    bool isFullStart() const noexcept { return fullStart; }

    //==============================================================================
    // Layout and painting
    void setToolbarIconSize (int size);
    void placeTweakReadout (juce::Rectangle<int>& row);
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    /** Inside the toolbar: what its right-click menu does. */
    ui::Hint getHint (juce::Point<int> position) override;
    /** The cell of a toolbar group from the last layout pass (empty when hidden). */
    juce::Rectangle<int> groupBounds (int group) const { return groupRects[(size_t) group]; }
    const std::vector<int>& getSeparatorXs() const noexcept { return separatorXs; }
    int getToolbarHeight() const noexcept { return toolbarHeight; }
    int getButtonSize() const noexcept { return buttonSize; }
    juce::Rectangle<int> getMenuHintArea() const noexcept { return menuHintArea; }
    juce::Rectangle<int> getTitleArea() const noexcept { return titleArea; }

    //==============================================================================
    // Toolbar layout, menu and editing
    const toolbarlayout::Layout& getToolbarLayout() const noexcept { return toolbarLayout; }
    /** Makes the layout current; with save, also applies a changed interface scale and saves the options. */
    void setToolbarLayout (const toolbarlayout::Layout& layout, bool save);
    void setToolbarEditing (bool on);
    bool isEditingToolbar() const noexcept { return editOverlay != nullptr; }
    void showCustomizeToolbar();
    /** "edit.undo": one undo step, or by default a redo when one is waiting (undo toggles). */
    void undoCommand();
    /** Undoes or redoes one step and names it in the hint bar. */
    void stepHistory (bool redo);
    /** The header strip of the playlist (true) or piano roll panel, for the screenshot mode. */
    juce::Rectangle<int> snapshotArea (bool playlist) const;
    void refreshPanelButtons();
    /** The toolbar's right-click menu: groups, presets, icon size, separators, hide. */
    juce::PopupMenu makeToolbarMenu();
    void showToolbarMenu();
    /** Shows, focuses or hides a panel (the panel buttons' click). */
    void togglePanel (int panel);
    void showPanel (int panel);

    //==============================================================================
    // Toolbar controls
    /** Plays, or stops and goes back to where playing started (the play button). */
    void playOrStop();
    /** Song mode and pattern mode change places (no undo step). */
    void toggleMode();
    /** The piano roll's play: the pattern plays from where it is (song mode turns to pattern mode). */
    void playFromPianoRoll();
    /** The piano roll's stop: back to where playing started, or to the start. */
    void stopFromPianoRoll();
    /** Shows the current pattern in the piano roll, selecting a channel that has notes in it. */
    void openCurrentPatternInPianoRoll();
    /** Adds a sampler channel with the name, sample and colour of channel n and opens its editor. */
    void newSamplerChannelFrom (int channel);
    /** Plays a sound file, or the built-in start-up sound, through the engine's preview player. */
    void previewSound (const juce::String& path);

    //==============================================================================
    // Pattern commands, pattern menu and pattern boxes
    /** Refills the pattern box and selector from the song (skipped when they already match). */
    void refreshPatternBox();
    void selectPattern (int index);
    /** Steps the current pattern; stepping past a last pattern that has notes appends a new one. */
    void stepPattern (int delta);
    /** Appends an empty pattern named "Pattern N" and makes it current (one undo step). */
    void newPattern();
    void nextEmptyPattern();
    void deleteCurrentPattern();
    void insertPatternHere();
    void clonePatternNow();
    void movePatternNow (int direction);
    void splitPatternByChannelNow();
    void setPatternLength (int pattern, std::int64_t ticks);
    void setPatternColour (int pattern, std::uint32_t colour);
    /** The pattern menu; the render items act on patterns, or the current pattern when empty. */
    juce::PopupMenu makePatternMenu (std::vector<int> patterns);
    void showPatternMenu();
    void showRackPatternList();
    void showPatternLengthMenu();
    void updatePatternLengthBox();
    /** Sets the current pattern's length in bars (0 automatic). */
    void setPatternLengthBars (int bars);
    /** Opens the name-and-colour dialog of a pattern; a confirmed change is one undo step. */
    void showRenamePattern (int index);

    //==============================================================================
    // Timer, change notifications and window title
    void timerCallback() override;
    /** The hint of the control under the mouse (or the transient one), for the hint bar. */
    void refreshHint();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** "* " while modified, then "Tavlen - " and the project name (or "Tavlen"), then the import note. */
    juce::String titleText() const;
    /** Repaints the title area and gives the top-level window its title. */
    void updateTitle();
    /** The idle text of the hint bar. */
    juce::String statusText() const;
    /** Brings the song's controls (pattern box, swing, modes, length) in step with the song. */
    void refreshSongControls();
    /** The window is focused and in front, no child has the focus and nothing modal is up. */
    bool shouldReclaimFocus() const;
    /** Logs the newest crash of a batch to "plugin-crashes.log" and tells the user. */
    void reportPluginCrashes (const std::vector<PluginCrash>& crashes);
    /** Offers to ping hardware inserts whose round trip was measured for another audio setup. */
    void offerHardwareInsertPing (std::vector<AudioEngine::HardwareInsertRef> inserts);

    //==============================================================================
    // Menu bar model (the menus themselves belong to the menu bar code)
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int menuIndex, const juce::String& menuName) override;
    void menuItemSelected (int, int) override {}

    //==============================================================================
    // Members, in construction order.
    int lastScanReport = 0;
    int lastEditorFaults = 0;
    juce::Component::SafePointer<juce::Component> shortcutSheet;
    double playStartPosition = 0.0;
    int lastCurrentPattern = -1;
    int lastChannelCount = -1;
    bool recordQuantiseStarts = true;
    const bool fullStart;
    bool splashOn = true, startupSoundOn = true;
    juce::MenuBarComponent menuBar { this };
    juce::RecentlyOpenedFilesList recentFiles;
    toolbarlayout::Layout toolbarLayout;
    int buttonSize = 31;
    int toolbarHeight = 74;
    int appliedIconSize = 1;
    bool recordGroupCompact = false, recordGroupMinimal = false;
    juce::Rectangle<int> modeBox;
    bool alternateUndo = false;
    std::unique_ptr<toolbar::EditOverlay> editOverlay;
    std::unique_ptr<juce::Component> pluginPickerView;
    std::unique_ptr<juce::Component> setupWizard;
    std::array<juce::Rectangle<int>, toolbarlayout::groupCount> groupRects;
    juce::Rectangle<int> menuHintArea;
    bool askUnusedRecordings = true;
    std::unique_ptr<platform::NamedLock> sessionLock;
    DelayedCalls delayedCalls;
    juce::File sessionMarker;
    int autosaveTicks = 0;
    std::shared_ptr<std::atomic<bool>> autosaveBusy = std::make_shared<std::atomic<bool>> (false);
    int autosaveMinutes = 2;
    int autosaveKeep = 10;
    bool lastModified = false;
    AudioEngine& engine;

    IconButton newButton { "new", 15 }, openButton { "open", 16 }, saveButton { "save", 17 },
        exportButton { "export", 18 }, undoButton { "undo", 21 }, redoButton { "redo", 22 },
        playButton { "play", 1 }, stopButton { "stop", 3 }, recordButton { "record", 4 },
        recordMenuButton { "recordMenu", 57 }, patternModeButton { "patternMode", 12, "Pattern" },
        songModeButton { "songMode", 13, "Song" }, metronomeButton { "metronome", 14 },
        typingPianoButton { "typingPiano", 45 }, countInButton { "countIn", 58 }, waitInputButton { "waitInput", 59 },
        blendButton { "blend", 75 }, tapTempoButton { "tapTempo", 77 }, loopRecordButton { "loopRecord", 78 },
        stepEditButton { "stepEdit", 79 }, punchButton { "punch", 80 };

    struct StepEditState
    {
        std::int64_t cursorTick = 0;
        int heldNotes = 0;
        double lastSetPosition = -1.0, lastSeenPosition = -1.0;
    } stepEditState;

    TempoDisplay tempoDisplay;
    PatternBox patternBox;
    IconButton newPatternButton { "newPattern", 7 }, patternMenuButton { "patternMenu", 6 };
    juce::Slider swingKnob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    PatternSelector patternSelector;
    PatternLengthBox patternLengthBox;
    RackTitleTools rackTools;
    FilterBox filterBox;
    IconButton rackGraphButton { "rackGraph", 65 }, rackPianoRollButton { "rackPianoRoll", 24 },
        rackLoopButton { "rackLoop", 67 }, rackLoopSprouterButton { "rackLoopSprouter", 68 },
        rackFollowButton { "rackFollow", 66 };
    std::array<IconButton, workspace::panelCount> panelButtons { IconButton { "playlistPanel", 25 },
                                                                 IconButton { "rackPanel", 23 },
                                                                 IconButton { "pianoRollPanel", 24 },
                                                                 IconButton { "mixerPanel", 26 },
                                                                 IconButton { "browserPanel", 27 } };
    IconButton pluginPickerButton { "pluginPicker", 56 };
    GlobalGridBox gridBox;
    IconButton snapToggle { "snapToggle", 40 };
    std::vector<int> separatorXs;
    juce::Rectangle<int> snapLabelArea, patternLabelArea, titleArea, transportBox;
    std::unique_ptr<juce::TooltipWindow> quickTips;
    toolbar::TimeDisplay timeDisplay;
    toolbar::SongPositionBar songPosition;
    toolbar::MasterKnob masterVolumeKnob, masterPitchKnob;
    toolbar::PerformanceMeter performanceMeter;
    toolbar::MidiActivityLight midiLight;
    toolbar::OutputMonitor outputMonitor;
    uitrace::Monitor uiTrace;
    int meterTicks = 0;
    int midiListTicks = 0;
    juce::StringArray midiInputNames;
    juce::String lastGlitchText;
    int lastPluginCrashes = 0;
    int tweakTicks = 0;
    std::vector<std::string> savedSamplePaths;
    ui::HintBar hintBar;
    ui::TweakReadout tweakReadout;
    ChannelDeckComponent channelDeck;
    ChannelDeckViewport rackViewport;
    PianoRollComponent pianoRoll;
    PlaylistComponent playlist;
    PatternPicker patternPicker;
    PlaylistArea playlistArea;
    MixerComponent mixer;
    BrowserComponent browser;
    Workspace workspace;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::File projectFile;
    juce::File missingFilesProject;
    juce::String importSource;
    juce::String projectName;

    //==============================================================================
    // Commands, menus, keys and options: declarations added by that work go below, in one block.

    // UI options file: read once at a full start, rewritten after every option change.
    void loadUiOptions();
    void saveUiOptions();
    /** The options as they are in force now, gathered from their homes. */
    UiOptions currentUiOptions();
    /** Pushes every option into its home. */
    void applyUiOptions (const UiOptions& options);

    /** The extension of the program's project files. */
    static constexpr const char* projectExtension = ".kelv";

    // Autosave, backups and the recording target
    /** Where recorded takes of a project go: "Audio/Recorded" beside it, or the default folder. */
    static juce::File recordedAudioFolder (const juce::File& project);
    /** Points the engine's takes at the project's folder and name (only when they changed). */
    void updateRecordingTarget();
    /** One tick of the autosave clock: every autosaveMinutes, not while recording. */
    void tickAutosaveClock();
    /** Writes a copy of the song into the autosave folder on a worker thread (one at a time). */
    void autosave();
    /** Keeps a dated copy of a project file a save is about to overwrite. */
    void backupBeforeOverwrite (const juce::File& file);
    /** Deletes the oldest copies of the name beyond autosaveKeep. */
    void pruneBackups (const std::string& name);
    /** Offers to replace the song by the newest backup of the project's name. */
    void revertToLastBackup();
    /** Replaces the song by a backup's; the project file changes only when the user saves. */
    void revertTo (const juce::File& backup);
    /** Asks every other desktop document window to close (not the main window, the active one,
        detached panels or a modal dialog). */
    void closeUnfocusedWindows();
    juce::String recordingPrefix;

    // UI session record
    void startSession();
    /** Offers the backups of a session that ended uncleanly (least form: logs the notice). */
    void checkPreviousSession (juce::Time previousStart);
    /** Reports recordings recovered after a crash (least form: logs how many wait). */
    void checkInterruptedTakes();

    // Key map, key handling and the action dispatcher
    void loadKeyMap();
    /** After the shortcut manager saved "keys.json": the key map, the hints and the menus follow it. */
    void keysChanged();
    /** A tab and the first chord bound to the action, or nothing. */
    juce::String shortcutSuffix (const std::string& actionId) const;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    keys::TypedNotes typingNotesFor (const juce::KeyPress& key) const;
    keys::Place keyContext() const;
    bool runSecondaryWindowKey (const juce::KeyPress& key);
    void releasePerformanceKeys (bool all);
    /** Runs a named command; false for an id nobody knows. */
    bool runAction (const std::string& id);
    void applyStepEdit();
    /** Which keys are down; the keyboard's state unless replaced (tests). */
    std::function<bool (int keyCode)> isKeyDown = [] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); };

    // Recording options
    /** Copies the engine's record options, changes the copy and applies it. */
    void changeRecordOptions (const std::function<void (AudioEngine::RecordOptions&)>& change);
    void toggleRecording();
    /** What the record-choice dialog's answer starts: 1 audio, 2 notes and automation, 3 everything. */
    void startRecordingChoice (int choice, bool dontAskAgain);
    void startRecordingNow();
    void quickAudioRecord();
    void armSelectedInsertForAudio();
    void applyRecordQuantize();
    void refreshRecordButtons();
    void refreshTransportButtons();
    void addRecordOptions (juce::PopupMenu& menu);
    void addRecordQuantizeItems (juce::PopupMenu& menu);
    void showRecordMenu();
    /** Connects the toolbar's file, recording, metronome and typing-keyboard buttons to their commands. */
    void connectCommandControls();

    // Metronome, typing keyboard and note trail
    void setTypingPiano (bool on);
    void toggleTypingPiano();
    /** The typing keyboard's menu (root note, octave, reset, layout). */
    juce::PopupMenu makeTypingPianoMenu();
    juce::PopupMenu makeMetronomeMenu();
    void showTypingPianoMenu();
    void showMetronomeMenu();
    /** The metronome volume knob in a call-out box at the metronome button. */
    void showMetronomeVolume();
    /** Puts the notes played in the last minutes (not recorded) into the current pattern. */
    void dumpNoteTrail (int minutes);
    void putNoteTrail (const std::vector<Note>& notes, bool replace);

    // File and window commands
    /** Asks whether to save unsaved changes, then runs the continuation (not on Cancel). */
    void confirmDiscard (std::function<void()> continuation);
    void newProject (bool showPanel);
    void beginNewProject (Song song, const juce::File& file);
    void chooseFileToOpen();
    void openFile (const juce::File& file);
    void save (bool saveAs);
    void saveNewVersion();
    bool saveProjectTo (juce::File file);
    void addRecentFile (const juce::File& file);
    void showShortcutSheet();
    /** Opens the quick-add palette ("quickadd"): a channel goes to the Channel Deck, an effect
        into the mixer's selected insert. */
    void showQuickAdd();
    /** The palette with targets that discard what they get, without a window (screenshots). */
    std::unique_ptr<juce::Component> makeQuickAddForSnapshot();
    /** The report of the last DO Rodive import: what was approximated or left out, which plugins
        were found, missing or not loaded; empty when there is nothing to say. */
    juce::String pluginReportText() const;
    /** Shows the report of the last DO Rodive import (nothing when it is empty). */
    void showPluginReport();
    /** Starts recording what the Master plays into a new file, or stops and names the file. */
    void toggleAudioLogger();
    /** Asks for a name, then saves the workspace layout under it. */
    void saveLayoutAs();
    /** One item per saved layout (loading it), then "Open layouts folder". */
    juce::PopupMenu layoutsMenu();
    /** Raises the undo history tool window, or opens it. */
    void showUndoHistory();
    /** Opens the keyboard shortcut manager; after each change it saves, the key map is reloaded. */
    void showShortcutManager();
    /** The Stop button: stop, then back to the start or to the remembered seek position. */
    void stopFromButton (bool toStart);
    juce::PopupMenu makeStopMenu();
    /** The start-up hint naming the panel keys, on the first three starts. */
    void showWindowsTip();
    void exportMidiFile();
    /** Opens the audio export dialog; format 0..3 forces WAV, MP3, OGG or FLAC, -1 keeps the remembered one. */
    void exportAudio (int format);
    /** Opens the Master dialog: an export mastered to a loudness target. */
    void masterAudio();
    void exportDoRodive();
    /** Exports every playlist track (or track group) to a file: start 0 song start, 1 track start, 2 time selection. */
    void exportPlaylistTracks (int start, bool groups);
    void closeHelp();
    /** The keyboard-help sheet: the main gestures of each editor and the function keys of a key
        map (the default one when null). */
    static std::unique_ptr<juce::Component> makeHelpContent (const keys::KeyMap* map);
    /** The About window; the caller shows it. */
    static std::unique_ptr<juce::AlertWindow> makeAboutWindow();
    /** Builds the About window and shows it modally, deleted when dismissed. */
    void showAboutWindow();
    void showTransientHint (const juce::String& text, int milliseconds);

    // Menu bar: one builder per menu
    juce::PopupMenu makeFileMenu();
    juce::PopupMenu makeEditMenu();
    juce::PopupMenu makeAddMenu();
    juce::PopupMenu makeViewMenu();
    juce::PopupMenu makeOptionsMenu();
    juce::PopupMenu makeToolsMenu();
    juce::PopupMenu makeHelpMenu();
    /** An item showing the action's chord, with its own effect. */
    void addKeyedItem (juce::PopupMenu& menu, const char* text, const std::string& actionId, bool enabled, bool ticked,
                       std::function<void()> effect);

    // Toolbar command hints and quick tips
    void updateControlHints();
    void updateQuickTips();
    /** The first chord of an action as bracketed keys ("[Ctrl][N]"), in parentheses when a key is
        no plain word ("(Numpad +)"), empty without a chord. */
    juce::String chordTag (const char* actionId) const;
    juce::String withChordTag (const juce::String& text, const char* actionId) const;

    // Last-nudged menu
    /** The menu of the last (0) or next to last (1) control the user touched. */
    juce::PopupMenu makeLastNudgedMenu (int index);
    /** Sets a target's 0..1 value as one undo step; hosted plugins get it directly. */
    void setTweakedValue (const AutomationTarget& target, float value);

    // Language choice and performance preparation
    void showLanguageChoice (const juce::String& code);
    void prepareForPerformance();
    std::unique_ptr<juce::AlertWindow> makePerformanceDialog();
    /** Makes room for the performance clips: count and spacing are the dialog's item indexes. */
    void applyPerformancePreparation (int countIndex, int spacingIndex);

    // Panel menu items
    void addPanelMenuItems (int panel, juce::PopupMenu& menu);
    /** An item that runs the action and shows its chord. */
    void addActionItem (juce::PopupMenu& menu, const char* actionId, const juce::String& text, bool enabled, bool ticked);
    juce::PopupMenu addZoomItems (const juce::String& prefix);

    keys::KeyMap keyMap;
    bool typingPianoOn = true;
    int typingOctave = 4, typingRoot = 0, typingLayout = keys::defaultTypingLayout();
    NoteAudition audition;
    std::map<int, std::vector<int>> heldPerformanceKeys;
    PerformanceGrid performanceGrid;

private:
    void buildToolbar();
    void buildPanels();
    void applyRecordGroupOnColours();
    void refreshToggleStates();
    void refreshSwingKnob();
    void layoutRackTools();
    void installHooks();
    void removeHooks();
    /** The trace's status line: device callbacks, blocks over deadline and late calls since the last line. */
    juce::String traceStatusLine (std::array<double, 24>& last) const;
};
} // namespace kelv
