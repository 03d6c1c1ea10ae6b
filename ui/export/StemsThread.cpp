#include "ui/export/StemsThread.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "io/export/TargetRenderer.h"
#include "ui/hints/HintBar.h"

namespace kelv
{
StemsThread::StemsThread (AudioEngine& engine, const exportopts::Options& exportOptions, const juce::File& main,
                          const std::vector<int>& inserts, std::function<void (const std::vector<juce::File>&)> done)
    : juce::ThreadWithProgressWindow (tr ("Exporting stems..."), true, true, 10000, {}, nullptr),
      onDone (std::move (done)),
      options (exportOptions),
      mainFile (main),
      targets (stemTargets (engine.getSong(), exportOptions, main, inserts))
{
}

void StemsThread::run()
{
    auto result = renderTargets (*this, targets, options, true, [this] (const juce::String& name) { setStatusMessage (name); },
                                 [this] (double p) { setProgress (p); });
    written = result.written;
    writtenFiles = std::move (result.writtenFiles);
}

void StemsThread::threadComplete (bool userPressedCancel)
{
    const auto folder = mainFile.getParentDirectory();
    if (! userPressedCancel)
    {
        if (written > 0 && onDone)
            onDone (writtenFiles);
        const auto count = trArgs ("{0} file(s) in {1}", { juce::String (written), folder.getFullPathName() });
        if (written > 0 && options.showWhenDone)
            folder.startAsProcess();
        else if (written > 0)
            ui::setTransientHint ({ tr ("Stems exported") + ": " + count, {} }, 8000);
        else
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, tr ("Stems exported"), count);
    }
    juce::MessageManager::callAsync ([this] { delete this; });
}
} // namespace kelv
