#pragma once

#include <juce_core/juce_core.h>

namespace kelv
{
/** The "autosave" folder in the settings folder, where autosaves and backup copies live; not created here. */
juce::File autosaveFolder();
} // namespace kelv

namespace kelv::prefs
{
/** The backup interval in minutes: 0 or less is off (0); otherwise the nearest of 1, 2, 5, 10,
    15 and 30, the lower one on a tie. */
int snapAutosaveMinutes (int minutes);

/** Backup copies kept per project: at least 1, at most 100. */
int clampAutosaveKeep (int count);
} // namespace kelv::prefs
