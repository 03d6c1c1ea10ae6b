#include "ui/export/ExportThread.h"

#include "app/Translation.h"
#include "ui/hints/HintBar.h"

#include <cmath>

namespace kelv
{
juce::String exportPeakText (float peak)
{
    const double db = peak > 0.0f ? std::max (-100.0, 20.0 * std::log10 ((double) peak)) : -100.0;
    return juce::String (db, 1);
}

ExportThread::ExportThread (std::unique_ptr<ExportJob> exportJob, const juce::File& target, std::function<void (bool)> done,
                            const juce::String& title)
    : juce::ThreadWithProgressWindow (title, true, true, 10000, {}, nullptr),
      job (std::move (exportJob)),
      file (target),
      onDone (std::move (done))
{
}

ExportThread::~ExportThread()
{
    error = {};
    onDone = nullptr;
    file = juce::File();
    job.reset();
}

void ExportThread::run()
{
    ok = job->run ([this] (double fraction)
                   {
                       setProgress (fraction);
                       return ! threadShouldExit();
                   },
                   error);
}

void ExportThread::threadComplete (bool userPressedCancel)
{
    const auto peak = trArgs ("Peak: {0} dBFS", { exportPeakText (job->peak) });
    if (onDone)
    {
        if (! ok && ! userPressedCancel)
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Could not render"), error);
        onDone (ok);
    }
    else if (ok && showWhenDone)
    {
        file.revealToUser();
    }
    else if (ok && job->warning.isEmpty())
    {
        auto text = tr ("Export complete") + ": " + file.getFullPathName();
        if (job->report.isNotEmpty())
            text << "  " << job->report;
        ui::setTransientHint ({ text, peak }, 8000);
    }
    else if (ok)
    {
        auto message = file.getFullPathName() + "\n\n" + peak;
        if (job->report.isNotEmpty())
            message << "\n" << job->report;
        message << "\n\n" << job->warning;
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Export complete"), message);
    }
    else if (! userPressedCancel)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Could not export"), error);
    }
    juce::MessageManager::callAsync ([this] { delete this; });
}
} // namespace kelv
