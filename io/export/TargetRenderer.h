#pragma once

#include "io/export/StemTargets.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace kelv
{
struct TargetRun
{
    int written = 0;
    bool failed = false;                  // a render failed while no stop was asked for
    std::vector<juce::File> writtenFiles; // in render order
};

/** Renders target after target on the calling worker thread, each with an export job that the
    message thread builds and destroys; stops when the thread is asked to exit. status gets each
    target's name, progress the fraction of the whole run. */
TargetRun renderTargets (juce::Thread& thread, const std::vector<RenderTarget>& targets, const exportopts::Options& options,
                         bool writeWavChunks, const std::function<void (const juce::String&)>& status,
                         const std::function<void (double)>& progress);
} // namespace kelv
