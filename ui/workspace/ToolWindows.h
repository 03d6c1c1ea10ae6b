#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kelv
{
/** A small floating window of the workspace (a panel, a tapper, a fill panel): resizable, with a
    close button that hides it at once and destroys it from a step posted to the message loop.
    The open tool windows are kept in one list by key. */
class ToolWindow : public juce::DocumentWindow
{
public:
    ToolWindow (const juce::String& title, const juce::String& key, std::unique_ptr<juce::Component> content);
    ~ToolWindow() override;

    const juce::String key;

    void closeButtonPressed() override;
    /** Hides the window now and destroys it a moment later. */
    void closeSoon();

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ToolWindow)
};

/** Closes an open tool window registered under the same key first, then opens the content in a
    new tool window with the title, shows it and keeps it in the list. */
ToolWindow* openToolWindow (std::unique_ptr<juce::Component> content, const juce::String& title, const juce::String& key);

/** The open tool window registered under the key, or null. */
ToolWindow* findToolWindow (const juce::String& key);

/** Closes, a moment later, the tool window that holds the component (found through its parents). */
void closeToolWindowOf (juce::Component* component);

/** Destroys the tool windows registered under the key at once, hidden ones waiting to be
    destroyed included. */
void destroyToolWindows (const juce::String& key);

/** Destroys every open tool window at once (at shutdown and between tests). */
void closeAllToolWindows();
} // namespace kelv
