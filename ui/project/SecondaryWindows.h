#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelv
{
/** Installs the handler that secondary windows call for keys they do not use; an empty
    function removes it. */
void setSecondaryKeyHandler (std::function<bool (const juce::KeyPress&)> handler);

/** Prepares a secondary window just shown (dialogs, the type-in window): keys it does not use
    reach the main window's secondary key handler. Safe to call more than once per window. */
void prepareSecondaryWindow (juce::Component* window);

/** Launches a dialog window owning the content, with the theme's background, closing on
    escape, prepared as a secondary window. */
void launchSecondaryDialog (juce::Component* content, const juce::String& title, bool resizable);

/** Shows a small dialog modally without waiting: focused, deleted on dismissal, prepared as a
    secondary window; onResult gets the window and the result of the button pressed. */
void showModalDialog (std::unique_ptr<juce::AlertWindow> window, std::function<void (juce::AlertWindow&, int)> onResult);
} // namespace kelv
