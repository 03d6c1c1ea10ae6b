#pragma once

#include "fx/EffectKind.h"
#include "ui/visual/VisualTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kelv
{
class AudioEngine;
}

// The own editors of Big Clock, Tuner, HTML Notebook and Scratcher: one window per slot and kind,
// closed when the effect leaves its slot.
namespace kelv::drextra
{
/** True for 108..111, the kinds with an editor of their own. */
bool hasExtraWindow (EffectKind kind) noexcept;

/** A binding to a mixer slot that holds an extra-window kind (null slot otherwise). */
VisualTarget slotTarget (AudioEngine& engine, int insert, int slot);

/** The editor of an extra kind (108 clock, 109 tuner, 111 turntable, any other the notebook). */
std::unique_ptr<juce::Component> makeExtraEditor (const VisualTarget& target, EffectKind kind, bool forThumbnail);
std::unique_ptr<juce::Component> makeExtraEditorForSlot (AudioEngine& engine, int insert, int slot, bool forThumbnail);

/** Opens (or brings to the front) the window of a mixer slot's extra editor; false when the slot
    holds no kind with such an editor. */
bool openExtraWindow (AudioEngine& engine, int insert, int slot);
void showExtraWindow (const VisualTarget& target, EffectKind kind, const juce::String& title, const juce::String& key);
void showExtraWindowFor (const VisualTarget& target, const juce::String& title, const juce::String& key);
/** The open window under a key, or null. */
juce::DocumentWindow* findExtraWindow (const juce::String& key);
/** The window title of a mixer slot's editor: display name, insert name and slot number. */
juce::String extraWindowTitle (const AudioEngine& engine, int insert, int slot, EffectKind kind);
/** Deletes every extra window at once (not from inside one of their callbacks). */
void closeAllExtraWindows();
} // namespace kelv::drextra
