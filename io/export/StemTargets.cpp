#include "io/export/StemTargets.h"

#include "app/platform/Folders.h"
#include "io/export/ExportSong.h"
#include "io/export/RenderFiles.h"
#include "model/edit/QuickRender.h"

#include <algorithm>
#include <string_view>

namespace kelv
{
std::vector<RenderTarget> stemTargets (const Song& song, const exportopts::Options& options, const juce::File& mainFile,
                                       const std::vector<int>& inserts)
{
    std::vector<RenderTarget> targets;
    const auto extension = exportopts::extension (options.format);
    const auto base = mainFile.getFileNameWithoutExtension().toStdString();
    auto beside = [&] (int number, const std::string& name)
    {
        return mainFile.getSiblingFile (juce::String::fromUTF8 (stemFileName (base, number, name, extension).c_str()));
    };

    if (options.stemsMaster)
        targets.push_back ({ "Master", mainFile, song });

    if (options.stems == 2)
    {
        for (const int ch : soundingChannels (song, options.range))
        {
            const auto& name = song.channels[(size_t) ch].name;
            targets.push_back ({ juce::String::fromUTF8 (name.c_str()), beside (ch + 1, name), songWithOnlyChannel (song, ch) });
        }
        return targets;
    }

    for (const int k : stemInserts (song, inserts))
    {
        const auto& insert = song.mixer[(size_t) k];
        auto file = beside (k, insert.name);
        const auto recordTo = juce::String::fromUTF8 (insert.recordTo.c_str());
        if (! inserts.empty() && juce::File::isAbsolutePath (recordTo))
            file = platform::toFile (insert.recordTo).withFileExtension (extension);
        targets.push_back ({ juce::String::fromUTF8 (insert.name.c_str()), file, songForInsertBounce (song, k) });
    }
    return targets;
}

std::vector<int> playlistTracksToExport (const Song& song, bool groups)
{
    int highest = -1;
    for (const auto& clip : song.playlist)
        highest = std::max (highest, (int) clip.track);
    std::vector<int> tracks;
    for (int t = 0; t <= highest; ++t)
        if (! groups || song.groupHeader (t) == t || song.groupHeader (t) < 0)
            tracks.push_back (t);
    return tracks;
}

std::string trackExportFileName (const Song& song, const std::string& base, int track)
{
    std::string name = track >= 0 && track < (int) song.playlistTracks.size() ? song.playlistTracks[(size_t) track].name : std::string();
    if (name.empty())
        name = "Track " + std::to_string (track + 1);
    auto full = base + " - " + name;
    for (auto& c : full)
        if ((unsigned char) c < 32 || std::string_view ("\\/:*?\"<>|").find (c) != std::string_view::npos)
            c = '_';
    return full;
}

std::vector<RenderTarget> playlistTrackTargets (const Song& song, const juce::File& folder, const std::string& base, int start,
                                                bool groups, int& skipped)
{
    Song copy = song;
    if (start != (int) quickrender::Start::timeSelection)
        copy.loopStart = copy.loopEnd = 0;
    skipped = 0;
    std::vector<RenderTarget> targets;
    for (const int track : playlistTracksToExport (copy, groups))
    {
        quickrender::Plan plan;
        if (copy.consolidateTrack (track, groups, (quickrender::Start) start, plan) != 0)
        {
            ++skipped;
            continue;
        }
        const auto name = trackExportFileName (copy, base, track);
        auto file = uniqueWavFile (folder, name);
        auto taken = [&targets] (const juce::File& f)
        { return std::any_of (targets.begin(), targets.end(), [&f] (const RenderTarget& t) { return t.file == f; }); };
        for (int n = 2; taken (file); ++n)
            file = uniqueWavFile (folder, name + " (" + std::to_string (n) + ")");
        targets.push_back ({ juce::String::fromUTF8 (name.c_str()), file, songWithClips (copy, plan) });
    }
    return targets;
}
} // namespace kelv
