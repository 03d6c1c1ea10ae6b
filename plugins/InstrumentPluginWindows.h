#pragma once

#include "model/PluginRef.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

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
    shows the plugin's editor (or a generic one) and holds the instrument while it is open.
    resolve finds the channel's plugin reference in a song (null when the channel is gone). */
void showPluginWindow (std::shared_ptr<PluginInstrument> instrument, juce::AudioProcessor* processor, const juce::String& title,
                       std::function<PluginRef* (Song&)> resolve);

/** Closes every instrument plugin window (at shutdown and between tests). */
void closeAllInstrumentPluginWindows();
} // namespace kelv
