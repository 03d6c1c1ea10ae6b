#pragma once

#include "engine/samples/SampleData.h"
#include "instruments/SampleInterpolator.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace kelv
{
/** Plays one preview sound beside the song (browser samples, editors, the start-up sound). A new
    request replaces the sound before; an empty sample stops it. Requests come from any thread but
    the audio thread; processBlock never waits for them. */
class PreviewPlayer : public juce::AudioProcessor
{
public:
    PreviewPlayer();
    ~PreviewPlayer() override;

    void play (std::shared_ptr<const SampleData> sample, bool loop, float gain, bool useEditorGain);
    void playBrowser (std::shared_ptr<const SampleData> sample, float gain);

    /** Read position after the last block in frames of the sample; -1 when nothing sounds. */
    double reportedPosition() const noexcept { return reported.load (std::memory_order_relaxed); }

    std::atomic<float> browserGainSquared { 1.0f };
    std::atomic<float> editorGainSquared { 1.0f };

    const juce::String getName() const override { return "Preview"; }
    void prepareToPlay (double rate, int) override { sampleRate = rate > 0.0 ? rate : 44100.0; }
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override;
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

private:
    void request (std::shared_ptr<const SampleData> sample, bool loop, float gain, bool browser, bool editor);

    std::atomic<int> requestLock { 0 };
    std::shared_ptr<const SampleData> pendingSample;
    bool pendingReady = false, pendingLoop = false, loop = false;
    float pendingGain = 0.8f, gain = 0.8f;
    bool pendingUseBrowserGain = false, useBrowserGain = false;
    bool pendingUseEditorGain = false, useEditorGain = false;
    std::atomic<double> reported { -1.0 };
    std::shared_ptr<const SampleData> currentSample, retiredSample;
    double position = 0.0;
    double sampleRate = 44100.0;
    SampleInterpolator interpolator;
    float windowLeft[1024] {}, windowRight[1024] {};
};
} // namespace kelv
