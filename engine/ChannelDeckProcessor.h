#pragma once

#include "engine/AudioEngine.h"

namespace kelv
{
class Metronome;

/** The graph node that plays the published rack. processBlock runs on the audio thread: it
    takes over a newly published rack without locks, renders the metronome and hands the block
    to the rack renderer. */
class ChannelDeckProcessor : public juce::AudioProcessor
{
public:
    ChannelDeckProcessor (AudioEngine::Transport& transport, AudioEngine::RackExchange& exchange,
                          OutputCapture* captures, WorkerPool* workerPool);
    ~ChannelDeckProcessor() override;

    const juce::String getName() const override { return "Channel Deck"; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    /** The offline render switches these for its duration. */
    std::atomic<bool> capturesEnabled { true };
    /** Set during an offline render: the pool that splits every rack worth splitting, in place of
        the device pool and its rule. */
    std::atomic<WorkerPool*> offlinePool { nullptr };
    std::atomic<bool> metronomeEnabled { true };

    /** The renderer's per-slot readouts and levels that editors draw. */
    RenderMeters* meters() noexcept { return rackbridge::metersOf (*renderBox); }

    /** Takes over a metronome (made by the engine when it builds its graph); may be null. */
    void setMetronome (std::unique_ptr<Metronome> newMetronome);

    void connectDirectOutputs (DirectOutputBlock* outputs) noexcept { rackbridge::connectDirectOutputs (*renderBox, outputs); }
    void connectAudioInputs (AudioInputBlock* inputs) noexcept { rackbridge::connectAudioInputs (*renderBox, inputs); }
    void connectLaunchQueue (LaunchQueue* queue) noexcept { rackbridge::connectLaunchQueue (*renderBox, queue); }
    void setSuspendedAutomations (const std::vector<std::uint32_t>& numbers) noexcept
    {
        rackbridge::setSuspendedAutomations (*renderBox, numbers);
    }

    void connectLoadStats (RenderLoadStats* stats, bool enabled) noexcept { rackbridge::connectLoadStats (*renderBox, stats, enabled); }

    /** Live events (keys, MIDI) the next block plays. */
    LiveEventRing& liveEvents() noexcept { return rackbridge::liveEventsOf (*renderBox); }
    LiveEventRing& midiEvents() noexcept { return rackbridge::midiEventsOf (*renderBox); }

    /** The rack the audio thread plays now (audio thread, or tests while no device runs). */
    const RackState* currentRack() const noexcept { return exchange.current; }

private:
    AudioEngine::Transport& transport;
    AudioEngine::RackExchange& exchange;
    OutputCapture* captures;
    rackbridge::RenderBoxPtr renderBox;
    juce::AudioBuffer<float> scratch;
    std::unique_ptr<Metronome> metronome;
    bool prepared = false;
};

} // namespace kelv
