#include "plugins/Vst2Access.h"

namespace kelv
{
// No instance of this host is an in-process VST2 plugin, so there is never a chunk to move.
Vst2PresetInfo vst2PresetInfo (juce::AudioPluginInstance&) { return {}; }

bool vst2GetChunk (juce::AudioPluginInstance&, std::vector<std::uint8_t>&, bool) { return false; }

bool vst2SetChunk (juce::AudioPluginInstance&, const std::vector<std::uint8_t>&, bool) { return false; }
} // namespace kelv
