// Recording options, the record menu, the metronome and the typing keyboard.
#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/edit/MidiCapture.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/SmallDialogs.h"
#include "ui/workspace/ValueText.h"

namespace kelv
{
namespace
{
juce::String barsItem (int bars)
{
    return bars == 0 ? tr ("Off") : bars == 1 ? tr ("1 bar") : trArgs ("{0} bars", { juce::String (bars) });
}

void showAt (juce::PopupMenu menu, juce::Component& target)
{
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target));
}
} // namespace

void MainComponent::changeRecordOptions (const std::function<void (AudioEngine::RecordOptions&)>& change)
{
    auto options = engine.getRecordSettings();
    change (options);
    engine.setRecordSettings (options);
}

void MainComponent::toggleRecording()
{
    if (engine.getTransport().recording.load())
    {
        engine.setRecording (false);
        refreshTransportButtons();
        return;
    }
    if (engine.getRecordSettings().askWhatToRecord && fullStart)
    {
        juce::Component::SafePointer<MainComponent> self (this);
        showRecordChoiceDialog ([self] (int choice, bool dontAskAgain) {
            if (self != nullptr)
                self->startRecordingChoice (choice, dontAskAgain);
        });
        return;
    }
    startRecordingNow();
}

void MainComponent::startRecordingNow()
{
    engine.setRecording (true);
    if (engine.getRecordSettings().startsPlayback && ! engine.isPlaying())
        engine.startPlayback();
    refreshTransportButtons();
}

void MainComponent::startRecordingChoice (int choice, bool dontAskAgain)
{
    if (choice == 4)
    {
        // Recording into the audio editor needs the audio editor, which this program does not have yet.
        return;
    }
    if (choice < 1 || choice > 3)
        return;
    changeRecordOptions ([choice, dontAskAgain] (AudioEngine::RecordOptions& o) {
        o.recordNotes = choice != 1;
        o.recordAudio = choice != 2;
        o.recordAutomation = choice != 1;
        if (dontAskAgain)
            o.askWhatToRecord = false;
    });
    if (dontAskAgain)
        saveUiOptions();
    if (choice == 1 && engine.getArmedInserts().empty())
        armSelectedInsertForAudio();
    startRecordingNow();
}

void MainComponent::quickAudioRecord()
{
    const auto& transport = engine.getTransport();
    if (transport.recording.load() && (engine.isPlaying() || transport.countIn.load() > 0.0 || engine.waitingForFirstNote.load()))
    {
        engine.stop();
        engine.setRecording (false);
        refreshTransportButtons();
        return;
    }
    if (engine.getArmedInserts().empty())
    {
        armSelectedInsertForAudio();
        if (engine.getArmedInserts().empty())
            return;
    }
    if (! engine.getRecordSettings().recordAudio)
        changeRecordOptions ([] (AudioEngine::RecordOptions& o) { o.recordAudio = true; });
    engine.setRecording (true);
    if (! engine.isPlaying())
        engine.startPlayback();
    refreshTransportButtons();
}

void MainComponent::armSelectedInsertForAudio()
{
    const auto& song = engine.getSong();
    int insert = mixer.currentInsert();
    if (insert < 1)
    {
        insert = 0;
        for (int i = 1; i < (int) song.mixer.size() && insert == 0; ++i)
            if (song.mixer[(size_t) i].inputChannel >= 0)
                insert = i;
        if (insert == 0)
            insert = song.firstFreeInsert();
        if (insert == 0)
            return;
    }
    if (insert >= (int) song.mixer.size())
        return;
    showPanel (workspace::mixer);
    mixer.selectInsert (insert);
    if (engine.isInsertArmed (insert))
        return;
    // Choosing an input for an insert without one belongs to the mixer's input menu; an insert
    // that has one is armed at once.
    if (song.mixer[(size_t) insert].inputChannel >= 0)
        engine.armInsert (insert, true);
}

void MainComponent::applyRecordQuantize()
{
    const auto& options = snapOptions();
    const auto& snap = options[(size_t) std::clamp (EditorGlobals::instance().snap, 0, (int) options.size() - 1)];
    const int beats = std::max (1, (int) engine.getSong().beatsPerBar);
    const std::int64_t step = snap.kind == SnapOption::bar ? (std::int64_t) beats * 960
                              : snap.kind == SnapOption::fixed ? (std::int64_t) snap.ticks
                                                               : 0;
    const auto& current = engine.getRecordSettings();
    if (current.quantizeTicks == step && current.quantizeStarts == recordQuantiseStarts)
        return;
    const bool starts = recordQuantiseStarts;
    changeRecordOptions ([step, starts] (AudioEngine::RecordOptions& o) {
        o.quantizeTicks = step;
        o.quantizeStarts = starts;
    });
}

void MainComponent::refreshRecordButtons()
{
    const auto& o = engine.getRecordSettings();
    struct ButtonState
    {
        IconButton& button;
        bool on;
        juce::String onText, offText;
        const char* action;
    };
    const ButtonState states[] = {
        { countInButton, o.countInBars > 0,
          trArgs ("Count-in before recording: {0} bar(s)", { juce::String (o.countInBars) }),
          tr ("Count-in before recording: off"), "record.countIn" },
        { blendButton, ! o.replaceNotes, tr ("Blend recorded notes: on (new notes join the pattern's notes)"),
          tr ("Blend recorded notes: off (a recorded channel's old notes are replaced)"), "record.blend" },
        { waitInputButton, o.waitForInput, tr ("Recording waits for the first note: on"),
          tr ("Recording waits for the first note: off"), "record.waitForInput" },
        { loopRecordButton, o.loopRecord,
          tr ("Loop record: on (recording loops: the loop region in Song mode, one take per pass; the pattern in Pattern mode)"),
          tr ("Loop record: off (recording plays straight on: through the loop region, or past the pattern's end, which grows)"),
          "record.loop" },
        { stepEditButton, engine.isStepEditOn(),
          tr ("Step edit: on (stopped, played notes go into the pattern one snap step after another)"),
          tr ("Step edit: off"), "record.stepEdit" },
        { punchButton, o.punchOnLoop, tr ("Punch in/out: on (audio is kept only inside the loop region)"),
          tr ("Punch in/out: off"), "record.punch" },
    };
    for (const auto& state : states)
    {
        state.button.setToggleState (state.on, juce::dontSendNotification);
        state.button.setTooltip (tooltipWithKeys (state.on ? state.onText : state.offText, state.action));
    }
}

void MainComponent::refreshTransportButtons()
{
    const bool audio = engine.isAudioRecording();
    recordButton.setToggleState (engine.getTransport().recording.load(), juce::dontSendNotification);
    const auto inputs = engine.availableMidiInputs();
    recordButton.setTooltip ((audio ? tr ("Record while playing: notes (PC keyboard and MIDI) and input audio")
                                    : tr ("Record while playing: notes (PC keyboard and MIDI)"))
                             + "\n" + trArgs ("MIDI inputs: {0}", { inputs.isEmpty() ? tr ("none") : inputs.joinIntoString (", ") }));
    recordMenuButton.setToggleState (audio, juce::dontSendNotification);
    const bool songMode = engine.getSong().mode == 1;
    patternModeButton.setToggleState (! songMode, juce::dontSendNotification);
    songModeButton.setToggleState (songMode, juce::dontSendNotification);
    metronomeButton.setToggleState (engine.getTransport().metronomeOn.load(), juce::dontSendNotification);
}

void MainComponent::addRecordQuantizeItems (juce::PopupMenu& menu)
{
    const auto& o = engine.getRecordSettings();
    const bool steps = o.recordToStepSequencer;
    auto change = [this] (std::function<void (AudioEngine::RecordOptions&)> edit) {
        return [this, edit] {
            changeRecordOptions (edit);
            saveUiOptions();
        };
    };
    menu.addItem (tr ("Note start time"), ! steps, ! steps && recordQuantiseStarts, [this] {
        recordQuantiseStarts = ! recordQuantiseStarts;
        applyRecordQuantize();
        saveUiOptions();
    });
    menu.addItem (tr ("Note end time"), ! steps, ! steps && o.noteEndMode == 1,
                  change ([] (AudioEngine::RecordOptions& r) { r.noteEndMode = r.noteEndMode == 1 ? 0 : 1; }));
    menu.addItem (tr ("Leave note duration"), ! steps, ! steps && o.noteEndMode == 2,
                  change ([] (AudioEngine::RecordOptions& r) { r.noteEndMode = r.noteEndMode == 2 ? 0 : 2; }));
    menu.addItem (tr ("Record to step sequencer"), true, steps,
                  change ([] (AudioEngine::RecordOptions& r) { r.recordToStepSequencer = ! r.recordToStepSequencer; }));
    menu.addItem (tr ("Automations"), true, o.quantizeAutomations,
                  change ([] (AudioEngine::RecordOptions& r) { r.quantizeAutomations = ! r.quantizeAutomations; }));
}

void MainComponent::addRecordOptions (juce::PopupMenu& menu)
{
    const auto& o = engine.getRecordSettings();
    auto change = [this] (std::function<void (AudioEngine::RecordOptions&)> edit) {
        return [this, edit] {
            changeRecordOptions (edit);
            refreshRecordButtons();
            saveUiOptions();
        };
    };
    using R = AudioEngine::RecordOptions;

    juce::PopupMenu countIn;
    for (int bars : { 0, 1, 2, 4 })
        countIn.addItem (barsItem (bars), true, o.countInBars == bars, change ([bars] (R& r) { r.countInBars = bars; }));
    menu.addSubMenu (tr ("Count-in") + shortcutSuffix ("record.countIn"), countIn);
    menu.addItem (tr ("Wait for the first note to start") + shortcutSuffix ("record.waitForInput"), true, o.waitForInput,
                  change ([] (R& r) { r.waitForInput = ! r.waitForInput; }));
    menu.addItem (tr ("Loop record") + shortcutSuffix ("record.loop"), true, o.loopRecord,
                  change ([] (R& r) { r.loopRecord = ! r.loopRecord; }));
    menu.addItem (tr ("Step edit") + shortcutSuffix ("record.stepEdit"), true, engine.isStepEditOn(),
                  [this] { runAction ("record.stepEdit"); });

    juce::PopupMenu catchWindow;
    const std::pair<const char*, int> catches[] = { { "Off (keep their real time)", 0 }, { "1/32 note", 120 },
                                                    { "1/16 note", 240 }, { "1/8 note", 480 }, { "1/4 note", 960 } };
    for (const auto& [text, ticks] : catches)
        catchWindow.addItem (tr (text), true, o.catchTicks == ticks, change ([t = ticks] (R& r) { r.catchTicks = t; }));
    menu.addSubMenu (tr ("Notes played just before the start go onto it"), catchWindow);
    menu.addItem (tr ("Played notes: compensate the output latency"), true, o.compensatePlayedNotes,
                  change ([] (R& r) { r.compensatePlayedNotes = ! r.compensatePlayedNotes; }));
    menu.addItem (tr ("Capture MIDI: the notes just played without recording into the pattern") + shortcutSuffix ("record.captureMidi"),
                  [this] { runAction ("record.captureMidi"); });
    menu.addItem (tr ("Audio: punch in/out on the loop region (plays through it, keeps only the region)"), true, o.punchOnLoop,
                  change ([] (R& r) { r.punchOnLoop = ! r.punchOnLoop; }));
    juce::PopupMenu preRoll, postRoll;
    for (int bars : { 0, 1, 2, 4 })
    {
        preRoll.addItem (barsItem (bars), true, o.preRollBars == bars, change ([bars] (R& r) { r.preRollBars = bars; }));
        postRoll.addItem (barsItem (bars), true, o.postRollBars == bars, change ([bars] (R& r) { r.postRollBars = bars; }));
    }
    menu.addSubMenu (tr ("Audio: pre-roll (plays before the punch-in or the start position)"), preRoll);
    menu.addSubMenu (tr ("Audio: post-roll (plays after the punch-out, then stops)"), postRoll);
    menu.addSeparator();
    menu.addItem (tr ("Overdub: add to the pattern"), true, ! o.replaceNotes, change ([] (R& r) { r.replaceNotes = false; }));
    menu.addItem (tr ("Replace: a recorded channel's old notes are cleared"), true, o.replaceNotes,
                  change ([] (R& r) { r.replaceNotes = true; }));
    menu.addSeparator();
    juce::PopupMenu quantize;
    addRecordQuantizeItems (quantize);
    menu.addSubMenu (tr ("Quantize recorded notes to the global snap"), quantize);
    menu.addItem (tr ("Song mode: place a pattern clip where recording starts"), true, o.placePatternClip,
                  change ([] (R& r) { r.placePatternClip = ! r.placePatternClip; }));
}

void MainComponent::showRecordMenu()
{
    const auto& o = engine.getRecordSettings();
    auto change = [this] (std::function<void (AudioEngine::RecordOptions&)> edit) {
        return [this, edit] {
            changeRecordOptions (edit);
            saveUiOptions();
        };
    };
    using R = AudioEngine::RecordOptions;
    juce::PopupMenu menu;
    menu.addSectionHeader (tr ("Recording filter"));
    menu.addItem (tr ("Automation (the controls you move: automation clips in song mode, pattern events in pattern mode)"), true,
                  o.recordAutomation, change ([] (R& r) { r.recordAutomation = ! r.recordAutomation; }));
    menu.addItem (tr ("Notes (MIDI and PC keyboard) into the current pattern"), true, o.recordNotes,
                  change ([] (R& r) { r.recordNotes = ! r.recordNotes; }));
    menu.addItem (tr ("Audio of the armed mixer inserts (becomes Playlist clips)"), true, o.recordAudio,
                  change ([] (R& r) { r.recordAudio = ! r.recordAudio; }));
    menu.addItem (tr ("Clips (Performance mode: the launched clips are written into the arrangement)"), true, o.recordClips,
                  change ([] (R& r) { r.recordClips = ! r.recordClips; }));
    menu.addItem (tr ("Ask what to record when recording starts"), true, o.askWhatToRecord,
                  change ([] (R& r) { r.askWhatToRecord = ! r.askWhatToRecord; }));
    menu.addSectionHeader (tr ("Options"));
    menu.addItem (tr ("Recording starts playback"), true, o.startsPlayback, change ([] (R& r) { r.startsPlayback = ! r.startsPlayback; }));
    menu.addItem (tr ("Disarm on stop (recording switches off when playback stops)"), true, o.disarmOnStop,
                  change ([] (R& r) { r.disarmOnStop = ! r.disarmOnStop; }));
    menu.addItem (tr ("Disarm the inserts when recording stops"), true, o.disarmAfterRecording,
                  change ([] (R& r) { r.disarmAfterRecording = ! r.disarmAfterRecording; }));
    menu.addItem (tr ("Enable recording markers (Start / Stop recording markers in the Playlist)"), true, o.recordingMarkers,
                  change ([] (R& r) { r.recordingMarkers = ! r.recordingMarkers; }));
    menu.addSectionHeader (tr ("Quantize"));
    addRecordQuantizeItems (menu);
    menu.addItem (tr ("Open recordings folder"), [this] {
        const auto folder = engine.getRecordingsFolder();
        if (folder.createDirectory())
            folder.startAsProcess();
    });
    menu.addSeparator();
    addRecordOptions (menu);
    showAt (menu, recordMenuButton.isShowing() ? static_cast<juce::Component&> (recordMenuButton) : recordButton);
}

//==============================================================================
void MainComponent::setTypingPiano (bool on)
{
    typingPianoOn = on;
    EditorGlobals::instance().typingPiano = on;
    typingPianoButton.setToggleState (on, juce::dontSendNotification);
    typingPianoButton.setTooltip ((on ? tr ("Computer keys as piano: on (Z..M and Q..P play the selected channels)")
                                      : tr ("Computer keys as piano: off (letter and number keys are shortcuts)"))
                                  + " (" + juce::String (keyMap.firstChordText ("view.typingPiano")) + ")");
    audition.stopAll();
    releasePerformanceKeys (true);
}

void MainComponent::toggleTypingPiano()
{
    setTypingPiano (! typingPianoOn);
    showTransientHint (typingPianoOn ? tr ("Computer keys as piano: on (Z..M and Q..P play the selected channels)")
                                     : tr ("Computer keys as piano: off (letter and number keys are shortcuts)"),
                       2500);
}

juce::PopupMenu MainComponent::makeTypingPianoMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (tr ("Root note"));
    const char* roots[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    for (int r = 0; r < 12; ++r)
        menu.addItem (roots[r], true, typingRoot == r, [this, r] {
            typingRoot = r;
            saveUiOptions();
        });
    menu.addSectionHeader (tr ("Octave"));
    for (int octave = 2; octave <= 6; ++octave)
        menu.addItem (juce::String (octave), true, typingOctave == octave, [this, octave] {
            typingOctave = octave;
            saveUiOptions();
        });
    menu.addSectionHeader (tr ("Options"));
    menu.addItem (tr ("Reset"), [this] {
        audition.stopAll();
        releasePerformanceKeys (true);
        typingOctave = 4;
        typingRoot = 0;
        typingLayout = keys::defaultTypingLayout();
        saveUiOptions();
    });
    menu.addSectionHeader (tr ("Layout"));
    for (int layout = 0; layout < keys::typingLayoutCount(); ++layout)
        menu.addItem (keys::typingLayoutName ((unsigned) layout), true, typingLayout == layout, [this, layout] {
            audition.stopAll();
            releasePerformanceKeys (true);
            typingLayout = layout;
            saveUiOptions();
        });
    return menu;
}

void MainComponent::showTypingPianoMenu() { showAt (makeTypingPianoMenu(), typingPianoButton); }

juce::PopupMenu MainComponent::makeMetronomeMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (tr ("Metronome sound"));
    int current = engine.getTransport().metronomeSound.load();
    if (current < 0 || current > 4)
        current = 1;
    const char* sounds[] = { "Hi-hat", "Tick", "Beep", "Cowbell", "Pulse" };
    for (int i = 0; i < 5; ++i)
        menu.addItem (tr (sounds[i]), true, current == i, [this, i] {
            engine.getTransport().metronomeSound.exchange (i);
            saveUiOptions();
        });
    return menu;
}

void MainComponent::showMetronomeMenu() { showAt (makeMetronomeMenu(), metronomeButton); }
} // namespace kelv

namespace kelv
{
void MainComponent::connectCommandControls()
{
    newButton.onClick = [this] { newProject (false); };
    openButton.onClick = [this] { chooseFileToOpen(); };
    saveButton.onClick = [this] { save (false); };
    stopButton.onClick = [this] { stopFromButton (false); };
    stopButton.onRightClick = [this] { showAt (makeStopMenu(), stopButton); };
    recordButton.onClick = [this] { toggleRecording(); };
    recordButton.onRightClick = [this] { showRecordMenu(); };
    recordMenuButton.onClick = [this] { showRecordMenu(); };
    metronomeButton.onRightClick = [this] { showMetronomeMenu(); };
    typingPianoButton.onClick = [this] { toggleTypingPiano(); };
    typingPianoButton.onRightClick = [this] { showTypingPianoMenu(); };
    tweakReadout.onClick = [this] { showAt (makeLastNudgedMenu (0), tweakReadout); };
    const std::pair<IconButton*, const char*> recordOptionButtons[] = {
        { &countInButton, "record.countIn" }, { &waitInputButton, "record.waitForInput" }, { &blendButton, "record.blend" },
        { &loopRecordButton, "record.loop" }, { &stepEditButton, "record.stepEdit" },      { &punchButton, "record.punch" },
    };
    for (const auto& [button, action] : recordOptionButtons)
        button->onClick = [this, id = action] { runAction (id); };

    setTypingPiano (typingPianoOn);
    updateControlHints();
    refreshRecordButtons();
    refreshTransportButtons();
}
} // namespace kelv

namespace kelv
{
void MainComponent::showMetronomeVolume()
{
    struct VolumePanel : public juce::Component
    {
        explicit VolumePanel (MainComponent& m) : main (m)
        {
            label.setText (tr ("Metronome volume"), juce::dontSendNotification);
            label.setJustificationType (juce::Justification::centred);
            addAndMakeVisible (label);
            slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 120, 18);
            slider.setRange (0.0, 1.25, 0.01);
            slider.setDoubleClickReturnValue (true, 1.0);
            slider.textFromValueFunction = [] (double v) { return ui::faderText (v); };
            slider.valueFromTextFunction = [] (const juce::String& text) {
                return text.retainCharacters ("0123456789.").getDoubleValue() / 100.0;
            };
            ui::setControlHint (slider, tr ("Metronome volume: 100% is the default click level, up to 125%  [2xLMB] 100%"), false, false);
            slider.setValue (main.engine.getTransport().metronomeVolume.load(), juce::dontSendNotification);
            slider.onValueChange = [this] { main.engine.getTransport().metronomeVolume.exchange ((float) slider.getValue()); };
            slider.onDragEnd = [this] { main.saveUiOptions(); };
            addAndMakeVisible (slider);
            setSize (170, 150);
        }

        ~VolumePanel() override { main.saveUiOptions(); }

        void resized() override
        {
            auto area = getLocalBounds().reduced (6);
            label.setBounds (area.removeFromTop (20));
            slider.setBounds (area);
        }

        MainComponent& main;
        juce::Label label;
        juce::Slider slider;
    };

    juce::CallOutBox::launchAsynchronously (std::make_unique<VolumePanel> (*this), metronomeButton.getScreenBounds(), nullptr);
}
} // namespace kelv

namespace kelv
{
void MainComponent::dumpNoteTrail (int minutes)
{
    const auto& song = engine.getSong();
    NoteTrailOptions options;
    options.minutes = minutes;
    options.bpm = song.bpm;
    options.beatsPerBar = song.beatsPerBar;
    options.minLength = 40;
    auto notes = noteTrailNotes (engine.noteTrailNotes(), options);
    const int channels = (int) song.channels.size();
    std::erase_if (notes, [channels] (const Note& n) { return n.channel < 0 || n.channel >= channels; });

    if (notes.empty())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, tr ("Note trail recorder"),
                                                tr ("The note trail is empty: no notes were played on a MIDI keyboard or the typing keyboard in that time."));
        return;
    }
    const bool patternEmpty = song.currentPattern < 0 || song.currentPattern >= (int) song.patterns.size()
                              || song.patterns[(size_t) song.currentPattern].notes.empty();
    if (patternEmpty)
    {
        putNoteTrail (notes, false);
        return;
    }
    juce::Component::SafePointer<MainComponent> self (this);
    auto box = juce::MessageBoxOptions()
                   .withIconType (juce::MessageBoxIconType::QuestionIcon)
                   .withTitle (tr ("Note trail recorder"))
                   .withMessage (tr ("The current pattern isn't empty. Do you want the note trail to be merged, or to replace the current content?"))
                   .withButton (tr ("Merge"))
                   .withButton (tr ("Replace"))
                   .withButton (tr ("Cancel"));
    juce::AlertWindow::showAsync (box, [self, notes] (int result) {
        if (self != nullptr && (result == 1 || result == 2))
            self->putNoteTrail (notes, result == 2);
    });
}

void MainComponent::putNoteTrail (const std::vector<Note>& notes, bool replace)
{
    engine.edit (
        [&notes, replace] (Song& song) {
            if (song.patterns.empty())
            {
                song.patterns.emplace_back(); // loops by default
            }
            song.currentPattern = std::clamp (song.currentPattern, 0, (int) song.patterns.size() - 1);
            auto& pattern = song.patterns[(size_t) song.currentPattern];
            if (replace)
                pattern.notes.clear();
            pattern.notes.insert (pattern.notes.end(), notes.begin(), notes.end());
            pattern.sortNotes();
        },
        true);
    refreshPatternBox();
    showTransientHint (trArgs ("Note trail: {0} notes put in the pattern", { juce::String ((int) notes.size()) }), 4000);
}
} // namespace kelv
