#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kelv
{
class Effect;

/** Whether a live hosted-plugin effect has its own window open. */
bool hasPluginWindow (const Effect& effect);
/** Closes the window of a live hosted-plugin effect; false when none was open. */
bool closePluginWindowFor (const Effect& effect);
/** Opens (or brings to front) the plugin's own editor in a window that keeps the effect alive;
    false when the effect is not a hosted plugin. */
bool openPluginWindowFor (std::shared_ptr<Effect> effect, const juce::String& title);
/** Closes every effect plugin window at once (before the plugin host goes). */
void closeAllEffectPluginWindows();
/** Closes every plugin window, of effects and of instruments. */
void closeAllPluginWindows();
} // namespace kelv
