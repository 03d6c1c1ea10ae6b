// The action dispatcher: every named command of the main window, whatever triggered it.
#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "plugins/PluginWindows.h"
#include "ui/channelsettings/ChannelSettingsWindows.h"
#include "ui/export/RenderToClips.h"
#include "ui/mainwindow/SongQueries.h"
#include "ui/workspace/TempoTapper.h"
#include "ui/workspace/ToolWindow.h"
#include "ui/workspace/TouchKeyboard.h"

#include <cmath>
#include <map>

namespace kelv
{
namespace
{
bool startsWith (const std::string& text, const char* prefix) { return text.rfind (prefix, 0) == 0; }

/** The number that ends a numbered id ("pattern.select7"), read from the leading digits after the prefix. */
int numberAfter (const std::string& id, size_t prefixLength)
{
    int number = 0;
    for (size_t i = prefixLength; i < id.size() && id[i] >= '0' && id[i] <= '9' && number < 100000; ++i)
        number = number * 10 + (id[i] - '0');
    return number;
}

/** Inverts a record option that the options file keeps, then refreshes the buttons and saves. */
std::function<void (MainComponent&)> storedRecordToggle (bool AudioEngine::RecordOptions::*field)
{
    return [field] (MainComponent& m) {
        m.changeRecordOptions ([field] (AudioEngine::RecordOptions& o) { o.*field = ! (o.*field); });
        m.refreshRecordButtons();
        m.saveUiOptions();
    };
}

bool transportBusy (AudioEngine& engine)
{
    return engine.isPlaying() || engine.waitingForFirstNote.load() || engine.getTransport().countIn.load() > 0.0;
}
} // namespace

void MainComponent::showTransientHint (const juce::String& text, int milliseconds)
{
    ui::Hint hint;
    hint.text = text;
    ui::setTransientHint (hint, milliseconds);
    refreshHint();
}

bool MainComponent::runAction (const std::string& id)
{
    if (id == "rack.follow")
    {
        auto& globals = EditorGlobals::instance();
        globals.setFollowFor (EditorGlobals::channelDeckEditor, ! globals.followFor (EditorGlobals::channelDeckEditor), true);
        rackFollowButton.setToggleState (globals.followFor (EditorGlobals::channelDeckEditor), juce::dontSendNotification);
        return true;
    }
    if (startsWith (id, "pianoRoll.") && pianoRoll.runToolAction (id))
        return true;
    if (startsWith (id, "playlist.tool.") && playlist.runToolAction (id))
        return true;

    using Command = std::function<void (MainComponent&)>;
    static const std::map<std::string, Command> mainCommands = {
        { "transport.playStop", [] (MainComponent& m) { m.playOrStop(); } },
        { "transport.pause",
          [] (MainComponent& m) {
              if (transportBusy (m.engine))
                  m.engine.stop();
              else
              {
                  m.playStartPosition = m.engine.currentTick();
                  m.engine.startPlayback();
              }
              m.refreshToggleStates();
          } },
        { "transport.playFromStart",
          [] (MainComponent& m) {
              if (transportBusy (m.engine))
              {
                  m.engine.stop();
                  const auto& song = m.engine.getSong();
                  if (song.mode == 1 && song.loopStart >= 1 && song.loopStart < song.loopEnd)
                  {
                      m.engine.setPosition ((double) song.loopStart);
                      m.playStartPosition = (double) song.loopStart;
                  }
                  else
                  {
                      m.engine.returnToStart();
                      m.playStartPosition = 0.0;
                  }
              }
              else
              {
                  m.playStartPosition = m.engine.currentTick();
                  m.engine.startPlayback();
              }
              m.refreshToggleStates();
          } },
        { "transport.toggleMode", [] (MainComponent& m) { m.toggleMode(); } },
        { "transport.nextMarker", [] (MainComponent& m) { m.engine.jumpToAdjacentMarker (true); } },
        { "transport.previousMarker", [] (MainComponent& m) { m.engine.jumpToAdjacentMarker (false); } },
        { "view.typingPiano", [] (MainComponent& m) { m.toggleTypingPiano(); } },
        { "view.toolbar",
          [] (MainComponent& m) {
              auto layout = m.toolbarLayout;
              layout.visible = ! layout.visible;
              m.setToolbarLayout (layout, true);
          } },
        { "panel.playlist", [] (MainComponent& m) { m.togglePanel (workspace::playlist); } },
        { "panel.channelDeck", [] (MainComponent& m) { m.togglePanel (workspace::channelDeck); } },
        { "panel.pianoRoll",
          [] (MainComponent& m) {
              m.togglePanel (workspace::pianoRoll);
              if (m.workspace.isPanelVisible (workspace::pianoRoll))
                  m.pianoRoll.centreOnNotes();
          } },
        { "panel.browser", [] (MainComponent& m) { m.togglePanel (workspace::browser); } },
        { "panel.mixer", [] (MainComponent& m) { m.togglePanel (workspace::mixer); } },
        { "panel.maximisePlaylist",
          [] (MainComponent& m) {
              m.workspace.toggleMaximised (workspace::playlist);
              m.refreshPanelButtons();
          } },
        { "view.pluginDatabase", [] (MainComponent& m) { m.showPanel (workspace::browser); } },
        { "view.tempoTapper", [] (MainComponent& m) { openTempoTapper (m.engine); } },
        { "view.touchKeyboard", [] (MainComponent& m) { toggleTouchKeyboard (m.engine); } },
        { "panel.quickAdd",
          [] (MainComponent& m) {
              if (auto* open = findToolWindow ("quickadd"))
                  closeToolWindowOf (open->getContentComponent());
              else
                  m.showQuickAdd();
          } },
        { "view.closeUnfocusedWindows", [] (MainComponent& m) { m.closeUnfocusedWindows(); } },
        { "view.closeWindows",
          [] (MainComponent& m) {
              closeAllToolWindows();
              closeAllChannelSettings();
              closeAllPluginWindows();
              m.closeHelp();
          } },
        { "pattern.next", [] (MainComponent& m) { m.selectPattern (m.engine.getSong().patternStep (1)); } },
        { "pattern.previous", [] (MainComponent& m) { m.selectPattern (m.engine.getSong().patternStep (-1)); } },
        { "pattern.nextEmpty", [] (MainComponent& m) { m.nextEmptyPattern(); } },
        { "pattern.firstEmpty",
          [] (MainComponent& m) {
              m.engine.edit ([] (Song& s) { s.selectEmptyPattern(); }, true);
              m.refreshPatternBox();
              m.showRenamePattern (m.engine.getSong().currentPattern);
          } },
        { "pattern.nextEmptyNoName",
          [] (MainComponent& m) {
              m.engine.edit ([] (Song& s) { s.nextEmptyPattern(); }, true);
              m.refreshPatternBox();
          } },
        { "pattern.rename",
          [] (MainComponent& m) {
              m.showRenamePattern (m.engine.getSong().currentPattern);
          } },
        { "pattern.insert", [] (MainComponent& m) { m.insertPatternHere(); } },
        { "pattern.clone", [] (MainComponent& m) { m.clonePatternNow(); } },
        { "pattern.delete", [] (MainComponent& m) { m.deleteCurrentPattern(); } },
        { "pattern.moveUp", [] (MainComponent& m) { m.movePatternNow (-1); } },
        { "pattern.moveDown", [] (MainComponent& m) { m.movePatternNow (1); } },
        { "transport.record", [] (MainComponent& m) { m.toggleRecording(); } },
        { "transport.metronome",
          [] (MainComponent& m) {
              auto& on = m.engine.getTransport().metronomeOn;
              for (bool was = on.load(); ! on.compare_exchange_weak (was, ! was);)
              {
              }
              m.refreshTransportButtons();
          } },
        { "record.countIn",
          [] (MainComponent& m) {
              m.changeRecordOptions ([] (AudioEngine::RecordOptions& o) { o.countInBars = o.countInBars <= 0 ? 1 : 0; });
              m.refreshRecordButtons();
          } },
        { "record.waitForInput",
          [] (MainComponent& m) {
              m.changeRecordOptions ([] (AudioEngine::RecordOptions& o) { o.waitForInput = ! o.waitForInput; });
              m.refreshRecordButtons();
          } },
        { "record.blend", storedRecordToggle (&AudioEngine::RecordOptions::replaceNotes) },
        { "record.loop", storedRecordToggle (&AudioEngine::RecordOptions::loopRecord) },
        { "record.stepEdit",
          [] (MainComponent& m) {
              m.engine.setStepEdit (! m.engine.isStepEditOn());
              m.stepEditState.lastSetPosition = m.stepEditState.lastSeenPosition = -1.0;
              m.refreshRecordButtons();
          } },
        { "record.punch", storedRecordToggle (&AudioEngine::RecordOptions::punchOnLoop) },
        { "record.quickAudio", [] (MainComponent& m) { m.quickAudioRecord(); } },
        { "record.captureMidi",
          [] (MainComponent& m) {
              const auto result = m.engine.captureMidi();
              if (result.noteCount > 0)
                  m.showTransientHint (trArgs ("Capture MIDI: {0} notes put in the pattern", { juce::String (result.noteCount) }), 4000);
              else
                  m.showTransientHint (tr ("Capture MIDI: nothing to capture (play some notes first, without recording)"), 4000);
          } },
    };

    if (const auto found = mainCommands.find (id); found != mainCommands.end())
    {
        found->second (*this);
        return true;
    }
    if (startsWith (id, "pattern.select"))
    {
        selectPattern (numberAfter (id, 14) - 1);
        return true;
    }

    if (startsWith (id, "pianoRoll."))
        return pianoRoll.runAction (id);
    if (startsWith (id, "playlist."))
        return playlist.runAction (id);
    if (startsWith (id, "mixer."))
        return mixer.runAction (id);

    static const std::map<std::string, Command> otherCommands = {
        { "file.new", [] (MainComponent& m) { m.newProject (false); } },
        { "file.open", [] (MainComponent& m) { m.chooseFileToOpen(); } },
        { "file.save", [] (MainComponent& m) { m.save (false); } },
        { "file.saveAs", [] (MainComponent& m) { m.save (true); } },
        { "file.saveNewVersion", [] (MainComponent& m) { m.saveNewVersion(); } },
        { "file.exportMidi", [] (MainComponent& m) { m.exportMidiFile(); } },
        // Audio export (the export dialog)
        { "file.export", [] (MainComponent& m) { m.exportAudio (-1); } },
        { "file.exportMp3", [] (MainComponent& m) { m.exportAudio (1); } },
        { "file.exportMaster", [] (MainComponent& m) { m.masterAudio(); } },
        { "edit.undo", [] (MainComponent& m) { m.undoCommand(); } },
        { "edit.undoBackwards", [] (MainComponent& m) { m.stepHistory (false); } },
        { "edit.redo", [] (MainComponent& m) { m.stepHistory (true); } },
        { "edit.history", [] (MainComponent& m) { m.showUndoHistory(); } },
        { "tools.stopSound", [] (MainComponent& m) { m.engine.panic(); } },
        { "help.shortcuts",
          [] (MainComponent& m) {
              if (m.shortcutSheet != nullptr)
                  m.closeHelp();
              else
                  m.showShortcutSheet();
          } },
        { "browser.search",
          [] (MainComponent& m) {
              m.showPanel (workspace::browser);
              m.browser.focusSearch();
          } },
        { "tools.consolidateSelection", [] (MainComponent& m) { consolidatePlaylistSelection (m.engine, m.playlist.getSelectedClips(), false); } },
        { "tools.consolidateSelectionSongStart",
          [] (MainComponent& m) { consolidatePlaylistSelection (m.engine, m.playlist.getSelectedClips(), true); } },
        { "rack.selectPrevious", [] (MainComponent& m) { m.channelDeck.moveCurrent (-1, false); } },
        { "rack.selectNext", [] (MainComponent& m) { m.channelDeck.moveCurrent (1, false); } },
        { "rack.extendUp", [] (MainComponent& m) { m.channelDeck.moveCurrent (-1, true); } },
        { "rack.extendDown", [] (MainComponent& m) { m.channelDeck.moveCurrent (1, true); } },
        { "rack.moveUp", [] (MainComponent& m) { m.channelDeck.moveSelected (-1); } },
        { "rack.moveDown", [] (MainComponent& m) { m.channelDeck.moveSelected (1); } },
        { "rack.selectAll", [] (MainComponent& m) { m.channelDeck.selectAll(); } },
        { "rack.clone", [] (MainComponent& m) { m.channelDeck.cloneSelected(); } },
        { "rack.deleteSelected", [] (MainComponent& m) { m.channelDeck.deleteSelected(); } },
        { "rack.cut", [] (MainComponent& m) { m.channelDeck.cutSelected(); } },
        { "rack.copy", [] (MainComponent& m) { m.channelDeck.copySelected(); } },
        { "rack.paste", [] (MainComponent& m) { m.channelDeck.pasteSelected(); } },
        { "rack.sendToInserts", [] (MainComponent& m) { m.channelDeck.sendSelectedToInserts(); } },
        { "rack.groupSelected", [] (MainComponent& m) { m.channelDeck.groupSelected(); } },
        { "rack.rotateLeft", [] (MainComponent& m) { m.channelDeck.rotateSelected (-1); } },
        { "rack.rotateRight", [] (MainComponent& m) { m.channelDeck.rotateSelected (1); } },
        { "rack.graphEditor", [] (MainComponent& m) { m.channelDeck.setGraphEditor (! m.channelDeck.graphEditorOpen); } },
        { "rack.pianoRollView",
          [] (MainComponent& m) {
              m.channelDeck.setPianoRollView (! m.channelDeck.pianoRollView);
              m.saveUiOptions();
          } },
    };
    if (const auto found = otherCommands.find (id); found != otherCommands.end())
    {
        found->second (*this);
        return true;
    }

    if (startsWith (id, "rack.mute") && keys::findAction (id) != nullptr)
    {
        channelDeck.toggleMute (numberAfter (id, 9) - 1);
        return true;
    }
    if (startsWith (id, "rack.solo") && keys::findAction (id) != nullptr)
    {
        channelDeck.solo (numberAfter (id, 9) - 1);
        return true;
    }

    // Commands whose windows and views are not part of this program yet: recognised, nothing to do.
    static const char* const recognised[] = {
        "view.audioEditor", "view.sampleBrowser", "view.pluginPicker",
        "view.midiSettings", "view.projectInfo", "view.closePluginWindows", "view.alignChannelEditors",
    };
    for (const auto* known : recognised)
        if (id == known)
            return true;
    if (const auto* action = keys::findAction (id); action != nullptr && startsWith (id, "browser."))
        return true;
    return false;
}

//==============================================================================
void MainComponent::applyStepEdit()
{
    auto events = engine.takeStepEditNotes();
    if (events.empty() || engine.isPlaying())
        return;

    auto& state = stepEditState;
    const double position = engine.currentTick();
    if (position != state.lastSetPosition && position != state.lastSeenPosition)
    {
        const auto inPattern = patternTickAt (engine.getSong(), engine.getSong().currentPattern, position, -1.0);
        state.cursorTick = std::max<std::int64_t> (0, (std::int64_t) std::llround (inPattern));
        state.heldNotes = 0;
        state.lastSetPosition = state.lastSeenPosition = position;
    }

    const auto& song = engine.getSong();
    std::int64_t step = snapStepTicks (EditorGlobals::instance().snap, song.beatsPerBar);
    if (step <= 0)
        step = pianoRoll.snapTicks() >= 2 ? pianoRoll.snapTicks() : 240;

    bool completed = false;
    for (const auto& event : events)
    {
        const auto cursor = state.cursorTick;
        if (event.down)
        {
            engine.edit (
                [cursor, step, event] (Song& s) {
                    if (s.patterns.empty())
                        return;
                    auto& notes = s.patterns[(size_t) std::clamp (s.currentPattern, 0, (int) s.patterns.size() - 1)].notes;
                    const int key = std::clamp (event.key, 0, 127);
                    std::erase_if (notes, [&] (const Note& n) { return n.position == cursor && n.channel == event.channel && n.key == key; });
                    Note note;
                    note.position = cursor;
                    note.length = std::max<std::int64_t> (step, 1);
                    note.channel = event.channel;
                    note.key = key;
                    note.velocity = std::clamp (event.velocity, 0.0f, 1.0f);
                    note.pan = 0.0f;
                    note.finePitch = 0.0f;
                    const auto at = std::upper_bound (notes.begin(), notes.end(), cursor,
                                                      [] (std::int64_t tick, const Note& n) { return tick < n.position; });
                    notes.insert (at, note);
                },
                true);
            ++state.heldNotes;
        }
        else if (state.heldNotes > 0 && --state.heldNotes == 0)
        {
            state.cursorTick += step;
            completed = true;
        }
    }

    if (completed)
    {
        const auto& after = engine.getSong();
        const double target = songTickOf (after, after.currentPattern, (double) state.cursorTick, position);
        if (target >= 0.0)
        {
            state.lastSeenPosition = engine.currentTick();
            engine.setPosition (target);
            state.lastSetPosition = target;
        }
    }
}
} // namespace kelv
