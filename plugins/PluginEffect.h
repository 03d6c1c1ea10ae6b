#pragma once

#include "fx/Effect.h"
#include "plugins/HostedPlugin.h"

#include <atomic>

namespace kelv
{
/**
    A mixer slot's effect run by a hosted plugin: the insert's stereo signal goes through the
    plugin in place. A crashed plugin passes its input through. process belongs to the render
    thread (PluginEffectRealTime.cpp).
*/
class PluginEffect : public Effect
{
public:
    PluginEffect (std::unique_ptr<juce::AudioPluginInstance> plugin, int maxBlockSize, int fixedBlockSize,
                  const PluginMidiOptions& options);
    ~PluginEffect() override;

    juce::AudioPluginInstance& instance() noexcept { return hosted.instance(); }
    bool isCrashed() const noexcept { return hosted.isCrashed(); }
    const PluginMidiOptions& midiOptions() const noexcept { return hosted.midiOptions(); }
    int controlValue (int index) const noexcept { return hosted.controlValue (index); }

    // Message thread
    void setRenderMode (bool offline) { hosted.setRenderMode (offline); }
    void flushReset() { hosted.flushReset(); }
    std::optional<std::string> captureState() { return hosted.captureState(); }
    void setControlValue (int index, float value) { hosted.setControlValue (index, value); }

    // Effect
    void prepare (double) noexcept override {}
    void reset() noexcept override {}
    void requestReset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    void setParameter (int index, float value) noexcept override { hosted.setParameter (index, value); }
    float getParameter (int index) const noexcept override { return const_cast<HostedPlugin&> (hosted).getParameter (index); }
    int latencySamples() const noexcept override { return hosted.latencySamples(); }

private:
    HostedPlugin hosted;
    juce::MidiBuffer pendingMidi;
    juce::AudioBuffer<float> buffer;
    std::atomic<bool> resetRequested { false };
};
} // namespace kelv
