#include "io/export/ProjectSkeletonWriter.h"

#include "io/MidiFile.h"
#include "io/MixerTrackState.h"
#include "model/edit/ProjectSkeleton.h"
#include "presets/files/PresetText.h"

#include <algorithm>

namespace kelv
{
namespace
{
    bool replaceText (const juce::File& file, const juce::String& text)
    {
        return file.replaceWithText (text, false, false, "\r\n");
    }

    bool writeEffectPreset (const EffectSlot& slot, const std::string& name, const juce::File& file)
    {
        if (slot.kind != 4)
            return replaceText (file, juce::String::fromUTF8 (writeNativePreset ((EffectKind) slot.kind, name, slot.params.data(), nullptr).c_str()));

        PluginPreset preset;
        preset.name = slot.plugin.name;
        preset.plugin = slot.plugin.name;
        preset.id = slot.plugin.id;
        juce::MemoryBlock decoded;
        if (! slot.plugin.state.empty() && decoded.fromBase64Encoding (slot.plugin.state))
            preset.state.assign (static_cast<const std::uint8_t*> (decoded.getData()),
                                 static_cast<const std::uint8_t*> (decoded.getData()) + decoded.getSize());
        if (preset.state.empty())
            return false;
        return replaceText (file, juce::String::fromUTF8 (writePluginPreset (preset).c_str()));
    }
} // namespace

int writeProjectSkeleton (const Song& song, const juce::File& folder, juce::StringArray& failures)
{
    int written = 0;
    for (const auto& item : song.projectSkeletonItems())
    {
        const auto subfolder = folder.getChildFile (juce::String::fromUTF8 (item.folder.c_str()));
        subfolder.createDirectory(); // a folder that cannot be made shows up as its files' failures
        const auto base = juce::String::fromUTF8 (item.name.c_str());
        bool ok = false;
        if (item.kind == 0)
        {
            ok = item.first >= 0 && item.first < (int) song.mixer.size()
                 && replaceText (subfolder.getChildFile (base + ".kelvtrack"), writeMixerTrackState (song.mixer[(size_t) item.first]));
        }
        else if (item.kind == 1)
        {
            const bool valid = item.first >= 0 && item.first < (int) song.mixer.size() && item.second >= 0
                               && item.second < (int) song.mixer[(size_t) item.first].effects.size();
            ok = valid
                 && writeEffectPreset (song.mixer[(size_t) item.first].effects[(size_t) item.second], item.name,
                                       subfolder.getChildFile (base + ".kelvpreset"));
        }
        else
        {
            auto copy = song;
            if (item.first >= 0 && item.first < (int) copy.patterns.size())
            {
                auto& notes = copy.patterns[(size_t) item.first].notes;
                notes.erase (std::remove_if (notes.begin(), notes.end(), [&item] (const Note& n) { return n.channel != item.second; }),
                             notes.end());
            }
            juce::String error;
            ok = exportPatternAsMidi (copy, item.first, subfolder.getChildFile (base + ".mid"), error);
        }
        if (ok)
            ++written;
        else
            failures.add (juce::String::fromUTF8 (item.folder.c_str()) + "/" + base);
    }
    return written;
}
} // namespace kelv
