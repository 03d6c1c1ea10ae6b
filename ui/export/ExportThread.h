#pragma once

#include "io/export/ExportJob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kelv
{
/** The peak of an export in dBFS with one decimal, -100.0 for silence. */
juce::String exportPeakText (float peak);

/** Runs one export job behind a modal progress window with Cancel, reports the result and
    deletes itself. Create with new on the message thread and launch; keep no pointer. */
class ExportThread : public juce::ThreadWithProgressWindow
{
public:
    ExportThread (std::unique_ptr<ExportJob> job, const juce::File& file, std::function<void (bool ok)> onDone,
                  const juce::String& title);
    ~ExportThread() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    bool showWhenDone = false;

private:
    std::unique_ptr<ExportJob> job;
    juce::File file;
    std::function<void (bool)> onDone;
    juce::String error;
    bool ok = false;
};
} // namespace kelv
