#include "instruments/soundfont/SoundFontChannelOps.h"

#include "engine/AudioEngine.h"
#include "instruments/soundfont/FontLibrary.h"
#include "instruments/soundfont/SoundFontParams.h"
#include "model/Song.h"

#include <algorithm>

namespace kelv
{
namespace sf
{
SfTarget SfTarget::rack (int index)
{
    SfTarget target;
    target.rackIndex = index;
    target.channel = [index] (Song& song) -> ChannelDef*
    { return index >= 0 && index < (int) song.channels.size() ? &song.channels[(size_t) index] : nullptr; };
    return target;
}

void editTarget (AudioEngine& engine, const SfTarget& target, std::function<void (ChannelDef&)> change)
{
    const auto finder = target.channel;
    engine.edit (
        [finder, change] (Song& song)
        {
            auto* channel = finder ? finder (song) : nullptr;
            if (channel != nullptr && channel->instrument == 42)
                change (*channel);
        },
        true);
}

void loadInto (AudioEngine& engine, const SfTarget& target, const std::string& file, int bank, int preset)
{
    editTarget (engine, target, [file, bank, preset] (ChannelDef& c)
    {
        c.sample = file;
        auto values = cleanParams (c.modelParams);
        values[0] = (float) std::clamp (bank, 0, 128);
        values[1] = (float) std::clamp (preset, 0, 127);
        c.modelParams = std::move (values);
    });
}

void setChannelSoundFont (AudioEngine& engine, int channelIndex, const std::string& file, int bank, int preset)
{
    loadInto (engine, SfTarget::rack (channelIndex), file, bank, preset);
}

bool firstPreset (const std::string& file, int& bank, int& preset)
{
    const auto info = readPresetList (file);
    if (! info.valid)
        return false;
    bank = 0;
    preset = 0;
    const PresetInfo* best = nullptr;
    for (const auto& p : info.presets)
        if (best == nullptr || p.bank < best->bank || (p.bank == best->bank && p.program < best->program))
            best = &p;
    if (best != nullptr)
    {
        bank = best->bank;
        preset = best->program;
    }
    return true;
}

bool loadFileOnChannel (AudioEngine& engine, const juce::File& file, int channelIndex)
{
    const auto path = file.getFullPathName().toStdString();
    int bank = 0, preset = 0;
    if (! firstPreset (path, bank, preset))
        return false;
    const auto& channels = engine.getSong().channels;
    if (channelIndex >= 0 && channelIndex < (int) channels.size() && channels[(size_t) channelIndex].instrument == 42)
    {
        loadInto (engine, SfTarget::rack (channelIndex), path, bank, preset);
        FontLibrary::instance().addFile (path);
    }
    else
        addSoundFontChannel (engine, path, bank, preset, -1);
    return true;
}

juce::String presetDragText (const std::string& file, int bank, int preset)
{
    return "kelv-sf-preset|" + juce::String (bank) + "|" + juce::String (preset) + "|" + juce::String::fromUTF8 (file.c_str());
}

bool parsePresetDragText (const juce::String& text, std::string& file, int& bank, int& preset)
{
    if (! text.startsWith ("kelv-sf-preset|"))
        return false;
    const auto rest = text.substring (15);
    bank = rest.upToFirstOccurrenceOf ("|", false, false).getIntValue();
    const auto rest2 = rest.fromFirstOccurrenceOf ("|", false, false);
    preset = rest2.upToFirstOccurrenceOf ("|", false, false).getIntValue();
    file = rest2.fromFirstOccurrenceOf ("|", false, false).toStdString();
    return ! file.empty();
}
} // namespace sf

int addSoundFontChannel (AudioEngine& engine, const std::string& file, int bank, int preset, int insertPosition)
{
    auto channel = sf::makeChannel (file, bank, preset);
    if (! file.empty())
        for (const auto& p : sf::readPresetList (file).presets)
            if (p.bank == bank && p.program == preset && ! p.name.empty())
                channel.name = p.name;
    int result = 0;
    engine.edit (
        [&] (Song& song)
        {
            auto added = channel;
            added.mixer = song.claimFreeInsert();
            if (insertPosition >= 0 && insertPosition <= (int) song.channels.size())
            {
                song.channels.insert (song.channels.begin() + insertPosition, std::move (added));
                result = insertPosition;
            }
            else
            {
                song.channels.push_back (std::move (added));
                result = (int) song.channels.size() - 1;
            }
        },
        true);
    engine.selectChannel (result);
    if (! file.empty())
        sf::FontLibrary::instance().addFile (file);
    return result;
}
} // namespace kelv
