#pragma once

#include "io/EnvelopeControllerData.h"
#include "ui/widgets/Knob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace kelv
{
class AudioEngine;
struct ChannelDef;
struct Song;

/** The graph in which each key's value is drawn with the mouse (left: freehand, right: a
    straight line from the press point). */
class KeyValues : public juce::Component, public juce::SettableTooltipClient
{
public:
    std::function<std::optional<KeyboardControllerData>()> getData;
    std::function<void (const KeyboardControllerData&)> setData;
    std::function<float()> getOutput;

    KeyboardControllerData pressData {};
    int pressKey = 0;
    float pressValue = 0.0f;
    int lastKey = 0;
    float lastValue = 0.0f;
    bool straightLine = false;
    int hoverKey = -1;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    /** Applies one mouse position to the data. */
    void drawTo (const juce::MouseEvent& e);

    int keyAt (float x) const;
    float valueAt (float y) const;
};

/** The editor of a Keyboard Controller channel: each key's output value, the note-off value and
    auto release. Every change is one undoable engine edit of the channel's stored state. */
class KeyboardControllerEditor : public juce::Component, private juce::Timer
{
public:
    KeyboardControllerEditor (AudioEngine& engine, std::function<ChannelDef* (Song&)> findChannel, std::function<float()> outputValue);
    ~KeyboardControllerEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void refresh();
    /** Changes the channel's data through the engine; nothing when it does not read. */
    void edit (std::function<void (KeyboardControllerData&)> change);
    std::optional<KeyboardControllerData> data();
    void tick() { timerCallback(); }

    AudioEngine& engine;
    const std::function<ChannelDef* (Song&)> findChannel;
    const std::function<float()> outputValue;
    juce::Label title;
    KeyValues keys;
    std::unique_ptr<ctlui::Knob> noteOffKnob;
    juce::ToggleButton autoRelease;
    juce::TextButton ramp, invert, clear;
    float shownSignature = -100.0f;

private:
    void timerCallback() override;
};

std::unique_ptr<juce::Component> makeKeyboardControllerEditor (AudioEngine& engine, int channel);
} // namespace kelv
