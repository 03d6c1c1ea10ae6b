#pragma once

#include "ui/mixer/EffectsPanel.h"
#include "ui/mixer/MixerPresets.h"
#include "ui/mixer/MixerStrips.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace kelv
{
class AudioEngine;
struct ChannelDef;
struct EffectSlot;

/** The mixer panel's layout chooser, shown in its title bar. */
class MixerLayoutBox : public juce::ComboBox
{
public:
    explicit MixerLayoutBox (MixerStrips& strips);
};

/** The mixer view: the strips in a horizontal viewport, the focused insert's effects panel in a
    vertical one at the right. */
class MixerComponent : public juce::Component
{
public:
    explicit MixerComponent (AudioEngine& engine);

    std::function<void (int insert, const ChannelDef&)> onAddChannel;
    std::function<void (int insert)> onSelectionChanged;

    int currentInsert() const noexcept { return strips.current; }
    void selectInsert (int insert);
    bool addEffectToSelected (const EffectSlot& slot);
    /** Loads a mixer track state file into the selected insert (one undo step); false when the
        file is not one. */
    bool loadTrackState (const juce::File& file);
    bool runAction (const std::string& id);
    void layoutForSnapshot() { resized(); }

    MixerStrips& getStrips() noexcept { return strips; }
    EffectsPanel& getEffectsPanel() noexcept { return effectsPanel; }
    MixerLayoutBox& getLayoutBox() noexcept { return layoutBox; }

    void resized() override;

private:
    AudioEngine& engine;
    MixerStrips strips;
    juce::Viewport viewport;
    EffectsPanel effectsPanel;
    juce::Viewport panelViewport;
    MixerLayoutBox layoutBox { strips };
};
} // namespace kelv
