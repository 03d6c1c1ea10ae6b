#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace kelv
{
/** Called by plugin editor windows when a parameter gesture starts (true) or ends (false);
    empty until the main window sets it. One instance for the program. */
std::function<void (const juce::AudioPluginInstance&, int parameterIndex, bool starting)>& pluginGestureHook();
} // namespace kelv
