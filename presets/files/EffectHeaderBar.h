#pragma once

#include "fx/EffectKind.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelv
{
class AudioEngine;
struct EffectSlot;
namespace natives
{
struct DrAccess;
}

namespace pluginheader
{
/** The parts of the header strip, in hit-test order. */
enum class Part : int
{
    none = 0,
    undo,
    redo,
    settingA,
    settingB,
    copyAB,
    presets,
    previousPreset,
    nextPreset
};

/** One undo or redo step of a slot. */
struct Snapshot
{
    std::array<float, 192> params {};
    std::vector<std::uint8_t> state;
    std::string preset;
};

struct SlotHistory
{
    EffectKind kind {};
    std::vector<Snapshot> undo, redo; // oldest first
};

juce::String tooltipFor (Part part);
/** The process-wide history of a slot, created on demand; emptied when it belonged to another kind. */
SlotHistory& historyFor (int insert, int slot, EffectKind kind);
/** The history of a slot when there is one; creates nothing. */
const SlotHistory* findHistory (int insert, int slot);

/** The user's preset folder of an effect kind: "Presets/<display name>" in the settings folder. */
juce::File presetsFolder (EffectKind kind);
/** The ".kelvpreset" files directly in that folder, in natural order of their names, case ignored. */
juce::Array<juce::File> userPresetFiles (EffectKind kind);
bool keepMixEnabled (EffectKind kind);
void setKeepMix (EffectKind kind, bool on);
void toggleKeepMix (EffectKind kind);

/** The strip above a built-in effect's editor: the editor's title area, undo and redo of the
    slot's own changes, settings A and B with a copy between them, and the preset area with
    previous and next. The editor forwards layout, painting, mouse and tooltips to it and calls
    recordUndoStep before each change it makes to the slot. Every change goes through the
    engine's edit entry. Message thread only. */
class PresetBar
{
public:
    /** What an editor passes so the strip can also offer the DO Rodive presets of the effect. */
    struct DrPresets
    {
        std::function<void (juce::PopupMenu&)> fillMenu;
        std::function<void (int delta)> step;
        std::function<juce::String()> currentName;
        std::function<int()> count;
        std::function<int()> currentIndex;
        std::function<void (int index)> load;
    };

    PresetBar (AudioEngine& engine, int insert, int slot);

    /** Places the parts from the right edge; returns the area left for the editor's title. */
    juce::Rectangle<float> layout (juce::Rectangle<float> bounds, bool withPresets, float titleWidth);
    static float minimumWidth (bool withPresets) { return withPresets ? 210.0f : 94.0f; }
    void paint (juce::Graphics& g, juce::Colour accent) const;
    juce::String presetName (const DrPresets* dr) const;
    Part partAt (juce::Point<float> position) const;
    /** Follows the mouse; true when the hovered part changed. */
    bool hover (juce::Point<float> position);
    /** Records the slot's values as an undo step unless the previous call came within 600 ms. */
    void recordUndoStep();
    void restore (const std::array<float, 192>& params, const std::vector<std::uint8_t>& state, const std::string& preset,
                  bool recordEngineUndo);
    void click (Part part, juce::Component& editor, const DrPresets* dr);
    const EffectSlot* currentSlot() const;
    /** The kind has factory presets, or no DO Rodive plugin stands for it. */
    bool usesOwnPresets() const;

    // Presets
    juce::PopupMenu buildPresetMenu (juce::Component& editor, const DrPresets* dr);
    void showPresetMenu (juce::Component& editor, const DrPresets* dr);
    void stepPreset (int delta, const DrPresets* dr);
    void loadFactoryPreset (int index);
    void loadPresetFile (const juce::File& file);
    void saveAs (juce::Component& editor);
    /** Saves the slot as a user preset of that (trimmed) name and names the slot after it. */
    void saveNamed (const juce::String& name);
    /** Loads a DO Rodive preset file of this effect into the slot as an undo step; a file that
        is unreadable or holds another effect changes nothing. */
    void loadDrPresetFile (const juce::File& file, const juce::String& label);

    /** The millisecond clock that merges quick changes into one step; tests set their own. */
    std::function<std::uint32_t()> clock;

    AudioEngine& engine;
    const int insert, slot;
    const EffectKind kind;
    juce::Rectangle<float> undoRect, redoRect, settingARect, settingBRect, copyRect, presetsRect, previousRect, nextRect;
    bool showPresets = true;
    Part hovered = Part::none;
    bool startNewStep = true;
    std::uint32_t lastChangeMs = 0;

private:
    void switchSetting();
    void copySetting();
    void undoOrRedo (bool undo);
    void setPresetName (const std::string& name);
    /** The Mix value kept from the slot when the option is on. */
    void keepMix (std::array<float, 192>& values) const;
};

/** The DO Rodive presets of a strip's effect, listed afresh on every call from the effect folders
    of each DR plugin name of its kind, for editors to hand to the strip. The strip and the folders
    must outlive the result. */
PresetBar::DrPresets drPresetsOf (PresetBar& bar, const natives::DrAccess& folders);
} // namespace pluginheader

/** The translated description of an effect parameter; empty when it has none. */
juce::String paramHint (EffectKind kind, const char* parameterName);
/** "Name: value — description, variant" for the kind's mode parameter; empty without one. */
juce::String paramReadoutText (EffectKind kind, const float params[192], double tempo);
} // namespace kelv
