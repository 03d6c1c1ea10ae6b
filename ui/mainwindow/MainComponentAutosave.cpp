// Autosave, dated backups of overwritten project files, and the folder recorded takes go to.
#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "io/ProjectFile.h"
#include "services/BackupNames.h"
#include "services/SampleSafety.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/prefs/AutosavePrefs.h"

namespace kelv
{
namespace
{
std::string legalNameOr (const juce::String& name, const char* fallback)
{
    const auto legal = juce::File::createLegalFileName (name);
    return legal.isEmpty() ? std::string (fallback) : legal.toStdString();
}

/** The next free dated copy of the project name in the folder. */
juce::File newBackupFile (const juce::File& folder, const std::string& name, safety::BackupKind kind)
{
    const auto now = juce::Time::getCurrentTime();
    const auto dated = safety::backupFileName (name, kind, now.getYear(), now.getMonth() + 1, now.getDayOfMonth(), now.getHours(),
                                               now.getMinutes());
    const auto unique = safety::uniqueName (dated, [&folder] (const std::string& candidate) {
        return folder.getChildFile (juce::String::fromUTF8 (candidate.c_str()) + MainComponent::projectExtension).existsAsFile();
    });
    return folder.getChildFile (juce::String::fromUTF8 (unique.c_str()) + MainComponent::projectExtension);
}

std::vector<safety::BackupEntry> listProjectFiles (const juce::File& folder)
{
    std::vector<safety::BackupEntry> entries;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + MainComponent::projectExtension))
        entries.push_back ({ file.getFileNameWithoutExtension().toStdString(), file.getLastModificationTime().toMilliseconds() });
    return entries;
}
} // namespace

juce::File MainComponent::recordedAudioFolder (const juce::File& project)
{
    if (project == juce::File())
        return defaultRecordingsFolder();
    return project.getParentDirectory().getChildFile ("Audio").getChildFile ("Recorded");
}

void MainComponent::updateRecordingTarget()
{
    const auto location = projectFile.getFullPathName().isNotEmpty() ? projectFile : missingFilesProject;
    const auto folder = recordedAudioFolder (location).getFullPathName();
    const auto prefix = projectName.isEmpty() ? juce::String() : juce::File::createLegalFileName (projectName);
    if (engine.getRecordingsFolder().getFullPathName() != folder || recordingPrefix != prefix)
    {
        recordingPrefix = prefix;
        engine.recordingFolderFor (folder, prefix);
    }
}

void MainComponent::tickAutosaveClock()
{
    if (autosaveMinutes <= 0)
        return;
    if (++autosaveTicks < autosaveMinutes * 1800 || engine.getTransport().recording.load())
        return;
    autosaveTicks = 0;
    if (engine.songModified)
        autosave();
}

void MainComponent::autosave()
{
    if (autosaveBusy->load())
        return;
    const auto folder = autosaveFolder();
    folder.createDirectory();
    const auto name = legalNameOr (projectName, "untitled");
    {
        const uitrace::Scope scope ("autosave: plugin states");
        engine.capturePluginStates();
    }
    auto snapshot = std::make_shared<const Song> (engine.getSong());
    const auto target = newBackupFile (folder, name, safety::BackupKind::autosaved);

    autosaveBusy->store (true);
    juce::Thread::launch ([snapshot, target, name, busy = autosaveBusy, self = juce::Component::SafePointer<MainComponent> (this)] {
        juce::String error;
        const bool written = ProjectFile::save (*snapshot, target, error);
        busy->store (false);
        juce::MessageManager::callAsync ([self, written, error, name] {
            if (self == nullptr)
                return;
            if (written)
                self->pruneBackups (name);
            else
                self->showTransientHint (trArgs ("Autosave failed: {0}", { error }), 6000);
        });
    });
}

void MainComponent::backupBeforeOverwrite (const juce::File& file)
{
    const auto folder = autosaveFolder();
    if (! file.existsAsFile() || file.isAChildOf (folder))
        return;
    folder.createDirectory();
    const auto name = legalNameOr (file.getFileNameWithoutExtension(), "untitled");
    if (file.copyFileTo (newBackupFile (folder, name, safety::BackupKind::overwritten)))
        pruneBackups (name);
}

void MainComponent::pruneBackups (const std::string& name)
{
    const auto folder = autosaveFolder();
    for (const auto& old : safety::backupsToPrune (listProjectFiles (folder), name, autosaveKeep))
    {
        const auto file = folder.getChildFile (juce::String::fromUTF8 (old.c_str()) + projectExtension);
        file.setReadOnly (false);
        file.deleteFile();
    }
}

void MainComponent::revertToLastBackup()
{
    const auto folder = autosaveFolder();
    const auto newest = safety::newestBackupOf (listProjectFiles (folder), legalNameOr (projectName, "untitled"), true);
    if (newest.empty())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, tr ("Revert to last backup"),
                                                tr ("There is no backup of this project yet."));
        return;
    }
    const auto backup = folder.getChildFile (juce::String::fromUTF8 (newest.c_str()) + projectExtension);
    auto window = std::make_unique<juce::AlertWindow> (
        tr ("Revert to last backup"),
        trArgs ("Replace the open project with its backup from {0}?\n{1}\n\nThe project file itself only changes when you save.",
                { backup.getLastModificationTime().formatted ("%Y-%m-%d %H:%M"), backup.getFileName() }),
        juce::MessageBoxIconType::QuestionIcon);
    window->addButton (tr ("Revert"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    showModalDialog (std::move (window), [self = juce::Component::SafePointer<MainComponent> (this), backup] (juce::AlertWindow&, int result) {
        if (result == 1 && self != nullptr)
            self->revertTo (backup);
    });
}

void MainComponent::revertTo (const juce::File& backup)
{
    juce::String error;
    auto song = ProjectFile::load (backup, error);
    if (! song)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Could not open"), error);
        return;
    }
    engine.stop();
    engine.returnToStart();
    engine.setSong (std::move (*song));
    engine.songModified = true;
    engine.sendChangeMessage();
    updateTitle();
    playlist.zoomToFitSong();
}
} // namespace kelv
