#pragma once

#include "io/EnvelopeControllerData.h"
#include "ui/controllers/ControllerWidgets.h"
#include "ui/widgets/Knob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace kelv
{
class AudioEngine;
struct ChannelDef;
struct Song;

/** The editor of an Envelope Controller channel: eight outputs, each with its envelope, LFO, key
    range and five maps, and the shared Mod X / Mod Y pair. It keeps no copy of the state: every
    read decodes the channel's blob and every change writes a whole new one with undo. */
class EnvelopeControllerEditor : public juce::Component, private juce::Timer, private juce::ChangeListener
{
public:
    EnvelopeControllerEditor (AudioEngine& engine, std::function<ChannelDef* (Song&)> channelOf, int channel, std::function<float (int)> readout);
    ~EnvelopeControllerEditor() override;

    EnvelopeControllerData currentState();
    void editAll (std::function<void (EnvelopeControllerData&)> change);
    void edit (std::function<void (ControllerArticulator&)> change);
    void refresh();
    void storeCurve (const ControllerCurve& curve);
    ControllerCurve shownCurve();
    void selectOutput (int index);
    void selectPage (int index);
    void paint (juce::Graphics& g) override;
    void resized() override;
    void tick() { timerCallback(); }

    AudioEngine& engine;
    const std::function<ChannelDef* (Song&)> channelOf;
    const int channel;
    int output = 0;
    int page = 0;
    std::vector<int> shownHeldKeys;
    const std::function<float (int)> readout;
    std::array<juce::TextButton, 8> outputButtons;
    juce::ComboBox pageBox;
    ctlui::CurveGraph graph;
    ctlui::ModPad modPad;
    ctlui::KeyStrip keyStrip;
    std::unique_ptr<ctlui::Knob> baseKnob, envAmountKnob, lfoAmountKnob, modXKnob, modYKnob, lfoSpeedKnob;
    std::array<std::unique_ptr<ctlui::Knob>, 4> stretchKnobs;
    std::array<std::unique_ptr<ctlui::Knob>, 3> lfoShapeKnobs;
    juce::ToggleButton onToggle, bipolarToggle, beatsToggle, globalToggle, continuousToggle;
    juce::TextButton resetMapButton;
    juce::Slider lowKeySlider, highKeySlider;
    juce::Label keysLabel, linksLabel, helpLabel;
    std::array<float, 8> liveValues {};

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    ControllerArticulator selected();
    float neutralLevel();
};

std::unique_ptr<juce::Component> makeEnvelopeControllerEditor (AudioEngine& engine, int channel);
} // namespace kelv
