// The main window's audio export actions: they open the export dialog for the project.
#include "ui/export/DrExportPanel.h"
#include "ui/export/ExportPanel.h"
#include "ui/export/TrackExportThread.h"
#include "ui/mainwindow/MainComponent.h"

namespace kelv
{
void MainComponent::exportAudio (int format)
{
    const auto folder = projectFile.existsAsFile() ? projectFile.getParentDirectory() : juce::File();
    showExportPanel (engine, folder, projectName, format);
}

void MainComponent::exportDoRodive()
{
    engine.capturePluginStates();
    const auto folder = projectFile.existsAsFile() ? projectFile.getParentDirectory()
                                                   : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto name = juce::File::createLegalFileName (projectName);
    showDrExportPanel (engine, folder, name.isEmpty() ? juce::String ("untitled") : name);
}

void MainComponent::exportPlaylistTracks (int start, bool groups)
{
    exportAllPlaylistTracks (engine, projectName, start, groups);
}

void MainComponent::masterAudio()
{
    const auto folder = projectFile.existsAsFile() ? projectFile.getParentDirectory() : juce::File();
    showMasterPanel (engine, folder, projectName);
}
} // namespace kelv
