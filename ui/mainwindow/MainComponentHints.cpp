// Toolbar control hints and quick tips that name the keys bound to each control's action.
#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "ui/hints/QuickTips.h"
#include "ui/widgets/Hints.h"

namespace kelv
{
namespace
{
const char* const panelActions[] = { "panel.playlist", "panel.channelDeck", "panel.pianoRoll", "panel.mixer", "panel.browser" };
const char* const panelDescriptions[] = { "the arrangement: clips of patterns, audio and automation on tracks",
                                          "the instruments and their step sequencer",
                                          "the notes of the selected channel in the current pattern",
                                          "inserts, effects and routing",
                                          "samples, presets, plugins and projects to drag in" };
} // namespace

juce::String MainComponent::chordTag (const char* actionId) const
{
    const auto& chords = keyMap.chordsFor (actionId);
    if (chords.empty())
        return {};
    const juce::String text (keys::chordText (chords.front()));
    juce::StringArray tokens;
    tokens.addTokens (text, "+", {});
    juce::String tag;
    for (const auto& token : tokens)
    {
        if (token.isEmpty() || token.length() > 10
            || ! token.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-+"))
            return "(" + text + ")";
        tag << "[" << token << "]";
    }
    return tag;
}

juce::String MainComponent::withChordTag (const juce::String& text, const char* actionId) const
{
    const auto tag = chordTag (actionId);
    return tag.isEmpty() ? text : text + "  " + tag;
}

void MainComponent::updateControlHints()
{
    struct Row
    {
        juce::Component& control;
        juce::String text;
        bool menu;
    };
    const Row rows[] = {
        { newButton, withChordTag (tr ("New project"), "file.new"), false },
        { openButton, withChordTag (tr ("Open a project (.kelv, DO Rodive .drp, MIDI)"), "file.open"), false },
        { saveButton, withChordTag (tr ("Save the project"), "file.save") + "  " + tr ("save as:") + " " + chordTag ("file.saveAs"), false },
        { exportButton, withChordTag (tr ("Export audio: WAV, FLAC or OGG"), "file.export"), false },
        { undoButton, withChordTag (tr ("Undo the last edit"), "edit.undo") + "  " + tr ("[RMB] undo history"), true },
        { redoButton, withChordTag (tr ("Redo"), "edit.redo") + "  " + tr ("[RMB] undo history"), true },
        { pluginPickerButton, withChordTag (tr ("Plugin picker: add an instrument or an effect by name"), "panel.quickAdd"), false },
        { playButton,
          withChordTag (tr ("Play: [LMB] play; again: stop and go back to where it started"), "transport.playStop") + "  "
              + chordTag ("transport.pause") + " " + tr ("pause"),
          false },
        { stopButton,
          tr ("Stop: [LMB] stop and go back to the start (or the remembered position; again: the start)  [2xLMB] back to the start and all notes off (panic)  [RMB] remember seek time")
              + "  " + chordTag ("tools.stopSound") + " " + tr ("Stop sound (all notes off)"),
          true },
        { recordButton,
          withChordTag (tr ("Record: [LMB] arm, then play to record notes (and audio, when armed)  [RMB] what to record"), "transport.record"),
          true },
        { recordMenuButton, tr ("What to record: notes, input audio, count-in, overdub or replace, quantise  [LMB] menu"), true },
        { patternModeButton, withChordTag (tr ("Pattern mode: plays the current pattern in a loop  [RMB] show the Channel Deck"), "transport.toggleMode"), false },
        { songModeButton, withChordTag (tr ("Song mode: plays the Playlist arrangement  [RMB] show the Playlist"), "transport.toggleMode"), false },
        { metronomeButton, withChordTag (tr ("Metronome: clicks on every beat while playing  [RMB] volume and options"), "transport.metronome"), true },
        { countInButton, withChordTag (tr ("Count-in: one bar of clicks before recording starts (the menu has more lengths)"), "record.countIn"), false },
        { waitInputButton, withChordTag (tr ("Wait for input: recording starts with the first note you play"), "record.waitForInput"), false },
        { blendButton, tr ("Blend recorded notes: on, a take adds its notes to the pattern (overdub); off, a recorded channel's old notes are replaced"), false },
        { loopRecordButton,
          withChordTag (tr ("Loop record: on, recording loops (Song mode: the loop region, one take per pass; Pattern mode: the pattern); off, it plays straight on, through the loop region or past the pattern's end, and keeps everything where it was played (the pattern grows)"),
                        "record.loop"),
          false },
        { stepEditButton,
          withChordTag (tr ("Step edit: with the transport stopped, notes you play go into the current pattern at the position, a snap step long; release the keys and the position moves on one step (chords: hold them together)"),
                        "record.stepEdit"),
          false },
        { punchButton,
          withChordTag (tr ("Punch in/out: audio recording keeps only the loop region (playback runs through it; pre- and post-roll in the recording options)"),
                        "record.punch"),
          false },
        { tapTempoButton, withChordTag (tr ("Tempo tapper: tap the beat to set the tempo"), "view.tempoTapper"), false },
        { typingPianoButton, withChordTag (tr ("Computer keys as piano: Z..M and Q..P play the selected channels; letter shortcuts pause"), "view.typingPiano"), false },
        { snapToggle, tr ("Snap (magnet): [LMB] turns the snap off and back on (as [Backspace]); lit while it snaps. The Playlist and Piano Roll snap boxes show the same magnet"), false },
        { gridBox, tr ("Global snap: the grid of the Piano Roll and Playlist (when they follow it) and the quantise of recorded notes  [LMB] choose  [Wheel] step  [RMB] length of new notes  [Backspace] snap on/off  [Alt] while dragging: no snap"), true },
        { patternBox,
          tr ("Current pattern: what the Channel Deck and Piano Roll edit and Pattern mode plays  [LMB] choose  [Wheel] step  [F4] next empty  [F2] rename")
              + "  " + tr ("[LMB] drag up / down: step through the patterns"),
          false },
        { newPatternButton, tr ("New pattern: an empty pattern after the last one"), false },
        { patternMenuButton, tr ("Pattern menu: rename, color, length, clone, insert, split by channel, delete"), true },
    };
    for (const auto& row : rows)
        ui::setControlHint (row.control, row.text, row.menu, false);

    for (int i = 0; i < workspace::panelCount; ++i)
        ui::setControlHint (panelButtons[(size_t) i],
                            withChordTag (panelName (i) + ": " + tr (panelDescriptions[i]) + "  " + tr ("[LMB] show, focus or hide  [RMB] maximized"),
                                          panelActions[i]),
                            false, false);
    updateQuickTips();
}

void MainComponent::updateQuickTips()
{
    auto keysOf = [this] (const char* id) { return id == nullptr ? juce::String() : shortcutSuffix (id).trim(); };
    const std::tuple<juce::Component&, const char*, const char*> tips[] = {
        { newButton, "New project", "file.new" },
        { openButton, "Open project", "file.open" },
        { saveButton, "Save project", "file.save" },
        { exportButton, "Export audio", "file.export" },
        { undoButton, "Undo", "edit.undo" },
        { redoButton, "Redo", "edit.redo" },
        { pluginPickerButton, "Plugin picker", "panel.quickAdd" },
        { playButton, "Play", "transport.playStop" },
        { stopButton, "Stop", nullptr },
        { recordButton, "Record", "transport.record" },
        { recordMenuButton, "Recording options", nullptr },
        { patternModeButton, "Pattern mode", "transport.toggleMode" },
        { songModeButton, "Song mode", "transport.toggleMode" },
        { metronomeButton, "Metronome", "transport.metronome" },
        { countInButton, "Count-in", "record.countIn" },
        { waitInputButton, "Wait for input", "record.waitForInput" },
        { blendButton, "Blend recorded notes", "record.blend" },
        { loopRecordButton, "Loop record", "record.loop" },
        { stepEditButton, "Step edit", "record.stepEdit" },
        { punchButton, "Punch in/out", "record.punch" },
        { tapTempoButton, "Tempo tapper", "view.tempoTapper" },
        { typingPianoButton, "Computer keys as piano", "view.typingPiano" },
        { tempoDisplay, "Tempo (BPM)", nullptr },
        { timeDisplay, "Song time", nullptr },
        { songPosition, "Song position", nullptr },
        { masterVolumeKnob, "Master volume", nullptr },
        { masterPitchKnob, "Master pitch", nullptr },
        { gridBox, "Snap", nullptr },
        { snapToggle, "Snap on / off", nullptr },
        { patternBox, "Pattern", nullptr },
        { newPatternButton, "New pattern", nullptr },
        { patternMenuButton, "Pattern options", nullptr },
        { performanceMeter, "CPU, memory and polyphony", nullptr },
        { outputMonitor, "Output monitor", nullptr },
        { swingKnob, "Swing", nullptr },
        { filterBox, "Channel filter group", nullptr },
        { rackGraphButton, "Graph editor", nullptr },
        { rackPianoRollButton, "Piano-roll view", "rack.pianoRollView" },
        { rackLoopButton, "Channel looping", nullptr },
        { rackLoopSprouterButton, "Loop Sprouter", nullptr },
    };
    for (const auto& [control, name, action] : tips)
        ui::setHint (control, tr (name), keysOf (action));
    for (int i = 0; i < workspace::panelCount; ++i)
        ui::setHint (panelButtons[(size_t) i], tr (panelName (i).toRawUTF8()), keysOf (panelActions[i]));
}
} // namespace kelv
