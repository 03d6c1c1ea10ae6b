#pragma once

#include "instruments/soundfont/SoundFontChannelOps.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/ValueInteraction.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelv::sf
{
/** The value of a parameter in the target channel, or its default when the channel is gone. */
float currentParam (AudioEngine& engine, const SfTarget& target, int param);
/** The target's SoundFont channel in the engine's song, or null. */
const ChannelDef* soundFontChannel (AudioEngine& engine, const SfTarget& target);

ui::ValueSpec specFor (const SfTarget& target, int param, const juce::String& channelName);
void setParam (AudioEngine& engine, const SfTarget& target, int param, float value);
juce::String controlValueText (int param, float value);

/** A knob of one parameter; finds its channel again on every paint and gesture. */
class SfKnob : public juce::Component, public ui::HintSource
{
public:
    SfKnob (AudioEngine& engine, SfTarget target, int param, juce::String label);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    ui::Hint getHint (juce::Point<int> position) override;

    AudioEngine& engine;
    const SfTarget target;
    const int param;
    const juce::String label;

private:
    ui::ValueSpec spec() const;
    void change (double value);

    ui::ValueDrag drag;
};

/** An on/off switch of one parameter. */
class SfToggle : public juce::Component, public juce::SettableTooltipClient
{
public:
    SfToggle (AudioEngine& engine, SfTarget target, int param, juce::String label, const juce::String& tooltip);
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    AudioEngine& engine;
    const SfTarget target;
    const int param;
    const juce::String label;
};

/** A drop-down value box of one parameter; its menu lists the range unless a provider makes it. */
class SfChoice : public juce::Component, public juce::SettableTooltipClient
{
public:
    using MenuProvider = std::function<juce::PopupMenu (std::function<void (int)>)>;
    SfChoice (AudioEngine& engine, SfTarget target, int param, juce::String label, MenuProvider menuProvider);
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    /** The menu a click shows. */
    juce::PopupMenu makeMenu();

    AudioEngine& engine;
    const SfTarget target;
    const int param;
    const juce::String label;
    const MenuProvider menuProvider;
};
} // namespace kelv::sf
