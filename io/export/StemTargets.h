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

/** The playlist tracks a track export renders: 0 up to the highest track holding a clip; with
    groups, tracks grouped into the track above are left to their group head. */
std::vector<int> playlistTracksToExport (const Song& song, bool groups);

/** "Base - Track name" (or "Track N"), with characters that file names cannot hold replaced. */
std::string trackExportFileName (const Song& song, const std::string& base, int track);

/** The files of a playlist track export into folder: one target per track that has something to
    render, named after the base and the track; skipped counts the tracks left out. */
std::vector<RenderTarget> playlistTrackTargets (const Song& song, const juce::File& folder, const std::string& base, int start,
                                                bool groups, int& skipped);
} // namespace kelv
