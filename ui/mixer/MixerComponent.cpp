#include "ui/mixer/MixerComponent.h"

#include "app/Translation.h"
#include "app/platform/Text.h"
#include "io/MixerTrackState.h"
#include "engine/AudioEngine.h"
#include "ui/theme/Theme.h"

namespace kelv
{
MixerLayoutBox::MixerLayoutBox (MixerStrips& strips) : juce::ComboBox ("mixerLayout")
{
    for (int i = 0; i < 8; ++i)
        addItem (tr (mixerLayoutName (i)), i + 1);
    setSelectedId (strips.layout + 1, juce::dontSendNotification);
    onChange = [this, &strips] { strips.setLayout (getSelectedId() - 1); };
}

MixerComponent::MixerComponent (AudioEngine& e) : engine (e), strips (e), effectsPanel (e)
{
    viewport.setViewedComponent (&strips, false);
    viewport.setScrollBarsShown (false, true);
    addAndMakeVisible (viewport);
    panelViewport.setViewedComponent (&effectsPanel, false);
    panelViewport.setScrollBarsShown (true, false);
    addAndMakeVisible (panelViewport);
    strips.onSelectInsert = [this] (int insert) {
        effectsPanel.setInsert (insert);
        if (onSelectionChanged)
            onSelectionChanged (insert);
    };
    strips.onEffectDropped = [this] (int insert, const EffectSlot& slot) {
        selectInsert (insert);
        addEffectToSelected (slot);
    };
    strips.onChannelDropped = [this] (int insert, const ChannelDef& channel) {
        selectInsert (insert);
        if (onAddChannel)
            onAddChannel (insert, channel);
    };
    effectsPanel.onGeneratorDrop = strips.onChannelDropped;
    effectsPanel.armHint = [this] (int insert) { return strips.armHint (insert); };
    strips.syncWithSong();
}

void MixerComponent::selectInsert (int insert)
{
    strips.selectInsert (insert);
    viewport.setViewPosition (juce::jmax (0, strips.xOf (strips.current) - viewport.getWidth() / 2), 0);
}

bool MixerComponent::addEffectToSelected (const EffectSlot& slot)
{
    effectsPanel.setInsert (currentInsert());
    return effectsPanel.dropEffect (slot, { -1, -1 });
}
bool MixerComponent::loadTrackState (const juce::File& file)
{
    // opened by itself from the browser, a state names the insert it lands on
    const auto loaded = mixerpresets::read (file);
    const int insert = currentInsert();
    if (! loaded || insert < 0 || insert >= (int) engine.getSong().mixer.size())
        return false;
    engine.edit ([insert, state = *loaded] (Song& song) { applyMixerTrackState (song.mixer[(size_t) insert], state, true); }, true);
    strips.repaint();
    return true;
}

bool MixerComponent::runAction (const std::string& id)
{
    if (id == "mixer.renderArmed")
        return strips.runMenuItem ("Render armed tracks to wave file(s)...");
    if (id == "mixer.renderSelected")
        return strips.runMenuItem ("Render selected tracks to wave file(s)...");
    return false;
}

void MixerComponent::resized()
{
    auto area = getLocalBounds();
    panelViewport.setBounds (area.removeFromRight (juce::jmin (300, juce::jmax (area.getWidth() / 3, juce::jmin (200, area.getWidth() / 2)))));
    viewport.setBounds (area);
    strips.setStripHeight (getHeight() - viewport.getScrollBarThickness());
    effectsPanel.setViewport (panelViewport.getWidth(), panelViewport.getHeight(), panelViewport.getScrollBarThickness());
}
} // namespace kelv
