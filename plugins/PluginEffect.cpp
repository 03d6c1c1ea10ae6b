// Construction and destruction of a hosted effect (message thread).
#include "plugins/PluginEffect.h"

namespace kelv
{
PluginEffect::PluginEffect (std::unique_ptr<juce::AudioPluginInstance> plugin, int maxBlockSize, int,
                            const PluginMidiOptions& options)
    : hosted (std::move (plugin), maxBlockSize, options)
{
    auto& p = hosted.instance();
    const int channels = std::max ({ p.getTotalNumInputChannels(), p.getTotalNumOutputChannels(), 2 });
    buffer.setSize (channels, hosted.maxBlock());
    pendingMidi.ensureSize (2048);
}

PluginEffect::~PluginEffect() = default;
} // namespace kelv
