#pragma once

#include "model/PluginRef.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelv
{
class AudioEngine;
struct Song;

/** The per-plugin processing options (buffering, separate process, threading, idle bypass, MIDI
    input port), ticked from the reference. Each pick changes the reference that locate finds in
    the edited song, as one undo step; options that rebuild the plugin first close its window
    (instance may be null) and store every plugin's state. */
juce::PopupMenu pluginProcessingMenu (AudioEngine& engine, const PluginRef& ref, juce::AudioProcessor* instance,
                                      std::function<PluginRef* (Song&)> locate);
} // namespace kelv
