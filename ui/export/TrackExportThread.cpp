#include "ui/export/TrackExportThread.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "io/export/RenderFiles.h"
#include "io/export/TargetRenderer.h"
#include "ui/export/ExportPanel.h"
#include "ui/widgets/FileChoosers.h"

namespace kelv
{
TrackExportThread::TrackExportThread (std::vector<RenderTarget> renderTargets, const exportopts::Options& exportOptions, int skippedTracks,
                                      const juce::File& outputFolder)
    : juce::ThreadWithProgressWindow (tr ("Exporting playlist tracks..."), true, true, 10000, {}, nullptr),
      targets (std::move (renderTargets)),
      options (exportOptions),
      skipped (skippedTracks),
      folder (outputFolder)
{
}

void TrackExportThread::run()
{
    const auto result = renderTargets (*this, targets, options, false, [this] (const juce::String& name) { setStatusMessage (name); },
                                       [this] (double p) { setProgress (p); });
    written = result.written;
    failed = result.failed;
}

void TrackExportThread::threadComplete (bool userPressedCancel)
{
    if (failed)
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Error"),
                                                tr ("Something went wrong while rendering playlist tracks."));
    else if (! userPressedCancel && written > 0 && skipped > 0)
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Tracks skipped"),
                                                tr ("Some tracks were skipped because they didn't have audio or were completely muted."));
    if (! userPressedCancel && written > 0 && options.showWhenDone)
        folder.startAsProcess();
    juce::MessageManager::callAsync ([this] { delete this; });
}

void exportAllPlaylistTracks (AudioEngine& engine, const juce::String& projectName, int start, bool groups)
{
    std::unique_ptr<juce::FileChooser> made;
    ui::makeChooser (made, tr ("Select the folder where output should be rendered..."), defaultRenderFolder(), {});
    std::shared_ptr<juce::FileChooser> chooser (made.release());
    ui::launchChooser (chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                       [&engine, projectName, start, groups, chooser] (const juce::FileChooser& fc)
                       {
                           const auto folder = fc.getResult();
                           if (! folder.isDirectory())
                               return;
                           engine.capturePluginStates();
                           const auto base = projectName.isEmpty() ? std::string ("Tavlen") : projectName.toStdString();
                           int skipped = 0;
                           auto targets = playlistTrackTargets (engine.getSong(), folder, base, start, groups, skipped);
                           if (targets.empty())
                           {
                               juce::AlertWindow::showMessageBoxAsync (
                                   juce::MessageBoxIconType::WarningIcon, tr ("Nothing rendered"),
                                   tr ("Nothing was rendered because there are no unmuted clips in any of the selected tracks."));
                               return;
                           }
                           auto mode = std::make_shared<ClipRenderMode>();
                           mode->mode = 0;
                           mode->song = targets.front().song;
                           mode->buttonText = tr ("Render");
                           auto shared = std::make_shared<std::vector<RenderTarget>> (std::move (targets));
                           mode->onRender = [shared, skipped, folder] (const exportopts::Options& options)
                           { (new TrackExportThread (std::move (*shared), options, skipped, folder))->launchThread(); };
                           showClipRenderDialog (engine, groups ? tr ("Export all playlist track groups") : tr ("Export all playlist tracks"), mode);
                       });
}
} // namespace kelv
