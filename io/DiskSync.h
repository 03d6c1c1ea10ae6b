#pragma once

#include <juce_core/juce_core.h>

namespace kelv
{
/** Asks the system to put a written file's content on the disk before the file replaces another,
    so that a crash or power loss right after the replacement cannot leave an empty file. */
bool syncFileToDisk (const juce::File& file);

/** Deletes the temporary files an interrupted save of `target` left beside it: regular files
    named exactly as juce::TemporaryFile names them for that target (the target's name without
    extension, "_temp", hexadecimal digits, the target's extension). Nothing else is touched.
    Returns how many were deleted. */
int removeInterruptedSaves (const juce::File& target);
} // namespace kelv
