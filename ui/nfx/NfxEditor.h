#pragma once

#include "instruments/nfx/NoteEffectState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kelv
{
class AudioEngine;
class Instrument;
struct ChannelDef;
struct Song;

namespace nfx
{
struct ActivityRing;
}
} // namespace kelv

namespace kelv::nfx::editor
{
/** The kind-specific panel of a note-effect editor. The shell fills the two services right
    after making it, before the first `setPayload`. */
class Body : public juce::Component
{
public:
    std::function<void (std::function<void (std::vector<std::uint8_t>&)>)> editPayload;
    std::function<std::shared_ptr<Instrument>()> liveInstrument;

    virtual void setPayload (const std::vector<std::uint8_t>& payload) = 0;
    virtual int preferredHeight() { return 300; }
    virtual int preferredWidth() { return 700; }
    virtual void setTag (std::uint32_t) {}

    /** The activity ring of the processor running the channel's note effect now, or null;
        `keep` holds the live instrument and must outlive every use of the ring. */
    ActivityRing* liveActivity (std::shared_ptr<Instrument>& keep);
};

std::unique_ptr<Body> makeBody (Kind kind);

/** The editor panel of one note-effect channel: a header with the kind's title, description
    and presets, an output-port row for channel-deck channels, and the kind's body. Every change
    is one engine edit; the panel shows the song again on every engine broadcast. */
class NfxEditor : public juce::Component, private juce::ChangeListener
{
public:
    struct PresetEntry
    {
        juce::String group, name;
        std::vector<std::uint8_t> payload;
        juce::File file;
    };

    NfxEditor (AudioEngine& engine, std::function<ChannelDef* (Song&)> locate, int channel,
               std::function<std::shared_ptr<Instrument>()> liveInstrument);
    ~NfxEditor() override;

    void editState (std::function<void (State&)> change);
    void refresh();
    void ensureUniqueTag (std::uint32_t tag);
    void showConnectMenu();

    std::vector<PresetEntry> presetEntries() const;
    void showPresetMenu();
    void apply (const PresetEntry& entry);
    void stepPreset (int direction);

    /** The connect menu's items: the plugin channels with their ticks, or the one disabled item. */
    juce::PopupMenu connectMenu();
    /** The presets menu as it opens. */
    juce::PopupMenu presetMenu();

    void paint (juce::Graphics&) override;
    void resized() override;

    AudioEngine& engine;
    std::function<ChannelDef* (Song&)> locate;
    int channel;
    Kind kind = keyMapper;
    std::unique_ptr<Body> body;
    juce::TextButton presetsButton, previousButton, nextButton;
    juce::String presetName;
    juce::Slider portSlider;
    juce::Label portLabel;
    juce::TextButton sendButton;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void applyPayload (const juce::String& name, std::vector<std::uint8_t> payload);
};

/** The note-effect editor of the channel at an index of the song. */
std::unique_ptr<juce::Component> makeNfxEditor (AudioEngine& engine, int channel);

/** The one-line description of a kind under its title. */
juce::String kindDescription (Kind kind);
} // namespace kelv::nfx::editor
