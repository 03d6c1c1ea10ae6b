#pragma once

#include "model/Song.h"

#include <juce_core/juce_core.h>

namespace kelv
{
/** Writes the song's skeleton into folder: a ".kelvtrack" state per named or busy mixer insert in
    "Mixer", a ".kelvpreset" per effect slot in "Effects" and a ".mid" per pattern and channel in
    "Scores". Each file that cannot be written adds "Folder/name" to failures; returns the number
    written. */
int writeProjectSkeleton (const Song& song, const juce::File& folder, juce::StringArray& failures);
} // namespace kelv
