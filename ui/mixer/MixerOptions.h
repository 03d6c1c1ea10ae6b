#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelv
{
class AudioEngine;
class MixerStrips;

namespace mixeroptions
{
/** A mixer or new-project option changed: the main window writes the UI options and repaints. */
inline std::function<void()> onChanged;
/** Switches "Show only used inserts"; the main window's version also refreshes the strips. */
inline std::function<void (bool)> setUsedOnly;

/** Appends the clean-mixer, used-inserts and trimming items (the new-project items with the flag). */
void addItems (juce::PopupMenu& menu, AudioEngine& engine, bool newProjectItems);
} // namespace mixeroptions

/** The eight strip layouts, the current one ticked. */
juce::PopupMenu mixerLayoutMenu (MixerStrips& strips);
} // namespace kelv
