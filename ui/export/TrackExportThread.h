#pragma once

#include "io/export/StemTargets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace kelv
{
class AudioEngine;

/** Renders every playlist track (or track group) to a file of its own behind a progress window,
    reports failures and skipped tracks, and deletes itself when done. */
class TrackExportThread : public juce::ThreadWithProgressWindow
{
public:
    TrackExportThread (std::vector<RenderTarget> targets, const exportopts::Options& options, int skipped, const juce::File& folder);

    void run() override;
    void threadComplete (bool userPressedCancel) override;

private:
    std::vector<RenderTarget> targets;
    exportopts::Options options;
    int skipped = 0;
    int written = 0;
    bool failed = false;
    juce::File folder;
};

/** The File menu's "All playlist tracks" and "All playlist track groups": asks for a folder, then
    for the render options, then renders. start: 0 song start, 1 track start, 2 time selection. */
void exportAllPlaylistTracks (AudioEngine& engine, const juce::String& projectName, int start, bool groups);
} // namespace kelv
