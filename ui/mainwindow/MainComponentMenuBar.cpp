// The menu bar: eight menus built afresh each time one opens. Items that stand for an action show
// its first key chord after a tab.
#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "engine/AudioLogger.h"
#include "model/NewProjectTemplates.h"
#include "ui/export/ProjectSkeletonExport.h"
#include "ui/prefs/AutosavePrefs.h"
#include "ui/workspace/TempoTapper.h"
#include "ui/workspace/TouchKeyboard.h"
#include "ui/workspace/ValueText.h"

#include <algorithm>

namespace kelv
{
juce::String formatCountedNames (const std::map<std::string, int>& counts)
{
    std::vector<std::pair<int, std::string>> list;
    for (const auto& [name, count] : counts)
        list.emplace_back (count, name);
    std::sort (list.begin(), list.end(), std::greater<>());
    juce::StringArray lines;
    for (const auto& [count, name] : list)
        lines.add ("  " + juce::String::fromUTF8 (name.c_str()) + (count >= 2 ? " (" + juce::String (count) + ")" : juce::String()));
    return lines.joinIntoString ("\n");
}

juce::StringArray MainComponent::getMenuBarNames()
{
    juce::StringArray names;
    for (const char* name : { "File", "Edit", "Add", "Patterns", "View", "Options", "Tools", "Help" })
        names.add (tr (name));
    return names;
}

juce::PopupMenu MainComponent::getMenuForIndex (int menuIndex, const juce::String&)
{
    switch (menuIndex)
    {
        case 0: return makeFileMenu();
        case 1: return makeEditMenu();
        case 2: return makeAddMenu();
        case 3: return makePatternMenu ({});
        case 4: return makeViewMenu();
        case 5: return makeOptionsMenu();
        case 6: return makeToolsMenu();
        default: return makeHelpMenu();
    }
}

void MainComponent::addKeyedItem (juce::PopupMenu& menu, const char* text, const std::string& actionId, bool enabled,
                                   bool ticked, std::function<void()> effect)
{
    menu.addItem (tr (text) + shortcutSuffix (actionId), enabled, ticked, std::move (effect));
}

juce::PopupMenu MainComponent::makeFileMenu()
{
    juce::PopupMenu menu;
    addKeyedItem (menu, "New", "file.new", true, false, [this] { newProject (false); });
    juce::PopupMenu templates;
    const auto names = newProjectTemplates();
    for (int i = 0; i < (int) names.size(); ++i)
        templates.addItem (juce::String::fromUTF8 (names[(size_t) i].c_str()), [this, i] {
            juce::Component::SafePointer<MainComponent> self (this);
            confirmDiscard ([self, i] {
                if (self != nullptr)
                    self->beginNewProject (makeNewProjectSong (i), {});
            });
        });
    menu.addSubMenu (tr ("New from template"), templates);
    addKeyedItem (menu, "Open...", "file.open", true, false, [this] { chooseFileToOpen(); });
    menu.addSeparator();
    addKeyedItem (menu, "Save", "file.save", true, false, [this] { save (false); });
    addKeyedItem (menu, "Save as...", "file.saveAs", true, false, [this] { save (true); });
    addKeyedItem (menu, "Save new version", "file.saveNewVersion", true, false, [this] { saveNewVersion(); });
    menu.addSeparator();
    juce::PopupMenu exportMenu;
    // Audio export: the export dialog, generic or with its format chosen.
    addKeyedItem (exportMenu, "Audio file...", "file.export", true, false, [this] { exportAudio (-1); });
    exportMenu.addItem (tr ("WAV file..."), [this] { exportAudio (0); });
    addKeyedItem (exportMenu, "MP3 file...", "file.exportMp3", true, false, [this] { exportAudio (1); });
    exportMenu.addItem (tr ("OGG file..."), [this] { exportAudio (2); });
    exportMenu.addItem (tr ("FLAC file..."), [this] { exportAudio (3); });
    addKeyedItem (exportMenu, "Master...", "file.exportMaster", true, false, [this] { masterAudio(); });
    for (const bool groups : { false, true })
    {
        juce::PopupMenu tracks;
        tracks.addItem (tr ("From song start..."), [this, groups] { exportPlaylistTracks (0, groups); });
        tracks.addItem (tr ("From track start..."), [this, groups] { exportPlaylistTracks (1, groups); });
        tracks.addItem (tr ("Time selection..."), engine.getSong().hasLoopRegion(), false, [this, groups] { exportPlaylistTracks (2, groups); });
        exportMenu.addSubMenu (groups ? tr ("All playlist track groups") : tr ("All playlist tracks"), tracks);
    }
    exportMenu.addItem (tr ("Project skeleton..."), [this] {
        exportProjectSkeleton (engine, projectFile.existsAsFile() ? projectFile.getParentDirectory() : juce::File(), projectName);
    });
    exportMenu.addSeparator();
    exportMenu.addItem (tr ("DO Rodive project..."), [this] { exportDoRodive(); });
    addKeyedItem (exportMenu, "MIDI file...", "file.exportMidi", true, false, [this] { exportMidiFile(); });
    menu.addSubMenu (tr ("Export"), exportMenu);
    menu.addSectionHeader (tr ("Recent projects"));
    const int count = recentFiles.getNumFiles();
    auto openRecent = [this] (const juce::File& file) {
        juce::Component::SafePointer<MainComponent> self (this);
        confirmDiscard ([self, file] {
            if (self != nullptr)
                self->openFile (file);
        });
    };
    for (int i = 0; i < std::min (count, 10); ++i)
    {
        const auto file = recentFiles.getFile (i);
        juce::PopupMenu::Item item (file.getFileName());
        item.shortcutKeyDescription = file.getParentDirectory().getFileName();
        item.isEnabled = file.existsAsFile();
        item.action = [openRecent, file] { openRecent (file); };
        menu.addItem (item);
    }
    if (count > 10)
    {
        juce::PopupMenu more;
        for (int i = 10; i < count; ++i)
        {
            const auto file = recentFiles.getFile (i);
            more.addItem (file.getFileName() + "  (" + file.getParentDirectory().getFullPathName() + ")", file.existsAsFile(), false,
                          [openRecent, file] { openRecent (file); });
        }
        menu.addSubMenu (tr ("More recent projects"), more);
    }
    if (count == 0)
        menu.addItem (tr ("(none)"), false, false, [] {});
    menu.addSeparator();
    menu.addItem (tr ("Revert to last backup..."), [this] { revertToLastBackup(); });
    menu.addItem (tr ("Open autosave folder"), [] {
        const auto folder = autosaveFolder();
        if (folder.createDirectory())
            folder.startAsProcess();
    });
    menu.addSeparator();
    menu.addItem (tr ("Exit"), [] {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });
    return menu;
}

juce::PopupMenu MainComponent::makeEditMenu()
{
    juce::PopupMenu menu;
    const bool canUndo = engine.canUndo(), canRedo = engine.canRedo();
    addKeyedItem (menu, "Undo backwards", "edit.undoBackwards", canUndo, false, [this] { stepHistory (false); });
    addKeyedItem (menu, ! alternateUndo && canRedo ? "Undo (redo)" : "Undo", "edit.undo", canUndo || canRedo, false,
                   [this] { undoCommand(); });
    addKeyedItem (menu, "Redo", "edit.redo", canRedo, false, [this] { stepHistory (true); });
    addKeyedItem (menu, "Undo history...", "edit.history", true, false, [this] { showUndoHistory(); });
    menu.addSeparator();
    addKeyedItem (menu, "Quick-add palette...", "panel.quickAdd", true, false, [this] { showQuickAdd(); });
    addKeyedItem (menu, "Search the Browser", "browser.search", true, false, [this] { runAction ("browser.search"); });
    return menu;
}

juce::PopupMenu MainComponent::makeAddMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (tr ("Other"));
    menu.addItem (tr ("Pattern"), [this] { newPattern(); });
    return menu;
}

juce::PopupMenu MainComponent::makeViewMenu()
{
    juce::PopupMenu menu;
    const char* panelActions[] = { "panel.playlist", "panel.channelDeck", "panel.pianoRoll", "panel.mixer", "panel.browser" };
    for (int p = 0; p < workspace::panelCount; ++p)
        menu.addItem (panelName (p) + shortcutSuffix (panelActions[p]), true, workspace.isPanelVisible (p), [this, p] { togglePanel (p); });
    menu.addSeparator();
    addKeyedItem (menu, "Maximize or restore the Playlist", "panel.maximisePlaylist", true, false,
                   [this] { runAction ("panel.maximisePlaylist"); });
    menu.addSeparator();
    menu.addItem (tr ("Reset layout"), [this] {
        workspace.resetLayout();
        refreshPanelButtons();
    });
    menu.addItem (tr ("Save layout as..."), [this] { saveLayoutAs(); });
    menu.addSubMenu (tr ("Load layout"), layoutsMenu());
    addKeyedItem (menu, "Close all windows (plugins, channel settings, tools)", "view.closeWindows", true, false,
                  [this] { runAction ("view.closeWindows"); });
    addKeyedItem (menu, "Close all windows except the focused one", "view.closeUnfocusedWindows", true, false,
                  [this] { runAction ("view.closeUnfocusedWindows"); });
    menu.addSeparator();
    addKeyedItem (menu, "Plugin database (in the Browser)", "view.pluginDatabase", true, false,
                  [this] { runAction ("view.pluginDatabase"); });
    addKeyedItem (menu, "Tempo tapper", "view.tempoTapper", true, false, [this] { openTempoTapper (engine); });
    menu.addSeparator();
    addKeyedItem (menu, "Computer keys as piano", "view.typingPiano", true, typingPianoOn, [this] { toggleTypingPiano(); });
    addKeyedItem (menu, "Touch keyboard", "view.touchKeyboard", true, isTouchKeyboardOpen(), [this] { toggleTouchKeyboard (engine); });
    menu.addSeparator();
    const auto& globals = EditorGlobals::instance();
    addKeyedItem (menu, "Playlist follows the playhead (auto scrolling)", "playlist.follow", true,
                   globals.followFor (EditorGlobals::playlistEditor), [this] { runAction ("playlist.follow"); });
    addKeyedItem (menu, "Piano Roll follows the playhead (auto scrolling)", "pianoRoll.follow", true,
                   globals.followFor (EditorGlobals::pianoRollEditor), [this] { runAction ("pianoRoll.follow"); });
    return menu;
}

juce::PopupMenu MainComponent::makeOptionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (tr ("Record input audio"), true, engine.isAudioRecording(),
                  [this] { engine.setAudioRecording (! engine.isAudioRecording()); });
    addKeyedItem (menu, "Computer keys as piano", "view.typingPiano", true, typingPianoOn, [this] { toggleTypingPiano(); });
    addKeyedItem (menu, "Metronome", "transport.metronome", true, engine.getTransport().metronomeOn.load(), [this] {
        metronomeButton.setToggleState (! metronomeButton.getToggleState(), juce::dontSendNotification);
        metronomeButton.onClick();
    });
    menu.addItem (trArgs ("Metronome volume ({0})...", { ui::faderText (engine.getTransport().metronomeVolume.load()) }),
                  [this] { showMetronomeVolume(); });
    menu.addSubMenu (tr ("Metronome sound"), makeMetronomeMenu());
    menu.addSubMenu (tr ("Computer keys as piano"), makeTypingPianoMenu());
    const auto& globals = EditorGlobals::instance();
    const bool following = globals.followFor (EditorGlobals::playlistEditor) && globals.followFor (EditorGlobals::pianoRollEditor);
    menu.addItem (tr ("Auto scrolling"), true, following, [following] {
        for (int editor : { 0, 1, 2, 3 })
            EditorGlobals::instance().setFollowFor (editor, ! following, true);
    });
    menu.addItem (tr ("Manage shortcuts..."), [this] { showShortcutManager(); });
    menu.addSeparator();
    juce::PopupMenu recording;
    addRecordOptions (recording);
    menu.addSubMenu (tr ("Recording"), recording);
    menu.addItem (tr ("Audio logger (record everything the Master plays)"), true, engine.audioLogger()->isLogging(),
                  [this] { toggleAudioLogger(); });
    menu.addItem (tr ("Show the audio logger's files"), [] {
        const auto folder = AudioLogger::defaultFolder();
        if (folder.createDirectory())
            folder.startAsProcess();
    });
    juce::PopupMenu trail;
    for (int minutes : { 2, 5, 10, 20, 30 })
        trail.addItem (trArgs ("Last {0} minutes", { juce::String (minutes) }), [this, minutes] { dumpNoteTrail (minutes); });
    menu.addSubMenu (tr ("Copy the note trail into the selected pattern"), trail);
    menu.addItem (tr ("Clear note trail"), ! engine.noteTrailEmpty(), false, [this] {
        juce::Component::SafePointer<MainComponent> self (this);
        auto options = juce::MessageBoxOptions()
                           .withIconType (juce::MessageBoxIconType::WarningIcon)
                           .withTitle (tr ("Note trail recorder"))
                           .withMessage (tr ("This will clear all logged notes!"))
                           .withButton (tr ("Clear log"))
                           .withButton (tr ("Cancel"));
        juce::AlertWindow::showAsync (options, [self] (int result) {
            if (self != nullptr && result == 1)
                self->engine.clearNoteTrail();
        });
    });
    menu.addSubMenu (tr ("Toolbar"), makeToolbarMenu());
    return menu;
}

juce::PopupMenu MainComponent::makeToolsMenu()
{
    juce::PopupMenu menu;
    addKeyedItem (menu, "Browser find", "browser.search", true, false, [this] { runAction ("browser.search"); });
    menu.addItem (tr ("Quick audio recording: arm the selected insert..."), [this] { armSelectedInsertForAudio(); });
    menu.addSectionHeader (tr ("Last nudged parameters"));
    menu.addSubMenu (tr ("Last nudged"), makeLastNudgedMenu (0), engine.lastNudgedTarget (0).has_value());
    menu.addSubMenu (tr ("Next to last nudged"), makeLastNudgedMenu (1), engine.lastNudgedTarget (1).has_value());
    menu.addSectionHeader (tr ("Macros"));
    addKeyedItem (menu, "Stop sound (all notes off)", "tools.stopSound", true, false, [this] { engine.panic(); });
    menu.addItem (tr ("Select unused channels"), [this] {
        showPanel (workspace::channelDeck);
        channelDeck.selectUnusedChannels();
    });
    menu.addItem (tr ("Switch idle bypass for all plugins"), [this] {
        engine.edit (
            [] (Song& song) {
                for (auto& insert : song.mixer)
                    for (auto& slot : insert.effects)
                        slot.idleBypass = true;
            },
            true);
    });
    menu.addItem (tr ("Prepare for performance mode..."), [this] { prepareForPerformance(); });
    menu.addItem (tr ("Purge unused audio clips"), [this] { playlist.runAction ("playlist.purgeUnusedAudio"); });
    menu.addItem (tr ("Lock all playlist tracks to content"), [this] { playlist.runAction ("playlist.lockAllToContent"); });
    menu.addItem (tr ("Unlock all playlist tracks from content"), [this] { playlist.runAction ("playlist.unlockAllFromContent"); });
    menu.addItem (tr ("Reset empty playlist tracks"), [this] { playlist.runAction ("playlist.resetEmptyTracks"); });
    return menu;
}

juce::String MainComponent::pluginReportText() const
{
    const auto& report = engine.drpImportReport;
    juce::String text;
    auto counted = [&text] (const char* heading, const std::map<std::string, std::int32_t>& counts) {
        if (! counts.empty())
            text << tr (heading) << "\n" << formatCountedNames (counts) << "\n\n";
    };
    auto names = [&text] (const char* heading, const juce::StringArray& list) {
        if (! list.isEmpty())
            text << tr (heading) << "\n  " << list.joinIntoString ("\n  ") << "\n\n";
    };
    counted ("Approximated by the built-in synth:", report.approximatedBySynth);
    counted ("No equivalent (played with a synth preset):", report.playedWithPreset);
    names ("Plugins found on this PC:", engine.drFoundPlugins);
    names ("Plugins not installed on this PC (or in a folder Tavlen doesn't scan; Options > Setup wizard):", engine.drMissingPlugins);
    names ("Plugins found but playing their default settings (the project saved them for the other format, VST2/VST3):",
           engine.drOtherFormatPlugins);
    names ("Plugins installed but not loaded (silent):", engine.getPluginHost().loadFailures());
    counted ("Effects with no equivalent (left out):", report.effectsLeftOut);
    counted ("Effects kept but approximated or partly reproduced:", report.effectsApproximated);
    counted ("Not reproduced:", report.unsupported);
    if (report.missingSamples > 0)
        text << trArgs ("Samples missing on this machine: {0}", { juce::String (report.missingSamples) }) << "\n";
    if (report.samplesFoundElsewhere > 0)
        text << trArgs ("Samples found in another folder than the project says (DO Rodive's folders or next to the project): {0}",
                        { juce::String (report.samplesFoundElsewhere) })
             << "\n";
    return text.trimEnd();
}

void MainComponent::showPluginReport()
{
    if (const auto text = pluginReportText(); text.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, tr ("DO Rodive import"), text);
}

juce::PopupMenu MainComponent::makeHelpMenu()
{
    juce::PopupMenu menu;
    addKeyedItem (menu, "Shortcuts", "help.shortcuts", true, false, [this] { showShortcutSheet(); });
    menu.addItem (tr ("Last DO Rodive import report"), [this] {
        if (pluginReportText().isEmpty())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, tr ("DO Rodive import"),
                                                    tr ("Nothing to report (no .drp imported in this session, or everything was converted)."));
        else
            showPluginReport();
    });
    menu.addItem (tr ("About Tavlen"), [this] { showAboutWindow(); });
    return menu;
}
} // namespace kelv
