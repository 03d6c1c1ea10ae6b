// Project file commands and the shortcut sheet. Dialogs are asynchronous; their callbacks hold
// the main window through a safe pointer and do nothing once it is gone.
#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "app/platform/Folders.h"
#include "engine/AudioEngine.h"
#include "engine/AudioLogger.h"
#include "io/MidiFile.h"
#include "io/ProjectFile.h"
#include "model/NewProjectTemplates.h"
#include "services/VersionNames.h"
#include "ui/keys/ShortcutPanel.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/prefs/AutosavePrefs.h"
#include "ui/theme/Theme.h"
#include "ui/workspace/HistoryPanel.h"
#include "ui/workspace/QuickAddPalette.h"
#include "ui/workspace/ToolWindow.h"
#include "ui/workspace/WorkspaceLayout.h"

namespace kelv
{
namespace
{

juce::File recentFilesFile() { return platform::settingsFile ("recentes.txt"); }
} // namespace

void MainComponent::confirmDiscard (std::function<void()> continuation)
{
    if (! engine.songModified)
    {
        continuation();
        return;
    }
    juce::Component::SafePointer<MainComponent> self (this);
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::QuestionIcon)
                       .withTitle (tr ("Unsaved changes"))
                       .withMessage (tr ("Save the changes to the project first?"))
                       .withButton (tr ("Save"))
                       .withButton (tr ("Discard"))
                       .withButton (tr ("Cancel"));
    juce::AlertWindow::showAsync (options, [self, continuation] (int result) {
        if (self == nullptr || result == 0)
            return;
        if (result == 1)
        {
            // Saving to a known file goes on at once; a project without one asks for it first.
            if (self->projectFile == juce::File() || self->projectFile.isAChildOf (autosaveFolder()))
            {
                self->save (true);
                return;
            }
            if (! self->saveProjectTo (self->projectFile))
                return;
        }
        continuation();
    });
}

void MainComponent::newProject (bool)
{
    juce::Component::SafePointer<MainComponent> self (this);
    confirmDiscard ([self] {
        if (self != nullptr)
            self->beginNewProject (makeNewProjectSong (-1), {});
    });
}

void MainComponent::beginNewProject (Song song, const juce::File& file)
{
    engine.stop();
    engine.returnToStart();
    engine.setSong (std::move (song));
    engine.songModified = false;
    projectFile = juce::File();
    projectName.clear();
    importSource.clear();
    playStartPosition = 0.0;
    if (file != juce::File())
        saveProjectTo (file);
    refreshPatternBox();
    updateTitle();
}

void MainComponent::chooseFileToOpen()
{
    juce::Component::SafePointer<MainComponent> self (this);
    confirmDiscard ([self] {
        if (self == nullptr)
            return;
        const auto start = self->projectFile.existsAsFile() ? self->projectFile.getParentDirectory() : platform::documentsFolder();
        self->fileChooser = std::make_unique<juce::FileChooser> (tr ("Open project"), start, juce::String ("*") + projectExtension);
        self->fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        [self] (const juce::FileChooser& chooser) {
                                            const auto file = chooser.getResult();
                                            if (self != nullptr && file.existsAsFile())
                                                self->openFile (file);
                                        });
    });
}

void MainComponent::openFile (const juce::File& file)
{
    juce::String error;
    auto song = ProjectFile::load (file, error);
    if (! song)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Could not open"),
                                                file.getFullPathName() + "\n" + error);
        return;
    }
    engine.stop();
    engine.returnToStart();
    engine.setSong (std::move (*song));
    engine.songModified = false;
    playStartPosition = 0.0;
    projectFile = file;
    projectName = file.getFileNameWithoutExtension();
    importSource.clear();
    addRecentFile (file);
    refreshPatternBox();
    updateTitle();
}

void MainComponent::save (bool saveAs)
{
    const bool inBackups = projectFile.isAChildOf (autosaveFolder());
    if (! saveAs && projectFile != juce::File() && ! inBackups)
    {
        saveProjectTo (projectFile);
        return;
    }

    const auto start = inBackups || projectFile == juce::File() ? platform::documentsFolder() : projectFile.getParentDirectory();
    fileChooser = std::make_unique<juce::FileChooser> (tr ("Save project"), start, juce::String ("*") + projectExtension);
    juce::Component::SafePointer<MainComponent> self (this);
    fileChooser->launchAsync (
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting | juce::FileBrowserComponent::canSelectFiles,
        [self] (const juce::FileChooser& chooser) {
            const auto file = chooser.getResult();
            if (self == nullptr || file == juce::File())
                return;
            if (! file.isAChildOf (autosaveFolder()))
            {
                self->saveProjectTo (file);
                return;
            }
            auto options = juce::MessageBoxOptions()
                               .withIconType (juce::MessageBoxIconType::WarningIcon)
                               .withTitle (tr ("Save in the backup folder?"))
                               .withMessage (tr ("This folder keeps Tavlen's automatic backups and old ones are deleted as new ones arrive, so a project saved here can be lost. If you opened a backup, save it somewhere else."))
                               .withButton (tr ("Save anyway"))
                               .withButton (tr ("Cancel"));
            juce::AlertWindow::showAsync (options, [self, file] (int result) {
                if (self != nullptr && result == 1)
                    self->saveProjectTo (file);
            });
        });
}

bool MainComponent::saveProjectTo (juce::File file)
{
    if (! file.hasFileExtension (projectExtension))
        file = file.withFileExtension (projectExtension);
    backupBeforeOverwrite (file);
    engine.capturePluginStates();
    juce::String error;
    if (! ProjectFile::save (engine.getSong(), file, error))
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Could not save"), error);
        return false;
    }
    engine.songModified = false;
    engine.sendChangeMessage();
    projectFile = file;
    projectName = file.getFileNameWithoutExtension();
    addRecentFile (file);
    updateTitle();
    return true;
}

void MainComponent::saveNewVersion()
{
    if (projectFile == juce::File())
    {
        save (true);
        return;
    }
    const auto folder = projectFile.getParentDirectory();
    const auto name = safety::nextVersionName (projectFile.getFileNameWithoutExtension().toStdString(), [&folder] (const std::string& n) {
        return folder.getChildFile (juce::String::fromUTF8 (n.c_str()) + projectExtension).exists();
    });
    const auto file = folder.getChildFile (juce::String::fromUTF8 (name.c_str()) + projectExtension);
    engine.capturePluginStates();
    juce::String error;
    if (! ProjectFile::save (engine.getSong(), file, error))
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Could not save"), error);
        return;
    }
    engine.songModified = false;
    engine.sendChangeMessage();
    addRecentFile (file);
    projectFile = file;
    projectName = file.getFileNameWithoutExtension();
    importSource.clear();
    updateTitle();
    showTransientHint (trArgs ("Saved as a new version: {0}", { file.getFileName() }), 5000);
}

void MainComponent::addRecentFile (const juce::File& file)
{
    recentFiles.addFile (file);
    const auto list = recentFilesFile();
    if (list.getParentDirectory().createDirectory())
        list.replaceWithText (recentFiles.toString());
}

//==============================================================================
void MainComponent::showShortcutSheet()
{
    closeHelp();
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (makeHelpContent (&keyMap).release());
    options.dialogTitle = tr ("Tavlen shortcuts");
    options.dialogBackgroundColour = theme::background;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    shortcutSheet = options.launchAsync();
    prepareSecondaryWindow (shortcutSheet.getComponent());
}

void MainComponent::showQuickAdd()
{
    juce::Component::SafePointer<MainComponent> self (this);
    QuickAddTargets targets;
    targets.addChannel = [self] (ChannelDef channel) {
        if (self == nullptr)
            return;
        self->channelDeck.addChannel (std::move (channel), true, -1);
        self->showPanel (workspace::channelDeck);
    };
    targets.addEffect = [self] (EffectSlot slot) {
        if (self == nullptr)
            return;
        if (self->mixer.addEffectToSelected (slot))
            self->showPanel (workspace::mixer);
        else
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, tr ("Quick-add palette"),
                                                    tr ("The selected insert has no free effect slot."));
    };
    targets.effectsFirst = workspace.focusedPanel == workspace::mixer;
    openToolWindow (makeQuickAddPalette (engine, std::move (targets)), tr ("Quick-add palette"), "quickadd");
}

std::unique_ptr<juce::Component> MainComponent::makeQuickAddForSnapshot()
{
    return makeQuickAddPalette (engine, { [] (ChannelDef) {}, [] (EffectSlot) {}, false });
}

void MainComponent::toggleAudioLogger()
{
    auto* logger = engine.audioLogger();
    if (logger->isLogging())
    {
        const auto file = logger->getFile();
        const double rate = logger->getSampleRate();
        const double seconds = rate > 0.0 ? (double) logger->getFramesWritten() / rate : 0.0;
        logger->stop();
        showTransientHint (trArgs ("Audio logger: saved {0} ({1} s)", { file.getFileName(), juce::String (seconds, 1) }), 5000);
        return;
    }
    const auto folder = AudioLogger::defaultFolder();
    if (! logger->start (folder, engine.getTransport().sampleRate.load()))
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Audio logger"),
                                                trArgs ("Could not create a file in {0}", { folder.getFullPathName() }));
        return;
    }
    showTransientHint (trArgs ("Audio logger: recording the Master to {0}", { logger->getFile().getFileName() }), 5000);
}

void MainComponent::saveLayoutAs()
{
    auto window = std::make_unique<juce::AlertWindow> (tr ("Save layout as"), tr ("Name of the layout:"), juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", tr ("My layout"));
    window->addButton (tr ("Save"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    showModalDialog (std::move (window), [self = juce::Component::SafePointer<MainComponent> (this)] (juce::AlertWindow& dialog, int result) {
        const auto name = dialog.getTextEditorContents ("name").trim();
        if (result == 1 && name.isNotEmpty() && self != nullptr)
            self->workspace.saveNamedLayout (name);
    });
}

juce::PopupMenu MainComponent::layoutsMenu()
{
    juce::PopupMenu menu;
    auto files = layoutsFolder().findChildFiles (juce::File::findFiles, false, "*.txt");
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    for (const auto& file : files)
        menu.addItem (file.getFileNameWithoutExtension(), [this, file] {
            if (workspace.loadNamedLayout (file))
                refreshPanelButtons();
        });
    if (files.isEmpty())
        menu.addItem (tr ("(none saved yet)"), false, false, [] {});
    menu.addSeparator();
    menu.addItem (tr ("Open layouts folder"), [] {
        const auto folder = layoutsFolder();
        if (folder.createDirectory())
            folder.startAsProcess();
    });
    return menu;
}

void MainComponent::showUndoHistory()
{
    if (auto* open = findToolWindow ("history"))
        open->toFront (true);
    else
        openToolWindow (makeHistoryPanel (engine), tr ("Undo history"), "history");
}

void MainComponent::closeUnfocusedWindows()
{
    auto* active = juce::TopLevelWindow::getActiveTopLevelWindow();
    auto* mainWindow = getTopLevelComponent();
    std::vector<juce::Component::SafePointer<juce::DocumentWindow>> others;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (desktop.getComponent (i)))
            if (window->isVisible() && ! window->isCurrentlyModal() && window != active && window != mainWindow
                && ! window->getProperties().contains ("kelvPanel"))
                others.emplace_back (window);
    for (auto& window : others)
        if (window != nullptr)
            window->closeButtonPressed();
}

void MainComponent::showShortcutManager()
{
    juce::Component::SafePointer<MainComponent> self (this);
    openShortcutManager ([self] {
        if (self != nullptr)
            self->keysChanged();
    });
}

void MainComponent::closeHelp()
{
    if (shortcutSheet == nullptr)
        return;
    auto* sheet = shortcutSheet.getComponent();
    shortcutSheet = nullptr;
    sheet->setVisible (false);
    juce::MessageManager::callAsync ([window = juce::Component::SafePointer<juce::Component> (sheet)] { delete window.getComponent(); });
}
} // namespace kelv

namespace kelv
{
void MainComponent::stopFromButton (bool toStart)
{
    const bool busy = engine.isPlaying() || engine.waitingForFirstNote.load() || engine.getTransport().countIn.load() > 0.0;
    const bool goToStart = toStart || ! busy;
    engine.stop();
    browser.stopPreview();
    const auto& globals = EditorGlobals::instance();
    if (globals.rememberSeek && engine.getSong().mode == 1 && globals.rememberedSeek >= 1.0 && ! goToStart)
    {
        engine.setPosition (globals.rememberedSeek);
        playStartPosition = globals.rememberedSeek;
    }
    else
    {
        engine.returnToStart();
        playStartPosition = 0.0;
    }
    refreshTransportButtons();
}

juce::PopupMenu MainComponent::makeStopMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (tr ("Stop"));
    menu.addItem (tr ("Remember seek time: Stop goes back to the position clicked on the Playlist ruler"), true,
                  EditorGlobals::instance().rememberSeek, [this] {
                      auto& globals = EditorGlobals::instance();
                      globals.rememberSeek = ! globals.rememberSeek;
                      saveUiOptions();
                  });
    menu.addSeparator();
    menu.addItem (tr ("All notes off (panic)") + "\t" + tr ("double-click"), [this] { engine.releaseAllKeys(); });
    menu.addItem (tr ("Back to the start"), [this] {
        engine.stop();
        browser.stopPreview();
        engine.returnToStart();
        playStartPosition = 0.0;
    });
    return menu;
}

void MainComponent::showWindowsTip()
{
    const auto file = dataFolder().getChildFile ("windows-tip.txt");
    const int count = file.existsAsFile() ? juce::jmax (0, file.loadFileAsString().trim().getIntValue()) : 0;
    if (count > 2)
        return;
    if (file.getParentDirectory().createDirectory())
        file.replaceWithText (juce::String (count + 1));
    juce::StringArray tags;
    for (const char* id : { "panel.playlist", "panel.channelDeck", "panel.pianoRoll", "panel.mixer", "panel.browser" })
    {
        const auto text = keyMap.firstChordText (id);
        tags.add (text.empty() ? juce::String() : "[" + juce::String (text) + "] ");
    }
    showTransientHint (trArgs ("Windows: {0}Playlist  {1}Channel Deck  {2}Piano Roll  {3}Mixer  {4}Browser  (or the window buttons in the toolbar; again: hide)",
                               tags),
                       15000);
}

void MainComponent::exportMidiFile()
{
    const auto folder = projectFile.existsAsFile() ? projectFile.getParentDirectory()
                                                   : juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    const auto name = (projectName.isEmpty() ? juce::String ("Tavlen") : projectName) + ".mid";
    fileChooser = std::make_unique<juce::FileChooser> (tr ("Export MIDI file"), folder.getChildFile (name), "*.mid");
    juce::Component::SafePointer<MainComponent> self (this);
    fileChooser->launchAsync (
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting | juce::FileBrowserComponent::canSelectFiles,
        [self] (const juce::FileChooser& chooser) {
            auto file = chooser.getResult();
            if (self == nullptr || file == juce::File())
                return;
            if (! file.hasFileExtension (".mid;.midi"))
                file = file.withFileExtension (".mid");
            juce::String error;
            if (exportSongAsMidi (self->engine.getSong(), file, error))
                file.revealToUser();
            else
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Could not export"), error);
        });
}
} // namespace kelv
