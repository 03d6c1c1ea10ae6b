#pragma once

#include "instruments/voltage/VoltageSettings.h"
#include "ui/widgets/Knob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace kelv
{
class AudioEngine;
struct ChannelDef;
struct Song;

/** The editor of a Voltage controller channel. It keeps nothing of its own: every control reads
    the channel's settings from the song and writes each change as one undoable edit. */
class VoltageEditor : public juce::Component, private juce::ChangeListener
{
public:
    VoltageEditor (AudioEngine& engine, std::function<ChannelDef* (Song&)> lookup, int channel);
    ~VoltageEditor() override;

    virtual void refresh();
    void edit (std::function<void (voltage::Settings&)> change);

    void paint (juce::Graphics& g) override;
    void resized() override;

    struct OutputRow
    {
        juce::ComboBox source;
        std::unique_ptr<ctlui::Knob> offset, scale;
        juce::TextButton polarity;
    };

    juce::TextButton& onButton() noexcept { return on; }
    juce::ComboBox& clockBox() noexcept { return clock; }
    juce::ComboBox& insertBox (int pair) noexcept { return inserts[(size_t) pair]; }
    OutputRow& row (int k) noexcept { return rows[(size_t) k]; }
    ctlui::Knob& pulseKnob() noexcept { return *pulse; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }
    voltage::Settings settings() const;

    AudioEngine& engine;
    std::function<ChannelDef* (Song&)> lookup;
    juce::TextButton on;
    juce::ComboBox range, standard, clock;
    std::unique_ptr<ctlui::Knob> pulse;
    std::array<OutputRow, 8> rows;
    std::array<juce::ComboBox, 3> inserts;
};

std::unique_ptr<juce::Component> makeVoltageControllerEditor (AudioEngine& engine, int channel);
std::unique_ptr<juce::Component> makeVoltageControllerEditorFor (AudioEngine& engine, std::function<ChannelDef* (Song&)> lookup);
} // namespace kelv
