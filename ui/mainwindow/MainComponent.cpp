#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "app/platform/Folders.h"
#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "model/NewProjectTemplates.h"
#include "ui/mainwindow/MainWindowHooks.h"
#include "ui/mainwindow/UiSession.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/theme/Skin.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ValueInteraction.h"
#include "ui/workspace/TempoTapper.h"
#include "ui/workspace/ToolWindow.h"

namespace kelv
{
MainComponent::MainComponent (AudioEngine& e, bool isFullStart)
    : fullStart (isFullStart),
      engine (e),
      tempoDisplay (e),
      timeDisplay (e),
      songPosition (e),
      masterVolumeKnob (e, 0),
      masterPitchKnob (e, 1),
      outputMonitor (e),
      channelDeck (e),
      rackViewport (channelDeck),
      pianoRoll (e),
      playlist (e),
      patternPicker (e, playlist),
      playlistArea (patternPicker, playlist),
      mixer (e),
      browser (e, 0)
{
    setName ("MainComponent");
    recentFiles.setMaxNumberOfItems (12);

    connectBrowser (browser);

    ui::shortcutTextHook() = [this] (const std::string& id) { return shortcutSuffix (id); };
    workspace.onPanelMenuItems = [this] (int panel, juce::PopupMenu& menu) { addPanelMenuItems (panel, menu); };
    setSecondaryKeyHandler ([self = juce::Component::SafePointer<MainComponent> (this)] (const juce::KeyPress& key) {
        return self != nullptr && self->runSecondaryWindowKey (key);
    });
    if (fullStart)
    {
        loadUiOptions();
        engine.setSong (makeNewProjectSong (-1));
        loadKeyMap();
        startSession();
    }
    audition.setSend ([this] (int channel, int key, float velocity, bool down) {
        engine.noteFromUi (channel, key, velocity, down, true);
    });

    buildToolbar();
    buildPanels();

    recentFiles.restoreFromString (platform::readTextFile (platform::settingsFile ("recentes.txt")));

    addAndMakeVisible (menuBar);

    juce::Component* children[] = { &newButton,       &openButton,      &saveButton,       &exportButton,
                                    &undoButton,      &redoButton,      &playButton,       &stopButton,
                                    &recordButton,    &recordMenuButton, &patternModeButton, &songModeButton,
                                    &metronomeButton, &typingPianoButton, &countInButton,  &waitInputButton,
                                    &blendButton,     &tapTempoButton,  &loopRecordButton, &stepEditButton,
                                    &punchButton,     &tempoDisplay,    &patternBox,       &newPatternButton,
                                    &patternMenuButton, &pluginPickerButton, &timeDisplay,  &songPosition,
                                    &masterVolumeKnob, &masterPitchKnob, &performanceMeter, &outputMonitor,
                                    &hintBar,         &tweakReadout,    &workspace,        &midiLight };
    for (auto* child : children)
    {
        child->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (child);
    }
    for (auto& button : panelButtons)
    {
        button.setWantsKeyboardFocus (false);
        button.setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (button);
    }
    for (auto* child : children)
        if (dynamic_cast<juce::Button*> (child) != nullptr)
            child->setWantsKeyboardFocus (false);

    applyRecordGroupOnColours();
    connectCommandControls();

    quickTips = std::make_unique<juce::TooltipWindow> (this, 400);
    installHooks();

    addAndMakeVisible (gridBox);
    gridBox.setWheelStepping (true);
    snapToggle.setFlat (true);
    snapToggle.setOnColour (juce::Colours::transparentBlack);
    snapToggle.setOnIconColour (theme::accent);
    snapToggle.setWantsKeyboardFocus (false);
    snapToggle.setMouseClickGrabsKeyboardFocus (false);
    snapToggle.setToggleState (EditorGlobals::instance().snapOn(), juce::dontSendNotification);
    snapToggle.onClick = [this] {
        SnapBox::toggleSnap (EditorGlobals::instance());
        snapToggle.setToggleState (EditorGlobals::instance().snapOn(), juce::dontSendNotification);
    };
    addAndMakeVisible (snapToggle);

    engine.addChangeListener (this);

    refreshPatternBox();
    refreshPanelButtons();
    refreshToggleStates();

    setToolbarIconSize (toolbarLayout.iconSize);
    if (fullStart && toolbarLayout.uiScale != 100)
        juce::Desktop::getInstance().setGlobalScaleFactor ((float) toolbarLayout.uiScale / 100.0f);

    lastChannelCount = (int) engine.getSong().channels.size();
    lastModified = engine.songModified;
    hintBar.setHint (statusText(), {}, 0);

    setWantsKeyboardFocus (true);
    setSize (1180, 642);
    startTimerHz (30);
    if (fullStart)
        delayedCalls.after (2500, [this] { showWindowsTip(); });

    // Runs only while "KELV_TRACE_UI" is set; the snapshot is the trace thread's alone.
    uiTrace.start ([this, last = std::make_shared<std::array<double, 24>>()] { return traceStatusLine (*last); });
}

MainComponent::~MainComponent()
{
    uisession::end (sessionLock, sessionMarker);
    removeHooks();
    saveUiOptions();
    audition.stopAll();
    closeHelp();
    closeAllToolWindows();
    engine.removeChangeListener (this);
    stopTimer();
    quickTips.reset();
}

//==============================================================================
void MainComponent::connectBrowser (BrowserComponent& b)
{
    b.onOpenProject = [this] (const juce::File& file) {
        juce::Component::SafePointer<MainComponent> safe (this);
        confirmDiscard ([safe, file] {
            if (safe != nullptr)
                safe->openFile (file);
        });
    };
    b.onAddChannel = [this] (const ChannelDef& channel) {
        channelDeck.openEditorOfNewChannel (channelDeck.addChannel (channel, true, -1));
        showPanel (workspace::channelDeck);
    };
    b.onLoadIntoChannel = [this] (const juce::File& file) { return channelDeck.takeBrowserSample (file); };
    b.onOptionsChanged = [this] { saveUiOptions(); };
    b.onOpenPattern = [this] (int index) {
        selectPattern (index);
        showPanel (workspace::pianoRoll);
        pianoRoll.centreOnNotes();
    };
    b.onPatternMenu = [this] (int index) {
        selectPattern (index);
        makePatternMenu ({}).showMenuAsync (juce::PopupMenu::Options());
    };
    b.onOpenChannelEditor = [this] (int channel) {
        engine.selectChannel (channel);
        channelDeck.toggleChannelEditor (channel, true);
    };
    b.onOpenMixerSlot = [this] (int insert, int) {
        showPanel (workspace::mixer);
        mixer.selectInsert (insert);
    };
    b.onShowInsert = [this] (int insert) {
        showPanel (workspace::mixer);
        mixer.selectInsert (insert);
    };
    b.onAddEffect = [this] (const EffectSlot& slot) {
        if (! mixer.addEffectToSelected (slot))
        {
            if (ui::canShowWindows())
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Plugin database"),
                                                        tr ("The selected insert has no free effect slot."));
            return;
        }
        showPanel (workspace::mixer);
    };
    b.onLoadMixerState = [this] (const juce::File& file) {
        if (! mixerpresets::isMixerStateFile (file))
            return false;
        if (! mixer.loadTrackState (file) && ui::canShowWindows())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Open mixer track state"),
                                                    tr ("This file is not a mixer track state Tavlen can read."));
        return true;
    };
    b.onAddAudioFile = [this] (const juce::File& file) {
        playlist.addAudioFileAtPlayhead (file);
        showPanel (workspace::playlist);
    };
}

juce::String MainComponent::tooltipWithKeys (const juce::String& text, const char* actionId) const
{
    const auto& hook = ui::shortcutTextHook();
    const auto chord = hook ? hook (actionId).trim() : juce::String();
    return chord.isEmpty() ? text : text + " (" + chord + ")";
}

juce::String MainComponent::panelName (int panel)
{
    switch (panel)
    {
        case 0: return "Playlist";
        case 1: return "Channel Deck";
        case 2: return "Piano Roll";
        case 3: return "Mixer";
        case 4: return "Browser";
        default: return {};
    }
}

//==============================================================================
void MainComponent::buildToolbar()
{
    newButton.setTooltip (tr ("New project") + " (Ctrl+N)");
    openButton.setTooltip (tr ("Open project") + " (Ctrl+O)");
    saveButton.setTooltip (tr ("Save project") + " (Ctrl+S)");
    exportButton.setTooltip (tr ("Export audio: WAV, FLAC or OGG") + " (Ctrl+R)");
    undoButton.setTooltip (tooltipWithKeys (tr ("Undo"), "edit.undo"));
    redoButton.setTooltip (tooltipWithKeys (tr ("Redo"), "edit.redo"));
    undoButton.onClick = [this] { undoCommand(); };
    redoButton.onClick = [this] { stepHistory (true); };
    undoButton.onRightClick = [this] { showUndoHistory(); };
    redoButton.onRightClick = [this] { showUndoHistory(); };
    tapTempoButton.onClick = [this] { openTempoTapper (engine); };
    pluginPickerButton.onRightClick = [this] { showQuickAdd(); };
    // A click opens MIDI inputs plugged in since; the list of names is read again on the next tick.
    midiLight.onClick = [this] {
        engine.reopenMidiInputs();
        midiListTicks = 0;
    };

    playButton.setTooltip (tr ("Play; pressed again, stops and goes back to where it started") + " (" + tr ("Space; Ctrl+Space pauses") + ")");
    playButton.onClick = [this] { playOrStop(); };
    stopButton.setTooltip (tr ("Stop and return to the start (double-click: back to the start and all notes off)"));
    stopButton.onClick = [this] {
        engine.stop();
        engine.setPosition (playStartPosition);
    };
    stopButton.onDoubleClick = [this] {
        engine.releaseAllKeys();
        engine.stop();
        browser.stopPreview();
        engine.returnToStart();
        playStartPosition = 0.0;
    };
    recordButton.onClick = [this] { engine.setRecording (! engine.getTransport().recording.load()); };
    recordMenuButton.setTooltip (tr ("Recording options: what to record"));

    patternModeButton.setTooltip (tr ("Pattern mode: plays the current pattern in a loop") + " (L)\n" + tr ("Right-click: show the Channel Deck"));
    songModeButton.setTooltip (tr ("Song mode: plays the Playlist arrangement") + " (L)\n" + tr ("Right-click: show the Playlist"));
    patternModeButton.setLabel (tr ("Pattern"));
    songModeButton.setLabel (tr ("Song"));
    patternModeButton.onClick = [this] {
        if (engine.getSong().mode == 1)
            toggleMode();
    };
    songModeButton.onClick = [this] {
        if (engine.getSong().mode != 1)
            toggleMode();
    };
    patternModeButton.onRightClick = [this] { showPanel (workspace::channelDeck); };
    songModeButton.onRightClick = [this] { showPanel (workspace::playlist); };

    metronomeButton.setTooltip (tr ("Metronome"));
    metronomeButton.setClickingTogglesState (true);
    metronomeButton.onClick = [this] { engine.getTransport().metronomeOn.store (metronomeButton.getToggleState()); };

    for (int p = 0; p < workspace::panelCount; ++p)
    {
        auto& button = panelButtons[(size_t) p];
        button.setFlat (true);
        button.setOnColour (theme::text.withAlpha (0.08f));
        button.setOnIconColour (theme::text);
        const auto& hook = ui::shortcutTextHook();
        const char* actions[] = { "panel.playlist", "panel.channelDeck", "panel.pianoRoll", "panel.mixer", "panel.browser" };
        const auto chord = hook ? hook (actions[p]).trim() : juce::String();
        button.setTooltip (panelName (p) + (chord.isNotEmpty() ? " (" + chord + ")" : juce::String()) + "\n"
                           + tr ("Click: show, focus or hide.  Right-click: show maximized"));
        button.onClick = [this, p] { togglePanel (p); };
        button.onRightClick = [this, p] {
            showPanel (p);
            if (! workspace.isPanelMaximised (p) && ! workspace.isPanelDetached (p))
                workspace.toggleMaximised (p);
            refreshPanelButtons();
        };
    }

    patternBox.setTooltip (tr ("Current pattern (Numpad +/-: next/previous, F4: next empty, F2: rename)"));
    patternBox.onStep = [this] (int steps) { stepPattern (steps); };
    patternBox.onChange = [this] {
        const int index = patternBox.getSelectedItemIndex();
        if (index >= 0)
            selectPattern (index);
    };
    newPatternButton.setTooltip (tr ("New pattern"));
    newPatternButton.onClick = [this] { newPattern(); };
    patternMenuButton.setTooltip (tr ("Pattern: rename, color, clone, insert, split, length, delete"));
    patternMenuButton.onClick = [this] { makePatternMenu ({}).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&patternMenuButton)); };

    swingKnob.setName ("swingKnob");
    swingKnob.setRange (0.0, 1.0, 0.01);
    swingKnob.setDoubleClickReturnValue (true, 0.0);
    swingKnob.setTooltip (tr ("Swing of the Channel Deck (all channels)"));
    swingKnob.setWantsKeyboardFocus (false);
    swingKnob.textFromValueFunction = [] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + "%"; };
    swingKnob.valueFromTextFunction = [] (const juce::String& text) {
        return text.retainCharacters ("0123456789.").getDoubleValue() / 100.0;
    };
    swingKnob.onValueChange = [this] {
        const auto value = (float) swingKnob.getValue();
        if (value != engine.getSong().swing)
            engine.edit ([value] (Song& song) { song.swing = value; }, true);
    };
    refreshSwingKnob();

    pluginPickerButton.setTooltip (tooltipWithKeys (
        tr ("Plugin picker: every plugin as a picture; drag one onto the Channel Deck or the Mixer (right-click: quick-add palette)"),
        "view.pluginPicker"));

    IconButton* flat[] = { &newButton,        &openButton,      &saveButton,       &exportButton,    &undoButton,
                           &redoButton,       &playButton,      &stopButton,       &recordButton,    &recordMenuButton,
                           &patternModeButton, &songModeButton, &metronomeButton,  &typingPianoButton, &countInButton,
                           &waitInputButton,  &blendButton,     &tapTempoButton,   &loopRecordButton, &stepEditButton,
                           &punchButton,      &newPatternButton, &patternMenuButton, &pluginPickerButton };
    for (auto* button : flat)
        button->setFlat (true);
}

void MainComponent::applyRecordGroupOnColours()
{
    const auto onFill = theme::accent.withAlpha (0.24f);
    IconButton* playLike[] = { &playButton,      &patternModeButton, &songModeButton,  &metronomeButton,
                               &typingPianoButton, &countInButton,   &waitInputButton, &blendButton,
                               &loopRecordButton, &stepEditButton,   &punchButton };
    for (auto* button : playLike)
    {
        button->setOnColour (onFill);
        button->setOnIconColour (theme::accentBright);
    }
    recordButton.setIconColour (theme::recordRed.withMultipliedSaturation (0.8f));
    recordButton.setOnColour (theme::recordRed.withAlpha (0.2f));
    recordButton.setOnIconColour (theme::recordRed);
    for (auto* button : { &rackPianoRollButton, &rackLoopButton, &rackFollowButton })
    {
        button->setOnColour (theme::controlOn);
        button->setOnIconColour (theme::accent);
    }
}

void MainComponent::buildPanels()
{
    rackFollowButton.setTooltip (tr ("Follow: a pattern longer than the Channel Deck pages along with the playing step; off, it stays where you scrolled"));
    rackFollowButton.onClick = [this] {
        auto& globals = EditorGlobals::instance();
        globals.setFollowFor (EditorGlobals::channelDeckEditor, ! globals.followFor (EditorGlobals::channelDeckEditor), true);
        refreshToggleStates();
    };
    rackPianoRollButton.onClick = [this] { channelDeck.setPianoRollView (! channelDeck.pianoRollView); };
    rackLoopButton.onClick = [this] { channelDeck.toggleLooping(); };
    rackLoopButton.onRightClick = [this] { channelDeck.showLoopMenu (&rackLoopButton); };
    rackGraphButton.onClick = [this] { channelDeck.toggleGraphEditor(); };
    channelDeck.onLayoutChanged = [this] {
        filterBox.setText (channelDeck.filterName());
        refreshToggleStates();
    };
    mixer.onAddChannel = [this] (int insert, const ChannelDef& channel) { channelDeck.addChannel (channel, true, insert); };
    channelDeck.onShowInsert = [this] (int insert) {
        showPanel (workspace::mixer);
        mixer.selectInsert (insert);
    };
    channelDeck.onOpenPianoRoll = [this] {
        showPanel (workspace::pianoRoll);
        pianoRoll.centreOnNotes();
    };
    mixer.getStrips().onLayoutChanged = [this] {
        mixer.getLayoutBox().repaint();
        mixer.selectInsert (mixer.currentInsert());
        saveUiOptions();
    };

    workspace.addPanel (workspace::playlist, &playlistArea, "Playlist", 25);
    workspace.addPanel (workspace::channelDeck, &rackViewport, "Channel Deck", 23);
    workspace.addPanel (workspace::pianoRoll, &pianoRoll, "Piano Roll", 24);
    workspace.addPanel (workspace::mixer, &mixer, "Mixer", 26);
    workspace.addPanel (workspace::browser, &browser, "Browser", 27);
    workspace.setPanelTitle (workspace::channelDeck, tr ("Shift+wheel here changes the pattern"));

    filterBox.setText (channelDeck.filterName());
    filterBox.onClick = [this] { channelDeck.showFilterMenu (&filterBox); };

    ui::setControlHint (patternSelector,
                        tr ("Pattern the Channel Deck edits: [LMB] on the name: the list of patterns, on the arrows: previous / next  [Wheel] step")
                            + "  " + tr ("[LMB] drag up / down: step through the patterns"),
                        false, false);
    ui::setControlHint (patternLengthBox,
                        tr ("Pattern length in bars: [LMB] drag or [Wheel] change it  [2xLMB] automatic (from the notes)  [RMB] menu"),
                        true, false);
    patternSelector.onStep = [this] (int steps) { stepPattern (steps); };
    patternSelector.onClick = [this] { showRackPatternList(); };
    patternLengthBox.onChange = [this] (int bars) { setPatternLengthBars (bars); };
    patternLengthBox.onMenu = [this] { showPatternLengthMenu(); };

    juce::Component* tools[] = { &rackPianoRollButton, &rackFollowButton, &rackLoopButton, &rackLoopSprouterButton,
                                 &patternSelector,     &filterBox,        &swingKnob,      &patternLengthBox,
                                 &rackGraphButton };
    for (auto* tool : tools)
    {
        tool->setMouseClickGrabsKeyboardFocus (false);
        rackTools.addAndMakeVisible (tool);
    }
    rackTools.onLayout = [this] { layoutRackTools(); };
    workspace.addPanelHeaderItem (workspace::channelDeck, &rackTools, 460);
    workspace.addPanelHeaderItem (workspace::mixer, &mixer.getLayoutBox(), 112);

    workspace.onTitleWheel = [this] (int panel, const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) {
        if (panel != workspace::channelDeck || ! e.mods.isShiftDown())
            return;
        const float d = wheel.deltaY != 0.0f ? wheel.deltaY : -wheel.deltaX;
        if (d != 0.0f)
            selectPattern (engine.getSong().patternStep (d > 0.0f ? -1 : 1));
    };
    workspace.onPanelActivated = [this] (int panel) {
        refreshPanelButtons();
        if (panel != workspace::browser)
            browser.releaseSearchFocus();
    };
    workspace.onTitleRightClick = [this] (int panel, const juce::MouseEvent&) {
        if (panel == workspace::channelDeck)
            showPatternMenu();
    };
    workspace.setRememberLayout (fullStart);

    patternPicker.onShowChannelDeck = [this] { showPanel (workspace::channelDeck); };
    patternPicker.onNewPattern = [this] { newPatternButton.onClick(); };
    patternPicker.onPatternMenu = [this] {
        makePatternMenu (patternPicker.selectedPatterns()).showMenuAsync (juce::PopupMenu::Options().withMousePosition());
    };
    playlist.onShowChannelDeck = [this] { showPanel (workspace::channelDeck); };
    playlist.onShowPianoRoll = [this] { openCurrentPatternInPianoRoll(); };
    playlist.onRenamePattern = [this] (int pattern) { showRenamePattern (pattern); };
    playlist.onOpenInSamplerChannel = [this] (int channel) { newSamplerChannelFrom (channel); };
    pianoRoll.onPlayFrom = [this] (double) { playFromPianoRoll(); };
    pianoRoll.onStopAndRewind = [this] { stopFromPianoRoll(); };
    pianoRoll.onOptionsChanged = [this] { saveUiOptions(); };
}

void MainComponent::layoutRackTools()
{
    const auto bounds = rackTools.getLocalBounds();
    const int y = bounds.getY(), h = bounds.getHeight();
    int x = bounds.getX(), left = bounds.getWidth();
    auto take = [&] (juce::Component& c, int gap, int width, int top, int height) {
        const int g = juce::jmin (gap, left);
        x += g, left -= g;
        const int w = juce::jmin (width, left);
        c.setBounds (x, top, w, juce::jmax (height, 0));
        x += w, left -= w;
    };
    const int boxHeight = h < 7 ? 0 : h - 6;
    const int buttonHeight = h < 3 ? 0 : h - 2;
    take (patternSelector, 0, 132, y + 3, boxHeight);
    take (filterBox, 6, 108, y + 3, boxHeight);
    take (swingKnob, 4, 26, y, h);
    take (patternLengthBox, 4, 40, y + 3, boxHeight);
    for (auto* button : { &rackGraphButton, &rackPianoRollButton, &rackFollowButton, &rackLoopButton, &rackLoopSprouterButton })
        take (*button, 4, 24, y + 1, buttonHeight);
}

void MainComponent::refreshToggleStates()
{
    const auto& song = engine.getSong();
    patternModeButton.setToggleState (song.mode != 1, juce::dontSendNotification);
    songModeButton.setToggleState (song.mode == 1, juce::dontSendNotification);
    playButton.setToggleState (engine.isPlaying(), juce::dontSendNotification);
    recordButton.setToggleState (engine.getTransport().recording.load(), juce::dontSendNotification);
    metronomeButton.setToggleState (engine.getTransport().metronomeOn.load(), juce::dontSendNotification);
    rackFollowButton.setToggleState (EditorGlobals::instance().followFor (EditorGlobals::channelDeckEditor), juce::dontSendNotification);
    rackPianoRollButton.setToggleState (channelDeck.pianoRollView, juce::dontSendNotification);
    rackLoopButton.setToggleState (channelDeck.isLooping(), juce::dontSendNotification);
    snapToggle.setToggleState (EditorGlobals::instance().snapOn(), juce::dontSendNotification);
}

void MainComponent::refreshSwingKnob()
{
    swingKnob.setValue (engine.getSong().swing, juce::dontSendNotification);
}

//==============================================================================
void MainComponent::playOrStop()
{
    if (engine.waitingForFirstNote.load() || engine.getTransport().countIn.load() > 0.0)
    {
        engine.stop();
    }
    else if (engine.isPlaying())
    {
        engine.stop();
        engine.setPosition (playStartPosition);
    }
    else
    {
        playStartPosition = engine.currentTick();
        engine.startPlayback();
    }
    refreshToggleStates();
}

void MainComponent::playFromPianoRoll()
{
    if (engine.getSong().mode == 1)
        toggleMode();
    if (! engine.isPlaying() && ! engine.waitingForFirstNote.load() && engine.getTransport().countIn.load() <= 0.0)
    {
        playStartPosition = engine.currentTick();
        engine.startPlayback();
    }
    else
    {
        engine.stop();
    }
    refreshToggleStates();
}

void MainComponent::stopFromPianoRoll()
{
    const bool wasRunning = engine.isPlaying() || engine.waitingForFirstNote.load() || engine.getTransport().countIn.load() > 0.0;
    const double position = engine.currentTick();
    engine.stop();
    if (playStartPosition > 0.0 && (position != playStartPosition || wasRunning))
    {
        engine.setPosition (playStartPosition);
    }
    else
    {
        engine.returnToStart();
        playStartPosition = 0.0;
    }
    refreshToggleStates();
}

void MainComponent::openCurrentPatternInPianoRoll()
{
    const auto& song = engine.getSong();
    if (song.currentPattern >= 0 && song.currentPattern < (int) song.patterns.size())
    {
        const auto& notes = song.patterns[(size_t) song.currentPattern].notes;
        const int focused = engine.getFocusedChannel();
        if (! notes.empty() && std::none_of (notes.begin(), notes.end(), [focused] (const Note& n) { return n.channel == focused; }))
            engine.selectChannel (notes.front().channel);
    }
    showPanel (workspace::pianoRoll);
    pianoRoll.centreOnNotes();
}

void MainComponent::newSamplerChannelFrom (int channel)
{
    const auto& song = engine.getSong();
    if (channel < 0 || channel >= (int) song.channels.size())
        return;
    const auto& source = song.channels[(size_t) channel];
    ChannelDef made;
    made.instrument = 5; // sampler
    made.name = source.name;
    made.sample = source.sample;
    made.colour = source.colour;
    int added = -1;
    engine.edit (
        [&made, &added] (Song& s) {
            made.mixer = s.claimFreeInsert();
            s.channels.push_back (made);
            added = (int) s.channels.size() - 1;
        },
        true);
    showPanel (workspace::channelDeck);
    if (added >= 0)
        channelDeck.toggleChannelEditor (added, true);
}

void MainComponent::toggleMode()
{
    engine.edit ([] (Song& song) { song.mode = song.mode == 1 ? 0 : 1; }, false);
    refreshToggleStates();
}

//==============================================================================
void MainComponent::refreshPanelButtons()
{
    for (int p = 0; p < workspace::panelCount; ++p)
        panelButtons[(size_t) p].setToggleState (workspace.isPanelVisible (p), juce::dontSendNotification);
}

void MainComponent::togglePanel (int panel)
{
    workspace.togglePanel (panel);
    refreshPanelButtons();
}

void MainComponent::showPanel (int panel)
{
    workspace.showPanel (panel);
    refreshPanelButtons();
}

} // namespace kelv
