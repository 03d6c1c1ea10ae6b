// The add menu of an empty slot row and the options menu of an occupied slot.
#include "ui/mixer/EffectsPanel.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "engine/DoRodiveAccess.h"
#include "fx/EffectDescriptors.h"
#include "fx/EffectKind.h"
#include "fx/drmap/DrEffectConversion.h"
#include "model/Song.h"
#include "plugins/PluginEffect.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginProcessingMenu.h"
#include "ui/automation/AutomationItems.h"
#include "ui/mixer/EffectKindMenu.h"
#include "ui/widgets/MenuHeader.h"

#include <algorithm>

namespace kelv
{
namespace
{
using SlotAction = std::function<void (const EffectSlot&)>;

EffectSlot* slotIn (Song& song, int insert, int slot)
{
    if (insert < 0 || insert >= (int) song.mixer.size())
        return nullptr;
    auto& effects = song.mixer[(size_t) insert].effects;
    return slot >= 0 && slot < (int) effects.size() ? &effects[(size_t) slot] : nullptr;
}

/** The built-in kinds in menu order: the main group first, the controllers and DR-native kinds
    after a separator. */
void addBuiltInEffects (juce::PopupMenu& menu, double tempo, const SlotAction& action)
{
    bool second = false;
    for (const auto kind : effectMenuOrder())
    {
        if (isSecondGroupEffect (kind) && ! second)
        {
            second = true;
            menu.addSeparator();
        }
        menu.addItem (effectMenuName (kind), isEffectAvailable (kind), false, [kind, tempo, action] {
            if (const auto slot = makeEffectSlotFor (kind, tempo))
                action (*slot);
        });
    }
}

/** The installed effect plugins, each as a default hosted-plugin slot. */
void addPluginEffects (juce::PopupMenu& menu, AudioEngine& engine, const SlotAction& action)
{
    auto types = engine.getPluginHost().knownPlugins.getTypes();
    std::sort (types.begin(), types.end(), [] (const auto& a, const auto& b) { return a.name.compareNatural (b.name) < 0; });
    for (const auto& type : types)
    {
        if (type.isInstrument)
            continue;
        EffectSlot slot;
        slot.kind = (std::uint8_t) EffectKind::plugin;
        slot.plugin.id = type.createIdentifierString().toStdString();
        slot.plugin.name = type.name.toStdString();
        menu.addItem (type.name + " (" + type.pluginFormatName + ")", [slot, action] { action (slot); });
    }
    if (menu.getNumItems() == 0)
        menu.addItem (tr ("No effect plugins found"), false, false, [] {});
}

/** DO Rodive's ".drst" presets filed under a DR plugin name, sorted naturally ignoring case. */
juce::Array<juce::File> drPresetFiles (const std::string& drName)
{
    juce::Array<juce::File> files;
    const auto& access = doRodiveAccess();
    if (access.installDataFolder.empty())
        return files;
    const auto folder = juce::File (juce::String::fromUTF8 (access.installDataFolder.c_str()))
                            .getChildFile ("Patches/Plugin presets/Effects")
                            .getChildFile (juce::String::fromUTF8 (drName.c_str()));
    if (folder.isDirectory())
        files = folder.findChildFiles (juce::File::findFiles, true, "*.drst");
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().compareNatural (b.getFileName(), false) < 0;
    });
    return files;
}
} // namespace

int EffectsPanel::addSlot (const EffectSlot& slot, int row)
{
    int added = -1;
    engine.edit ([insert = insertIndex, slot, row, &added] (Song& s) {
        if (insert < 0 || insert >= (int) s.mixer.size() || s.mixer[(size_t) insert].effects.size() >= (size_t) rowCount)
            return;
        added = s.addEffectSlot (insert, slot, row);
        if (added < 0)
        {
            s.mixer[(size_t) insert].effects.push_back (slot);
            added = (int) s.mixer[(size_t) insert].effects.size() - 1;
        }
        s.autoAssignSidechain (insert, added);
    }, true);
    if (added < 0)
        return -1;
    selectedSlot = added;
    if (slot.kind != (int) EffectKind::plugin)
        openSlotEditor (added);
    repaint();
    if (slot.kind == (int) EffectKind::plugin)
        openPluginWindow (added);
    return added;
}

juce::PopupMenu EffectsPanel::makeAddMenu (int row)
{
    juce::Component::SafePointer<EffectsPanel> safe (this);
    const SlotAction add = [safe, row] (const EffectSlot& slot) {
        if (safe != nullptr)
            safe->addSlot (slot, row);
    };
    juce::PopupMenu menu;
    addBuiltInEffects (menu, engine.getSong().bpm, add);
    menu.addSeparator();
    juce::PopupMenu plugins;
    addPluginEffects (plugins, engine, add);
    menu.addSubMenu (tr ("Plugin (VST/VST3/CLAP)"), plugins);
    return menu;
}

void EffectsPanel::showAddMenu (int row)
{
    makeAddMenu (row).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

bool EffectsPanel::hasStoredB (int slot) const
{
    const auto* effects = selectedEffects();
    const auto found = abStore.find ({ insertIndex, slot });
    return effects != nullptr && found != abStore.end() && slot >= 0 && slot < (int) effects->size()
           && found->second.kind == (*effects)[(size_t) slot].kind;
}

juce::PopupMenu EffectsPanel::makeSlotMenu (int slotIndex)
{
    juce::PopupMenu menu;
    const auto* effects = selectedEffects();
    if (effects == nullptr || slotIndex < 0 || slotIndex >= (int) effects->size())
        return menu;
    const auto& song = engine.getSong();
    const auto slot = (*effects)[(size_t) slotIndex];
    const int insert = insertIndex;
    const int kind = slot.kind;
    juce::Component::SafePointer<EffectsPanel> safe (this);
    auto change = [safe, insert, slotIndex] (std::function<void (Song&, EffectSlot&)> fn) {
        if (safe == nullptr)
            return;
        safe->engine.edit ([insert, slotIndex, fn] (Song& s) {
            if (auto* target = slotIn (s, insert, slotIndex))
                fn (s, *target);
        }, true);
        safe->repaint();
    };

    juce::PopupMenu replace;
    addBuiltInEffects (replace, song.bpm, [safe, change, slotIndex] (const EffectSlot& e) {
        change ([e] (Song&, EffectSlot& target) { target = e; });
        if (safe != nullptr && e.kind == (int) EffectKind::plugin)
            safe->openPluginWindow (slotIndex);
    });
    menu.addSubMenu (tr ("Replace with"), replace);

    juce::PopupMenu presets;
    for (const auto& drName : drPluginNamesFor ((EffectKind) kind))
    {
        juce::PopupMenu files;
        for (const auto& file : drPresetFiles (drName))
            files.addItem (file.getFileNameWithoutExtension(), [change, file, tempo = song.bpm] {
                juce::MemoryBlock bytes;
                if (! file.loadFileAsData (bytes))
                    return;
                const auto* data = static_cast<const std::uint8_t*> (bytes.getData());
                if (const auto converted = effectSlotFromDrPreset ({ data, data + bytes.getSize() }, tempo))
                    change ([e = *converted] (Song&, EffectSlot& target) {
                        const bool on = target.on;
                        const float mix = target.mix;
                        target = e;
                        target.on = on;
                        target.mix = mix;
                    });
            });
        if (files.getNumItems() > 0)
            presets.addSubMenu (juce::String::fromUTF8 (drName.c_str()), files);
    }
    if (presets.getNumItems() > 0)
        menu.addSubMenu (tr ("DR presets"), presets);

    auto sourceMenu = [&] (bool second) {
        juce::PopupMenu sources;
        const int field = second ? slot.sidechain2 : slot.sidechain;
        auto choose = [change, second, kind] (int j) {
            change ([second, kind, j] (Song&, EffectSlot& target) {
                (second ? target.sidechain2 : target.sidechain) = j;
                if (kind == (int) EffectKind::vocoder && j >= 0)
                    target.params[16] = 1.0f;
            });
        };
        sources.addItem (tr ("None"), true, field < 0, [choose] { choose (-1); });
        for (int j = 1; j < (int) song.mixer.size(); ++j)
            if (j != insert)
                sources.addItem (juce::String (j) + " " + juce::String::fromUTF8 (song.mixer[(size_t) j].name.c_str()), true, field == j,
                                 [choose, j] { choose (j); });
        return sources;
    };
    if (kind == 1 || kind == 27 || kind == 28 || kind == 65)
        menu.addSubMenu (tr ("Sidechain from"), sourceMenu (false));
    if (kind == 21 || kind == 25)
    {
        menu.addSubMenu (tr ("Modulator from"), sourceMenu (false));
        menu.addSubMenu (tr ("Carrier from"), sourceMenu (true));
    }

    if (kind == (int) EffectKind::tonovo || kind == (int) EffectKind::zizidar)
    {
        juce::PopupMenu sample;
        const auto current = juce::String::fromUTF8 (slot.sample.c_str());
        sample.addItem (current.isEmpty() ? tr ("No sample") : juce::File (current).getFileName(), false, false, nullptr);
        sample.addItem (tr ("Choose a sample..."), [safe, change, current] {
            if (safe == nullptr)
                return;
            const juce::File start = juce::File::isAbsolutePath (current) && juce::File (current).existsAsFile() ? juce::File (current) : juce::File();
            safe->sampleChooser = std::make_unique<juce::FileChooser> (tr ("Source sample"), start, "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3");
            safe->sampleChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                              [change] (const juce::FileChooser& fc) {
                                                  const auto chosen = fc.getResult();
                                                  if (chosen != juce::File())
                                                      change ([path = chosen.getFullPathName().toStdString()] (Song&, EffectSlot& target) { target.sample = path; });
                                              });
        });
        sample.addItem (tr ("Remove the sample"), current.isNotEmpty(), false,
                        [change] { change ([] (Song&, EffectSlot& target) { target.sample.clear(); }); });
        menu.addSubMenu (tr ("Source sample"), sample);
    }

    const bool stored = hasStoredB (slotIndex);
    juce::PopupMenu ab;
    ab.addItem (tr ("Store the current settings as B"), [safe, insert, slotIndex, slot] {
        if (safe != nullptr)
            safe->abStore[{ insert, slotIndex }] = slot;
    });
    ab.addItem (tr ("Swap with B"), stored, false, [safe, change, insert, slotIndex, slot] {
        if (safe == nullptr)
            return;
        const auto found = safe->abStore.find ({ insert, slotIndex });
        if (found == safe->abStore.end())
            return;
        const auto old = found->second;
        found->second = slot;
        change ([old] (Song&, EffectSlot& target) {
            const bool on = target.on;
            target = old;
            target.on = on;
        });
    });
    ab.addItem (tr ("Forget B"), stored, false, [safe, insert, slotIndex] {
        if (safe != nullptr)
            safe->abStore.erase ({ insert, slotIndex });
    });
    menu.addSubMenu (tr (stored ? "A/B compare (B stored)" : "A/B compare"), ab);

    if (! slot.substituteFor.id.empty())
        menu.addItem (tr ("Bypass all Tavlen substitutes of this project"), true, song.substitutesBypassed, [change] {
            change ([] (Song& s, EffectSlot&) { s.substitutesBypassed = ! s.substitutesBypassed; });
        });

    menu.addSectionHeader (tr ("CPU"));
    if (kind == (int) EffectKind::plugin)
        menu.addItem (tr ("Allow threaded processing"), true, slot.plugin.threaded,
                      [change] { change ([] (Song&, EffectSlot& target) { target.plugin.threaded = ! target.plugin.threaded; }); });
    menu.addItem (tr ("Idle bypass"), true, slot.idleBypass,
                  [change] { change ([] (Song&, EffectSlot& target) { target.idleBypass = ! target.idleBypass; }); });

    menu.addSeparator();
    auto move = [safe, insert, slotIndex] (int delta) {
        if (safe == nullptr)
            return;
        int moved = -1;
        safe->engine.editWithPluginStates ([insert, slotIndex, delta, &moved] (Song& s) { moved = s.moveSlotRow (insert, slotIndex, delta); });
        if (moved >= 0)
            safe->selectedSlot = moved;
        safe->repaint();
    };
    menu.addItem (tr ("Move up"), [move] { move (-1); });
    menu.addItem (tr ("Move down"), [move] { move (1); });

    if (kind == (int) EffectKind::plugin)
    {
        auto* live = dynamic_cast<PluginEffect*> (engine.slotEffect (insert, slotIndex).get());
        juce::AudioProcessor* processor = live != nullptr ? &live->instance() : nullptr;
        menu.addSubMenu (tr ("Processing"), pluginProcessingMenu (engine, slot.plugin, processor, [insert, slotIndex] (Song& s) -> PluginRef* {
                             auto* target = slotIn (s, insert, slotIndex);
                             return target != nullptr ? &target->plugin : nullptr;
                         }));
        if (processor != nullptr)
        {
            AutomationTarget target;
            target.type = AutomationTarget::effectParam;
            target.a = insert;
            target.b = slotIndex;
            addPluginParameterItems (menu, engine, processor, target);
        }
    }

    menu.addSeparator();
    auto nodalize = [safe, insert, slotIndex] (bool all) {
        if (safe == nullptr)
            return;
        safe->engine.capturePluginStates();
        int made = -1;
        safe->engine.edit ([insert, slotIndex, all, &made] (Song& s) { made = s.nodalizeSlots (insert, slotIndex, all); }, true);
        if (made >= 0)
            safe->selectedSlot = made;
        safe->repaint();
    };
    menu.addItem (tr ("Nodalize"), song.canNodalizeSlot (insert, slotIndex), false, [nodalize] { nodalize (false); });
    menu.addItem (tr ("Nodalize all"), song.slotOrder (insert).size() >= 2, false, [nodalize] { nodalize (true); });

    menu.addSeparator();
    menu.addItem (tr ("Delete") + "\tDel", [safe, slotIndex] {
        if (safe != nullptr)
            safe->deleteSlot (slotIndex);
    });
    return menu;
}

void EffectsPanel::showSlotMenu (int slot)
{
    makeSlotMenu (slot).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}
} // namespace kelv
