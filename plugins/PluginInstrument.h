#pragma once

#include "instruments/Instrument.h"
#include "plugins/HostedPlugin.h"

#include <array>
#include <atomic>

namespace kelv
{
/**
    A channel's instrument played by a hosted plugin: notes and controls become MIDI for the
    plugin, which renders block by block into the channel. A crashed plugin stays in the rack,
    silent. Render and note calls belong to the render thread (PluginInstrumentRealTime.cpp).
*/
class PluginInstrument : public Instrument
{
public:
    PluginInstrument (std::unique_ptr<juce::AudioPluginInstance> plugin, int maxBlockSize, int fixedBlockSize,
                       const PluginMidiOptions& options);
    ~PluginInstrument() override;

    juce::AudioPluginInstance& instance() noexcept { return hosted.instance(); }
    bool isCrashed() const noexcept { return hosted.isCrashed(); }
    const PluginMidiOptions& midiOptions() const noexcept { return hosted.midiOptions(); }
    int controlValue (int index) const noexcept { return hosted.controlValue (index); }

    // Message thread
    void setRenderMode (bool offline) { hosted.setRenderMode (offline); }
    void flushReset() { hosted.flushReset(); }
    std::optional<std::string> captureState() { return hosted.captureState(); }
    void setControlValue (int index, float value) { hosted.setControlValue (index, value); }

    // Instrument
    void prepare (double) override {}
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void noteOnChannel (int key, float velocity, int midiChannel) override;
    void noteOffChannel (int key, int midiChannel) override;
    void sendMidi (const std::uint8_t* bytes, int length) override;
    void setPitchBend (float) override {}
    void setPitchCents (float cents) override { pitchCents = cents; }
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void setParameter (int index, float value) override { hosted.setParameter (index, value); }
    float getParameter (int index) override { return hosted.getParameter (index); }
    int latencySamples() override { return hosted.latencySamples(); }
    void setNextNoteMod (float modX, float) override { nextModX = modX; }
    void setReleaseVelocity (float velocity) override { nextReleaseVelocity = velocity; }
    void onStop() override;
    void panic() override;
    void resetPlayback() override { panic(); }
    int readPluginMidiOut (PluginMidiEvent* out, int max) override;

private:
    void releaseHeldNotes() noexcept;
    void sendPitchBend() noexcept;
    void collectMidiOut() noexcept;

    HostedPlugin hosted;
    juce::MidiBuffer pendingMidi;
    juce::AudioBuffer<float> buffer;
    std::array<std::array<std::uint64_t, 2>, 16> heldNotes {};
    float pitchCents = 0.0f;
    int lastPitchWheel = 8192;
    float nextModX = 0.5f, nextReleaseVelocity = 0.5f;
    bool bendRangeSent = false;
    std::atomic<bool> resetRequested { false };
    bool producesMidi = false;
    std::array<PluginMidiEvent, 256> midiOut {};
    int midiOutCount = 0;
};
} // namespace kelv
