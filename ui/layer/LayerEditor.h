#pragma once

#include "ui/widgets/Knob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace kelv
{
class AudioEngine;
struct ChannelDef;
struct LayerSettings;
struct Song;

/** The layer channel an edit addresses: in the channel deck (index >= 0) or in a patcher (-1). */
struct LayerSource
{
    std::function<ChannelDef* (Song&)> resolve;
    std::function<std::vector<ChannelDef*> (Song&)> children;
    int index = -1;

    /** Channel n of the channel deck when it is a Layer, with its valid children. */
    static LayerSource rack (int n);
};

/** The page of a Layer channel: its children with their key ranges and crossfade weights, a
    keyboard with the root key, the play modes, the Fade knob and, inside a patcher, the layer's
    own Level, Pan and Pitch. Every change is one undoable edit through the engine. */
class LayerEditor : public juce::Component, public juce::ChangeListener
{
public:
    LayerEditor (AudioEngine& engine, LayerSource source);
    ~LayerEditor() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    std::vector<ChannelDef*> currentChildren();
    void refresh();
    void showMenu();
    juce::PopupMenu makeLayeringMenu();
    juce::PopupMenu makeRowMenu (int position, int channel);
    void groupChildren();
    void deleteChildren();
    void editLayer (std::function<void (ChannelDef&)> fn);
    void editChildren (std::function<void (ChannelDef&, const std::vector<ChannelDef*>&)> fn);
    /** The Fade knob's text of a value for the current number of children. */
    juce::String fadeText (double value);
    /** The channel indices of the children as the channel deck knows them (rack variant). */
    std::vector<int> childIndices() const;

    /** Layout pieces, plain functions of the size. */
    juce::Rectangle<int> listPanel() const;
    juce::Rectangle<float> keyBox (int key) const;
    int keyAtPosition (juce::Point<int> position) const;

    struct RowHit
    {
        int x = 0, y = 0, width = 0, height = 0, position = 0;
    };

    AudioEngine& engine;
    LayerSource source;
    int layerIndex;
    juce::TextButton setChildrenButton, showChildrenButton, layeringButton;
    juce::ToggleButton randomToggle, sequentialToggle, crossfadeToggle;
    std::unique_ptr<ctlui::Knob> fadeKnob, levelKnob, panKnob, pitchKnob;
    juce::Label cableHint;
    std::vector<RowHit> rows;
    juce::Point<int> hover { -1, -1 };

private:
    void addToggle (juce::ToggleButton& toggle, const juce::String& text, const juce::String& hint,
                    std::function<void (LayerSettings&, bool)> change);
    void addKnob (std::unique_ptr<ctlui::Knob>& slot, ui::ValueSpec spec, const juce::String& caption,
                  std::function<double (const ChannelDef&)> get, std::function<void (ChannelDef&, double)> set);
    const ChannelDef* layerChannel() const;
    int innerWidth() const { return std::max (getWidth() - 28, 0); }
    int innerHeight() const { return std::max (getHeight() - 28, 0); }
    JUCE_DECLARE_WEAK_REFERENCEABLE (LayerEditor)
};

/** The Layer page of channel n of the channel deck. */
std::unique_ptr<juce::Component> makeLayerEditorForChannel (AudioEngine& engine, int n);
/** The editor of a Layer node inside a patcher: its channel and the generators cabled to its Children pin. */
std::unique_ptr<juce::Component> makeLayerEditor (AudioEngine& engine, std::function<ChannelDef* (Song&)> resolve,
                                                  std::function<std::vector<ChannelDef*> (Song&)> children);
} // namespace kelv
