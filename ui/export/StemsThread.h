#pragma once

#include "io/export/StemTargets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace kelv
{
class AudioEngine;

/** Writes one file per mixer insert or per channel (and the full mix when asked) beside the
    main file, one export job after another, behind a progress window; deletes itself when done. */
class StemsThread : public juce::ThreadWithProgressWindow
{
public:
    StemsThread (AudioEngine& engine, const exportopts::Options& options, const juce::File& mainFile, const std::vector<int>& inserts,
                 std::function<void (const std::vector<juce::File>&)> onDone);

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    const std::vector<RenderTarget>& getTargets() const noexcept { return targets; }

private:
    std::function<void (const std::vector<juce::File>&)> onDone;
    exportopts::Options options;
    juce::File mainFile;
    std::vector<RenderTarget> targets;
    std::vector<juce::File> writtenFiles;
    int written = 0;
};
} // namespace kelv
