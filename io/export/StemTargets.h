#pragma once

#include "io/export/ExportOptions.h"
#include "model/Song.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace kelv
{
/** One file of a multi-file export and the song it renders. */
struct RenderTarget
{
    juce::String name;
    juce::File file;
    Song song;
};

/** The files of a stems export beside mainFile: the full mix first when stemsMaster is set,
    then one per sounding channel (stems 2) or per insert (the given ones, or every audible
    insert when none is given). */
std::vector<RenderTarget> stemTargets (const Song& song, const exportopts::Options& options, const juce::File& mainFile,
                                       const std::vector<int>& inserts);
} // namespace kelv
