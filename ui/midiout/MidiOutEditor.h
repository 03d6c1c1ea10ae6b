#pragma once

#include "instruments/MidiOutState.h"
#include "ui/widgets/DelayedCalls.h"
#include "ui/widgets/ValueInteraction.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace kelv
{
class AudioEngine;
struct ChannelDef;
struct Song;

/** The editor of a MIDI Out channel. Its state is a cache of the song: every change is one
    undoable edit of the channel's state blob, read back afterwards. */
class MidiOutEditor : public juce::Component, private juce::ChangeListener
{
public:
    MidiOutEditor (AudioEngine& engine, std::function<ChannelDef* (Song&)> channelOf, int channelIndex);
    ~MidiOutEditor() override;

    void edit (std::function<void (midiout::State&)> change);
    void refresh();
    void renamePage();
    void configure (int control);
    juce::PopupMenu makeOptionsMenu();
    void showOptions();
    juce::PopupMenu makeConnectMenu();
    void showConnectMenu();
    juce::PopupMenu makePresetsMenu();
    void showPresets();
    void addFolder (juce::PopupMenu& menu, const juce::File& folder);
    /** Loads a preset into the channel, keeping its MIDI channel and port; false when it does not read. */
    bool loadPreset (const juce::File& file);
    /** Writes the state as a preset file (extension made ".drst"); false when it cannot be written. */
    bool savePreset (juce::File file);
    juce::String controlTitle (int control) const;

    static juce::File drPresetFolder();
    static juce::File userPresetFolder();

    void paint (juce::Graphics& g) override;
    void resized() override;

    class KnobCell : public juce::Component
    {
    public:
        KnobCell (MidiOutEditor& owner, int index);
        int control() const;
        ui::ValueSpec spec() const;
        void set (double v);
        juce::Rectangle<int> knobArea() const;
        juce::Rectangle<int> cogArea() const;
        juce::Rectangle<int> nameArea() const;
        juce::PopupMenu makeMenu();

        void mouseMove (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
        void paint (juce::Graphics& g) override;

    private:
        MidiOutEditor& editor;
        const int index;
        bool overCog = false, overName = false, overKnob = false;
        ui::ValueDrag drag;
    };

    const midiout::State& shown() const noexcept { return state; }
    KnobCell& cell (int i) noexcept { return *cells[(size_t) i]; }
    juce::Component* openDialog() const { return dialog.getComponent(); }

    juce::ComboBox channelBox, patchBox, pageBox;
    juce::Slider bankMsb, bankLsb, port;
    juce::ShapeButton rename { "rename", juce::Colours::transparentBlack, juce::Colours::transparentBlack, juce::Colours::transparentBlack };
    juce::TextButton reset, deactivateAll, presets, options, connect, automate;
    juce::ToggleButton sendPanVolumePitch, noteColorToChannel;
    juce::Label info;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }
    void requestSendAll (bool resetControllersFirst);
    void setUpNumber (juce::Slider& slider, int min, int max, const juce::String& hint, std::function<void (midiout::State&, int)> store);

    AudioEngine& engine;
    std::function<ChannelDef* (Song&)> channelOf;
    const int channelIndex;
    midiout::State state;
    std::array<std::unique_ptr<KnobCell>, 9> cells;
    juce::OwnedArray<juce::Label> captions;
    juce::Rectangle<int> knobPanel;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Component::SafePointer<juce::Component> dialog;
    DelayedCalls delayed;
};

std::unique_ptr<juce::Component> makeMidiOutEditor (AudioEngine& engine, int channel);
std::unique_ptr<juce::Component> makeMidiOutEditorFor (AudioEngine& engine, std::function<ChannelDef* (Song&)> accessor);
} // namespace kelv
