#include "ui/mixer/MixerPresets.h"

#include "app/platform/Folders.h"
#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "engine/DoRodiveAccess.h"
#include "io/MixerTrackState.h"
#include "io/drp/DrMixerStateImport.h"
#include "io/drp/DrpReader.h"
#include "model/Song.h"

#include <algorithm>

namespace kelv::mixerpresets
{
namespace
{
constexpr juce::int64 maxStateBytes = 64 * 1024 * 1024;

/** A DR mixer track, its effects converted by the DRP import with access to DO Rodive's files. */
std::optional<Insert> readDrState (const juce::File& file)
{
    const auto bytes = readFileBytes (file);
    const auto folders = natives::drFolders();
    DrpImportOptions options;
    options.setDrFolders (folders);
    options.projectFolder = file.getParentDirectory().getFullPathName().toStdString();
    options.fileExists = [] (const std::string& path)
    {
        const auto text = juce::String::fromUTF8 (path.data(), (int) path.size());
        return juce::File::isAbsolutePath (text) && juce::File (text).existsAsFile();
    };
    options.readFile = [] (const std::string& path)
    {
        const auto text = juce::String::fromUTF8 (path.data(), (int) path.size());
        return juce::File::isAbsolutePath (text) ? readFileBytes (juce::File (text)) : std::vector<std::uint8_t> {};
    };
    return importDrMixerState (bytes, options);
}
}

juce::File userStateFolder()
{
    return platform::documentsFolder().getChildFile ("Tavlen/Mixer states");
}

std::vector<juce::File> stateFolders()
{
    static const auto folders = natives::drFolders();
    std::vector<juce::File> out;
    if (! folders.userDataFolder.empty())
        out.push_back (platform::toFile (folders.userDataFolder).getChildFile ("Presets").getChildFile ("Mixer presets"));
    if (! folders.installFolder.empty())
        out.push_back (platform::toFile (folders.installFolder).getChildFile ("Data").getChildFile ("Patches").getChildFile ("Mixer presets"));
    out.push_back (userStateFolder());
    out.erase (std::remove_if (out.begin(), out.end(), [] (const juce::File& f) { return ! f.isDirectory(); }), out.end());
    return out;
}

std::vector<std::uint8_t> readFileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    if (file.getSize() > maxStateBytes || ! file.loadFileAsData (block))
        return {};
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

bool isMixerStateFile (const juce::File& file)
{
    if (file.hasFileExtension ("kelvtrack"))
        return true;
    if (! file.hasFileExtension ("drst"))
        return false;
    for (auto folder = file.getParentDirectory(); folder != folder.getParentDirectory(); folder = folder.getParentDirectory())
        if (folder.getFileName().equalsIgnoreCase ("Mixer presets"))
            return true;
    const auto bytes = readFileBytes (file);
    return drp::looksLikeMixerState (bytes);
}

std::optional<Insert> read (const juce::File& file)
{
    if (file.hasFileExtension ("drst"))
        return readDrState (file);
    juce::String error;
    auto state = readMixerTrackState (platform::readTextFile (file), error);
    if (state && state->name.empty())
        state->name = file.getFileNameWithoutExtension().toStdString();
    return state;
}

bool write (AudioEngine& engine, int t, const juce::File& file)
{
    if (t < 0 || t >= (int) engine.getSong().mixer.size())
        return false;
    engine.capturePluginStates();
    file.getParentDirectory().createDirectory();
    const auto text = writeMixerTrackState (engine.getSong().mixer[(size_t) t]).replace ("\r\n", "\n").replace ("\n", "\r\n");
    return file.replaceWithText (text, false, false, nullptr);
}

bool loadOnTracks (AudioEngine& engine, std::vector<int> inserts, const juce::File& file)
{
    const auto state = read (file);
    if (! state)
        return false;
    const bool takeName = file.hasFileExtension ("drst") && ! state->name.empty();
    bool changed = false;
    engine.edit ([&changed, inserts, s = *state, takeName] (Song& song) {
        for (int i : inserts)
            if (i >= 0 && i < (int) song.mixer.size())
            {
                applyMixerTrackState (song.mixer[(size_t) i], s, takeName);
                changed = true;
            }
    }, true);
    return changed;
}

int insertTrack (AudioEngine& engine, int position, const juce::File& file)
{
    auto state = read (file);
    if (! state)
        return -1;
    if (state->name.empty())
        state->name = file.getFileNameWithoutExtension().toStdString();
    const int p = position <= 0 ? 1 : std::min (position, (int) engine.getSong().mixer.size());
    bool made = false;
    engine.edit ([&made, p, s = *state] (Song& song) {
        made = song.insertMixerInsert (p);
        if (made)
            applyMixerTrackState (song.mixer[(size_t) p], s, true);
    }, true);
    return made ? p : -1;
}

juce::Array<juce::File> listStateFiles()
{
    juce::Array<juce::File> files;
    for (const auto& folder : stateFolders())
        files.addArray (folder.findChildFiles (juce::File::findFiles, true, "*.drst;*.kelvtrack"));
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension()) < 0;
    });
    return files;
}
} // namespace kelv::mixerpresets
