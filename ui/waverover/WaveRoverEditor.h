#pragma once

#include "instruments/waverover/WaveRoverState.h"
#include "ui/waverover/CurveView.h"
#include "ui/waverover/KeyStrip.h"
#include "ui/widgets/Knob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kelv
{
class AudioEngine;
struct ChannelDef;
struct Song;

/** The page of a Vora Zerezediv channel: the shown key's patch numbers, its curves and mutes,
    the key strip, and the sample, preset and key actions. It edits a copy of the channel's state
    and writes the whole state back through the engine's edit entry after every change. */
class WaveRoverEditor : public juce::Component, public juce::FileDragAndDropTarget, public juce::ChangeListener
{
public:
    using Resolver = std::function<ChannelDef* (Song&)>;

    WaveRoverEditor (AudioEngine& engine, Resolver resolver, int index);
    ~WaveRoverEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void refresh();
    void updateLabels();
    void commit (bool undo);
    void setSample (const juce::String& path);
    void chooseSample();
    void presetMenu();
    void keyMenu();
    /** The preset files of the installation, sorted, and the menu listing them. */
    void listPresets (const juce::File& folder);
    juce::PopupMenu makePresetMenu() const;
    void loadPreset (int id);
    juce::PopupMenu makeKeyMenu() const;
    void applyKeyMenu (int id);
    void setSpeedMode (int id);

    waverov::Patch& currentPatch();
    /** Whether key k's patch differs from the default patch. */
    bool isEdited (int key) const;

    AudioEngine& engine;
    Resolver resolver;
    const int index;
    waverov::State state;
    std::vector<std::uint8_t> stateBytes;
    std::string samplePath;
    juce::TextButton loadButton, presetsButton, keyButton, positionButton, volumeButton;
    juce::ComboBox speedModeBox;
    juce::Label sampleLabel, keyLabel;
    std::unique_ptr<ctlui::Knob> speedBeatsKnob, speedFactorKnob, attackKnob, releaseKnob, startKnob, endKnob;
    waverov::CurveView curveView;
    waverov::KeyStrip keyStrip;
    juce::Array<juce::File> presetFiles;
    std::unique_ptr<juce::FileChooser> chooser;

private:
    std::unique_ptr<ctlui::Knob> makeKnob (const char* name, const char* label, double min, double max, double defaultValue,
                                           std::function<juce::String (double)> toText, float waverov::Patch::*field);
    JUCE_DECLARE_WEAK_REFERENCEABLE (WaveRoverEditor)
};

std::unique_ptr<juce::Component> makeWaveRoverEditorFor (AudioEngine& engine, WaveRoverEditor::Resolver resolver, int index);
std::unique_ptr<juce::Component> makeWaveRoverEditor (AudioEngine& engine, int channel);
} // namespace kelv
