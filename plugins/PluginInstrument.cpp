// Construction and destruction of a hosted instrument (message thread).
#include "plugins/PluginInstrument.h"

namespace kelv
{
PluginInstrument::PluginInstrument (std::unique_ptr<juce::AudioPluginInstance> plugin, int maxBlockSize, int,
                                    const PluginMidiOptions& options)
    : hosted (std::move (plugin), maxBlockSize, options)
{
    auto& p = hosted.instance();
    const int channels = std::max ({ p.getTotalNumInputChannels(), p.getTotalNumOutputChannels(), 2 });
    buffer.setSize (channels, hosted.maxBlock());
    pendingMidi.ensureSize (8192);
    producesMidi = p.producesMidi();
}

PluginInstrument::~PluginInstrument() = default;
} // namespace kelv
