#pragma once

#include <juce_core/juce_core.h>

namespace kelv
{
// Texts that describe what is dragged between views: "kelv-arquivo|<path>" for a file and
// "kelv-pattern|<index>" for a pattern.

/** Whether the description is a file drag. */
bool isFileDrag (const juce::String& description);
/** The path after the first "|" of a file drag; an empty file for anything else. */
juce::File fileFromDrag (const juce::String& description);
/** The pattern index of a pattern drag; -1 for anything else. */
int isPatternDrag (const juce::String& description);
} // namespace kelv
