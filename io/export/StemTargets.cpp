#include "io/export/StemTargets.h"

#include "app/platform/Folders.h"
#include "io/export/ExportSong.h"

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
} // namespace kelv
