#pragma once

#include <juce_core/juce_core.h>

namespace kelv
{
/** Asks the system to put a written file's content on the disk before the file replaces another,
    so that a crash or power loss right after the replacement cannot leave an empty file. */
bool syncFileToDisk (const juce::File& file);
} // namespace kelv
