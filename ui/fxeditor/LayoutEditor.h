#pragma once

#include "presets/files/EffectHeaderBar.h"
#include "ui/dynamics/DynamicsDisplay.h"
#include "ui/layouts/PluginLayout.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/ValueInteraction.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelv
{
class AudioEngine;
struct EffectSlot;

/** The built-in editor of a mixer slot, drawn from its kind's layout: a header with the effect's
    name and options menu, the layout's controls below it and, for the system's own effects, a
    strip that names the control under the mouse. It reads the slot by (insert, index, kind) and
    sends every change through the engine's edit entry. */
class LayoutEditor final : public juce::Component, public ui::HintSource, private juce::Timer
{
public:
    static constexpr int headerHeight = 26;
    static constexpr int stripHeight = 20;

    LayoutEditor (AudioEngine& engine, int insert, int slot, int kind, float scale, int requestedPage);

    /** The page an editor opens on: the asked-for page unless 0, else the kind's own start page. */
    static int openingPage (int kind, int requestedPage, const EffectSlot& slot);

    const PluginLayout& layoutInUse() const noexcept { return *layout; }
    int getPage() const noexcept { return page; }
    void setPage (int newPage);

    /** A control's rectangle on screen: its layout rectangle scaled, below the header. */
    juce::Rectangle<float> controlArea (const LayoutControl& control) const;
    /** The topmost shown control under a point that reacts to the mouse; -1 for none. */
    int controlAt (juce::Point<float> position) const;
    /** The value a control shows (0..1). */
    float valueOf (const LayoutControl& control) const;
    /** The text of the hint strip: the hovered control's hint, else the mode readout. */
    juce::String stripText() const;
    /** The items of the options menu, in order (separators as empty texts). */
    juce::StringArray optionsMenuItems() const;

    const EffectSlot* watched() const;
    /** The header strip with the slot's undo, A / B and presets. */
    pluginheader::PresetBar& headerBar() noexcept { return header; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    ui::Hint getHint (juce::Point<int> position) override;

private:
    AudioEngine& engine;
    const int insert, slot, kind;
    const float scale;
    const PluginLayout* layout = nullptr;
    PluginLayout adjusted; // a copy when the editor changes the catalogue's layout
    int page = 0;
    int hovered = -1, dragging = -1;
    ui::ValueDrag drag;
    bool hasStrip = false;
    bool hasHistory = false;
    dynui::History history;
    pluginheader::PresetBar header;
    pluginheader::PresetBar::DrPresets drPresets;

    /** The slot's live meter value by index (0 while the rack has none). */
    float liveReadout (int index) const;
    void timerCallback() override;

    int paramIndex (const char* name) const;
    int descriptorCount() const;
    void setValue (const LayoutControl& control, float value);
    void setParam (const char* name, float value);
    juce::String valueText (const LayoutControl& control) const;
    ui::ValueSpec specFor (const LayoutControl& control) const;
    juce::Rectangle<float> optionsButton() const;
    /** Lays out the header strip left of the options button; the area left for the title. */
    juce::Rectangle<float> layoutHeader();
    void showOptionsMenu();
    int optionUnder (const LayoutControl& control, juce::Point<float> position) const;
    void paintControl (juce::Graphics& g, const LayoutControl& control, int index, int sectionNumber);
};
} // namespace kelv
