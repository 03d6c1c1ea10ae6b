// Windows of the effect slots, drops on the effects panel, deleting slots and following the song.
#include "ui/mixer/EffectsPanel.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "fx/EffectDescriptors.h"
#include "fx/EffectKind.h"
#include "fx/drmap/DrEffectConversion.h"
#include "model/Song.h"
#include "model/edit/EffectSlotGrid.h"
#include "plugins/PluginEffect.h"
#include "plugins/PluginWindows.h"
#include "ui/browser/DragDescriptions.h"
#include "ui/fxeditor/SlotEditorWindow.h"
#include "ui/widgets/SmallDialogs.h"

#include <algorithm>

namespace kelv
{
void EffectsPanel::openSlotEditor (int slot)
{
    const auto* effects = selectedEffects();
    if (effects == nullptr || slot < 0 || slot >= (int) effects->size())
        return;
    const auto& s = (*effects)[(size_t) slot];
    if (s.kind == (int) EffectKind::plugin)
        return openPluginWindow (slot);
    if (s.kind == (int) EffectKind::parallel && ! s.isSingleBranchParallel())
        return;
    openMixerSlotEditor (engine, insertIndex, slot);
}

void EffectsPanel::openPluginWindow (int slot)
{
    const auto* effects = selectedEffects();
    if (effects == nullptr || slot < 0 || slot >= (int) effects->size())
        return;
    auto live = engine.slotEffect (insertIndex, slot);
    auto* plugin = dynamic_cast<PluginEffect*> (live.get());
    if (plugin == nullptr)
    {
        showMessageAsync (juce::MessageBoxIconType::WarningIcon, tr ("Plugin"),
                                                tr ("This plugin could not be loaded (it is not installed or has not been scanned)."));
        return;
    }
    if (plugin->isCrashed())
    {
        showMessageAsync (juce::MessageBoxIconType::WarningIcon, tr ("Plugin"),
                                                tr ("This plugin crashed and was switched off. Save the project and open it again to reload it."));
        return;
    }
    const auto& s = (*effects)[(size_t) slot];
    openPluginWindowFor (live, juce::String::fromUTF8 (s.plugin.name.c_str()), [&engine = engine] {
        engine.songModified = true; // the preset changed the plugin state the project keeps
        engine.sendChangeMessage();
    });
}

void EffectsPanel::toggleSlotWindow (int slot)
{
    const auto* effects = selectedEffects();
    if (effects == nullptr || slot < 0 || slot >= (int) effects->size())
        return;
    if ((*effects)[(size_t) slot].kind == (int) EffectKind::plugin)
    {
        const auto live = engine.slotEffect (insertIndex, slot);
        if (live == nullptr || ! closePluginWindowFor (*live))
            openPluginWindow (slot);
        return;
    }
    if (! closeSlotWindows (engine, insertIndex, slot))
        openSlotEditor (slot);
}

void EffectsPanel::togglePluginWindows()
{
    const auto* effects = selectedEffects();
    if (effects == nullptr)
        return;
    std::vector<std::pair<int, std::shared_ptr<Effect>>> plugins;
    for (int slot = 0; slot < (int) effects->size(); ++slot)
        if (auto live = engine.slotEffect (insertIndex, slot); dynamic_cast<PluginEffect*> (live.get()) != nullptr)
            plugins.emplace_back (slot, std::move (live));
    const bool anyOpen = std::any_of (plugins.begin(), plugins.end(), [] (const auto& p) { return hasPluginWindow (*p.second); });
    for (const auto& [slot, live] : plugins)
    {
        if (anyOpen)
            closePluginWindowFor (*live);
        else
            openPluginWindow (slot);
    }
}

bool EffectsPanel::dropEffect (const EffectSlot& e, juce::Point<int> p)
{
    if (! isValidInsert())
        return false;
    int row = -1, replaced = -1;
    for (int r = 0; r < rowCount; ++r)
        if (p.y >= 60 + 24 * r && p.y < 81 + 24 * r && p.x > 7 && p.x < getWidth() - 8)
            row = r;
    if (row >= 0)
        replaced = slotAtRow (row);
    if (replaced < 0 && selectedEffects()->size() >= (size_t) rowCount)
        return false;
    int chosen = -1;
    engine.edit ([insert = insertIndex, e, row, replaced, &chosen] (Song& s) {
        if (insert >= (int) s.mixer.size())
            return;
        auto& effects = s.mixer[(size_t) insert].effects;
        if (replaced >= 0 && replaced < (int) effects.size())
        {
            effects[(size_t) replaced] = e;
            chosen = replaced;
            return;
        }
        if (effects.size() >= (size_t) rowCount)
            return;
        if (row >= 0)
            chosen = s.addEffectSlot (insert, e, row);
        if (chosen < 0)
        {
            effects.push_back (e);
            chosen = (int) effects.size() - 1;
        }
    }, true);
    if (chosen < 0)
        return false;
    selectedSlot = chosen;
    repaint();
    return true;
}

bool EffectsPanel::dropPreset (const juce::File& file, juce::Point<int> p)
{
    juce::MemoryBlock bytes;
    if (! isValidInsert() || ! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return false;
    const auto* data = static_cast<const std::uint8_t*> (bytes.getData());
    if (const auto slot = effectSlotFromDrPreset ({ data, data + bytes.getSize() }, engine.getSong().bpm))
        return dropEffect (*slot, p);
    showMessageAsync (juce::MessageBoxIconType::InfoIcon, tr ("Preset"), tr ("Tavlen can't build an effect from this preset."));
    return false;
}

void EffectsPanel::deleteSlot (int slot)
{
    const auto* effects = selectedEffects();
    if (effects == nullptr || slot < 0 || slot >= (int) effects->size())
        return;
    engine.editWithPluginStates ([insert = insertIndex, slot] (Song& s) { s.deleteEffectSlot (insert, slot); });
    const int count = (int) selectedEffects()->size();
    selectedSlot = std::min (slot, count - 1);
    repaint();
}

bool EffectsPanel::isInterestedInDragSource (const SourceDetails& details)
{
    const auto text = details.description.toString();
    return fileFromDrag (text).hasFileExtension ("drst") || isEffectDrag (text) || isGeneratorDrag (text);
}

void EffectsPanel::itemDropped (const SourceDetails& details)
{
    const auto text = details.description.toString();
    if (isGeneratorDrag (text))
    {
        if (auto channel = channelFromGeneratorDrag (text); channel && onGeneratorDrop != nullptr && isValidInsert())
            onGeneratorDrop (insertIndex, *channel);
        return;
    }
    if (isEffectDrag (text))
    {
        if (const auto slot = effectFromEffectDrag (text))
            dropEffect (*slot, details.localPosition);
        return;
    }
    if (const auto file = fileFromDrag (text); file != juce::File())
        dropPreset (file, details.localPosition);
}

bool EffectsPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1 && juce::File (files[0]).hasFileExtension ("drst");
}

void EffectsPanel::filesDropped (const juce::StringArray& files, int x, int y)
{
    if (! files.isEmpty() && juce::File::isAbsolutePath (files[0]))
        dropPreset (juce::File (files[0]), { x, y });
}
} // namespace kelv
