#pragma once

#include "ui/fxeditor/SlotGoneWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kelv
{
class AudioEngine;

/** True for the controller kinds that open in a window of their own: the X-Y and X-Y-Z
    controllers and the control surface. */
bool isControllerKind (int kind);

/** The window of one mixer slot's controller editor. It closes itself when its slot is gone or
    holds another kind. */
class ControllerWindow : public juce::DocumentWindow
{
public:
    ControllerWindow (AudioEngine& engine, int insert, int slot, const juce::String& title, std::unique_ptr<juce::Component> editor);
    ~ControllerWindow() override;
    void closeButtonPressed() override;

private:
    std::unique_ptr<ui::SlotGoneWatcher> watcher;
};

/** The controller windows of the mixer slots, one per (insert, slot). */
struct Controller164Windows
{
    /** Opens the slot's controller window, or brings the open one to the front; nothing for a
        position that holds no slot. */
    static void open (AudioEngine& engine, int insert, int slot);
    static void closeAll();
    /** The open window of a slot, or null. */
    static ControllerWindow* find (int insert, int slot);
};
} // namespace kelv
