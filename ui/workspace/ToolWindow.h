#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kelv
{
/** A floating window that owns one small tool panel, opened under a text key. Closing hides the
    window at once and deletes it from the message loop, so a panel may close its own window
    from inside one of its handlers. */
class ToolWindow final : public juce::DocumentWindow
{
public:
    ToolWindow (const juce::String& title, const juce::String& key);
    ~ToolWindow() override;

    /** Hides the window now and deletes it later; safe to call more than once. */
    void closeSoon();

    bool keyPressed (const juce::KeyPress& key) override;
    void closeButtonPressed() override;

    const juce::String key;
};

/** Shows the panel in a new tool window; a visible window open under the same non-empty key is
    destroyed first. The window lives until it is closed. */
ToolWindow* openToolWindow (std::unique_ptr<juce::Component> panel, const juce::String& title, const juce::String& key);

/** The oldest visible tool window open under the key, or null. */
ToolWindow* findToolWindow (const juce::String& key);

/** Closes the tool window that holds the component (searched from its parent up). */
void closeToolWindowOf (juce::Component* component);

/** Deletes every tool window at once, newest first. */
void closeAllToolWindows();

/** How many tool windows exist, closing ones included. */
int toolWindowCount();
} // namespace kelv
