// Render-thread side of a hosted effect: the insert's signal runs through the plugin in place.
// A crash leaves the block as it came in.
#include "plugins/PluginEffect.h"

namespace kelv
{
void PluginEffect::requestReset() noexcept
{
    if (hosted.midiOptions().resetOnFlush)
        resetRequested.store (true);
}

void PluginEffect::process (float* left, float* right, int numSamples, const float*, double) noexcept
{
    if (hosted.isCrashed() || numSamples <= 0 || left == nullptr || right == nullptr)
        return;
    auto& plugin = hosted.instance();
    if (resetRequested.exchange (false) && ! hosted.guarded ([&] { plugin.reset(); }))
        return;
    hosted.flushControls (pendingMidi);

    for (int start = 0; start < numSamples;)
    {
        const int chunk = std::min (hosted.maxBlock(), numSamples - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), chunk);
        view.clear();
        view.copyFrom (0, 0, left + start, chunk);
        view.copyFrom (1, 0, right + start, chunk);
        const bool ok = hosted.guarded ([&] { plugin.processBlock (view, pendingMidi); });
        pendingMidi.clear();
        if (! ok)
            return;
        juce::FloatVectorOperations::copy (left + start, view.getReadPointer (0), chunk);
        juce::FloatVectorOperations::copy (right + start, view.getReadPointer (plugin.getTotalNumOutputChannels() == 1 ? 0 : 1), chunk);
        start += chunk;
    }
}
} // namespace kelv
