// The main window's audio export actions: they open the export dialog for the project.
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
