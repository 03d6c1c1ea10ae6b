#pragma once

#include "instruments/MidiOutState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelv
{
/** The panel that configures one knob control of a MIDI Out channel: the message it sends, its
    channel, range and names. It never touches the song; "Accept" hands the record to onAccept. */
class ControlSettings : public juce::Component
{
public:
    ControlSettings (const midiout::Control& control, std::function<void (const midiout::Control&)> accepted);

    void load (const midiout::Control& control);
    void updateForType();
    midiout::Control current() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::ComboBox typeBox, overrideBox;
    juce::TextEditor fullName, shortName;
    juce::Slider controller, low, high, noteOff;
    juce::TextButton copy, paste, reset, accept;
    juce::Label& controllerCaption() { return *captions[3]; }

private:
    std::function<void (const midiout::Control&)> onAccept;
    bool activeOnAccept = false;
    juce::OwnedArray<juce::Label> captions;
    juce::Rectangle<int> dash;
};
} // namespace kelv
