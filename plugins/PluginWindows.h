#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace kelv
{
class Effect;

/** Whether a live hosted-plugin effect has its own window open. */
bool hasPluginWindow (const Effect& effect);
/** Closes the window of a live hosted-plugin effect; false when none was open. */
bool closePluginWindowFor (const Effect& effect);
/** Opens (or brings to front) the plugin's own editor, under a preset bar, in a window that keeps
    the effect alive; false when the effect is not a hosted plugin. onPresetChanged runs after the
    bar changed the plugin's preset. */
bool openPluginWindowFor (std::shared_ptr<Effect> effect, const juce::String& title, std::function<void()> onPresetChanged = {});
/** Closes every effect plugin window at once (before the plugin host goes). */
void closeAllEffectPluginWindows();
/** Closes every plugin window, of effects and of instruments. */
void closeAllPluginWindows();
/** The processors of the open plugin windows: the most recently activated window's first, then
    the others in registry order (effect windows, then instrument windows). */
std::vector<juce::AudioProcessor*> openPluginWindowProcessors();
/** Remembers the processor of the plugin window the user activated last. */
void notePluginWindowActivated (juce::AudioProcessor* processor);
} // namespace kelv
