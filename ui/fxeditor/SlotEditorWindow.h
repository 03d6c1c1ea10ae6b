#pragma once

#include "fx/EffectKind.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kelv
{
class AudioEngine;

/** False for hosted plugins and parallel chains, which open no editor window of their own. */
bool hasEditorWindow (EffectKind kind);

/** The built-in editor of a mixer slot's effect, drawn from its kind's layout at the given scale; null for a
    missing slot and for kinds without an editor. The flags are kept for later editor forms. */
std::unique_ptr<juce::Component> makeNativeEffectEditor (AudioEngine& engine, int insert, int slot, float scale, int flags);

/** Opens (or brings to front) the editor window of a mixer insert's effect slot. */
void openMixerSlotEditor (AudioEngine& engine, int insert, int slot);

/** Closes the editor window that watches the slot; false when none is open. */
bool closeSlotWindows (AudioEngine& engine, int insert, int slot);

/** Closes at once every editor window that shows a slot of the engine (before the engine goes). */
void closeAllSlotEditors (AudioEngine& engine);

/** The open editor window of a slot, or null. */
juce::DocumentWindow* findSlotEditor (AudioEngine& engine, int insert, int slot);
} // namespace kelv
