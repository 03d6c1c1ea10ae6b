#include "ui/export/ProjectSkeletonExport.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "io/export/ProjectSkeletonWriter.h"
#include "io/export/RenderFiles.h"
#include "model/edit/ProjectSkeleton.h"
#include "ui/widgets/FileChoosers.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelv
{
namespace
{
    void warn (const juce::String& title, const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
    }
} // namespace

juce::File saveProjectSkeleton (AudioEngine& engine, const juce::File& parent, const juce::String& projectName,
                                const std::function<void (const juce::File&)>& openFolder)
{
    engine.capturePluginStates();
    const auto name = safeFileNameOr (projectName.toStdString(), "Tavlen");
    const auto folder = parent.getChildFile (juce::String::fromUTF8 (name.c_str()));
    if (! folder.createDirectory())
    {
        warn (tr ("Error"), trArgs ("Could not create the folder {0}", { folder.getFullPathName() }));
        return {};
    }
    juce::StringArray failures;
    const int written = writeProjectSkeleton (engine.getSong(), folder, failures);
    if (written == 0 && failures.isEmpty())
    {
        warn (tr ("Export project skeleton"), tr ("The project has no mixer states, effects or notes to export."));
        return folder;
    }
    if (! failures.isEmpty())
        warn (tr ("Export project skeleton"), tr ("Some files could not be written:") + "\n" + failures.joinIntoString ("\n"));
    if (openFolder)
        openFolder (folder);
    return folder;
}

void exportProjectSkeleton (AudioEngine& engine, const juce::File& projectFolder, const juce::String& projectName)
{
    std::unique_ptr<juce::FileChooser> made;
    ui::makeChooser (made, tr ("Save project skeleton (channel / effect presets & scores) subdirectory in..."),
                     projectFolder.isDirectory() ? projectFolder : defaultRenderFolder(), {});
    std::shared_ptr<juce::FileChooser> chooser (made.release());
    ui::launchChooser (chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                       [&engine, projectName, chooser] (const juce::FileChooser& fc)
                       {
                           if (const auto parent = fc.getResult(); parent.isDirectory())
                               saveProjectSkeleton (engine, parent, projectName, [] (const juce::File& folder) { folder.startAsProcess(); });
                       });
}
} // namespace kelv
