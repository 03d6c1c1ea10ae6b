#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

namespace kelv
{
/** What preset files need to know of a hosted VST2 plugin. */
struct Vst2PresetInfo
{
    int uniqueId = 0;
    int version = 0;
    int programCount = 0;
    int parameterCount = 0;
    bool programChunks = false;
    bool inProcessVst2 = false; // only then do the other fields hold
};

/** The VST2 facts of an instance. This host runs no VST2 plugins in its own process, so every
    instance reports itself as none. */
Vst2PresetInfo vst2PresetInfo (juce::AudioPluginInstance& instance);

/** The plugin's own chunk of its current program (or its bank) into bytes; false (bytes
    unchanged) when the instance is no in-process VST2 plugin keeping chunks or gave none. */
bool vst2GetChunk (juce::AudioPluginInstance& instance, std::vector<std::uint8_t>& bytes, bool program);

/** Hands a program (or bank) chunk to the plugin; false, with nothing done, unless the instance
    is an in-process VST2 plugin keeping chunks and the bytes are not empty. */
bool vst2SetChunk (juce::AudioPluginInstance& instance, const std::vector<std::uint8_t>& bytes, bool program);
} // namespace kelv
