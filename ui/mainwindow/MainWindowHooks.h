#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

/** Process-wide hooks through which code outside the main window reaches its services. Each is
    one instance for the program, set by the main window and called only when set. */
namespace kelv::ui
{
/** A tab and the first chord bound to an action (empty when none), for menu items. */
std::function<juce::String (const std::string& actionId)>& shortcutTextHook();
/** Saves the interface options after a view changed one. */
std::function<void()>& saveOptionsHook();
/** Whether dialogs and message boxes can open: there is a display (tests and command-line modes
    run without one). */
bool canShowWindows();

/** Plays a sound file as a preview (the built-in start-up sound when it cannot be played). */
std::function<void (const juce::String& path)>& previewSoundHook();
} // namespace kelv::ui
