#pragma once

#include "model/PluginRef.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace kelv
{
class PluginInstrument;
struct Song;

// The windows of hosted instrument plugins, found by their processor.

/** A plugin window is open for the processor. */
bool hasPluginWindow (juce::AudioProcessor* processor);

/** Closes and destroys the processor's plugin window, if one is open. */
void closePluginWindowFor (juce::AudioProcessor* processor);

/** Brings the processor's plugin window to the front, or opens one titled with the text that
    shows the plugin's editor (or a generic one) under a preset bar and holds the instrument while it is open.
    resolve finds the channel's plugin reference in a song (null when the channel is gone). */
void showPluginWindow (std::shared_ptr<PluginInstrument> instrument, juce::AudioProcessor* processor, const juce::String& title,
                       std::function<PluginRef* (Song&)> resolve, std::function<void()> onPresetChanged = {});

/** The processors of the open instrument plugin windows, in the order they were opened. */
std::vector<juce::AudioProcessor*> instrumentPluginWindowProcessors();

/** Closes every instrument plugin window (at shutdown and between tests). */
void closeAllInstrumentPluginWindows();
} // namespace kelv
