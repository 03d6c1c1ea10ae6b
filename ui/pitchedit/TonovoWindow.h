#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kelv
{
class AudioEngine;

namespace ui
{
    class SlotGoneWatcher;
}

/** The window of a pitch-edit or time-warp slot's editor: one per (insert, slot), closed when the
    slot stops holding the kind it had when the window opened. */
class TonovoWindow final : public juce::DocumentWindow
{
public:
    /** Opens the window of a slot, or brings the open one to the front; nothing for a slot that
        does not exist. */
    static void open (AudioEngine& engine, int insert, int slot);
    /** The open window of a slot, or null. */
    static TonovoWindow* find (int insert, int slot);

    TonovoWindow (const juce::String& title, AudioEngine& engine, int insert, int slot);
    ~TonovoWindow() override;
    void closeButtonPressed() override;

private:
    std::unique_ptr<ui::SlotGoneWatcher> watcher;
};

/** Deletes every pitch editor window at once (never from inside one of their callbacks). */
void closeAllTonovoWindows();

/** A bare editor of a slot for whoever embeds it: no window, no watcher, nothing registered. */
std::unique_ptr<juce::Component> makeTonovoEditor (AudioEngine& engine, int insert, int slot);
} // namespace kelv
