#pragma once

#include <juce_core/juce_core.h>

namespace kelv
{
/** "sandbox.txt" in the settings folder holds "1": every plugin runs in a separate process. */
bool sandboxEnabled();
void setSandboxEnabled (bool on);

/** The plugin names in "separate-process.txt" (one per line, trimmed, empty lines dropped). */
juce::StringArray separateProcessList();
/** The trimmed name is in the list (any case); false for an empty name. */
bool runsInSeparateProcess (const juce::String& pluginName);
/** Adds the trimmed name to the list, or takes every entry equal to it (any case) out. */
void setRunsInSeparateProcess (const juce::String& pluginName, bool on);
} // namespace kelv
